#include "storage/scrambler.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm {
namespace {

struct FieldKey {
  int offset, size;
  uint8_t key;
  int byteCount;
  int position;  // added to the kind to pick the bit count
};

// The record's text fields, the user code last.
constexpr FieldKey kRecordFields[5] = {
    {0, 14, 0x5A, 5, 1},    // barcode
    {32, 30, 0x3C, 11, 2},  // artist code
    {64, 40, 0xA7, 17, 3},  // title
    {106, 40, 0x6E, 23, 4}, // artist
    {16, 14, 0xD3, 7, 1},   // user code
};
const FieldKey kInfoFields[2] = {{74, 8, 0x95, 3, 1}, {92, 8, 0x2B, 5, 2}};
const FieldKey kIdentifier = {0, 8, 0x71, 3, 0};
const int kIdentifierBits = 5;

constexpr int kBitCounts[8] = {3, 1, 6, 2, 7, 5, 4, 1};

constexpr int BitCount(int kind, int position) { return kBitCounts[((kind + position) % 8 + 8) % 8]; }

// Every byte of a 64-bit word xor'ed with `key` and rotated right (or left) by r bits.
uint64_t XorRotateRight(uint64_t w, uint64_t keys, int r) {
  w ^= keys;
  if (r == 0) return w;
  const uint64_t low = 0x0101010101010101ull * (0xFFu >> r);
  return ((w >> r) & low) | ((w << (8 - r)) & ~low);
}
uint64_t RotateLeftXor(uint64_t w, uint64_t keys, int r) {
  if (r != 0) {
    const uint64_t high = 0x0101010101010101ull * ((0xFFu << r) & 0xFFu);
    w = ((w << r) & high) | ((w >> (8 - r)) & ~high);
  }
  return w ^ keys;
}

// Applies `step` to the n bytes of `work` eight at a time; the bytes past n are zeroed
// first so that the last, partial word reads nothing stale (work holds n + 8 bytes).
template <uint64_t (*step)(uint64_t, uint64_t, int)>
void EachWord(uint8_t* work, int n, uint64_t keys, int r) {
  std::memset(work + n, 0, 8);
  for (int i = 0; i < n; i += 8) {
    uint64_t w;
    std::memcpy(&w, work + i, 8);
    w = step(w, keys, r);
    std::memcpy(work + i, &w, 8);
  }
}

// The three steps (xor, byte rotation right by k, bit rotation right) on a field: the
// bytes are transformed eight at a time, then byte i lands at (i + k) mod n.
void Scramble(uint8_t* base, const FieldKey& f, int bits) {
  uint8_t* field = base + f.offset;
  const int n = f.size, k = f.byteCount % f.size, r = bits & 7;
  const uint64_t keys = 0x0101010101010101ull * f.key;
  uint8_t work[136];
  std::memcpy(work, field, static_cast<size_t>(n));
  EachWord<XorRotateRight>(work, n, keys, r);
  std::memcpy(field + k, work, static_cast<size_t>(n - k));
  std::memcpy(field, work + n - k, static_cast<size_t>(k));
}

// The steps undone in the opposite order: byte j came from (j - k) mod n.
void Unscramble(uint8_t* base, const FieldKey& f, int bits) {
  uint8_t* field = base + f.offset;
  const int n = f.size, k = f.byteCount % f.size, r = bits & 7;
  const uint64_t keys = 0x0101010101010101ull * f.key;
  uint8_t work[136];
  std::memcpy(work, field + k, static_cast<size_t>(n - k));
  std::memcpy(work + n - k, field, static_cast<size_t>(k));
  EachWord<RotateLeftXor>(work, n, keys, r);
  std::memcpy(field, work, static_cast<size_t>(n));
}

// A load unscrambles every record: the record fields below are undone with their places
// and sizes known when compiling, straight from the file's bytes into the store.

// Whether a word holds a zero byte: (w - 0x01..01) & ~w & 0x80..80 is not 0 then.
constexpr uint64_t ZeroBytes(uint64_t w) { return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull; }

// Sixteen bytes at a time where a piece has as many: SSE2 on x86-64 (the bytes rotated
// with 16-bit shifts and masks), the compilers' vector types elsewhere.
#if defined(__SSE2__)
typedef __m128i Bytes16;
// Each byte rotated left by R (16-bit shifts, then masks), then xor'ed with the key.
template <int R>
[[gnu::always_inline]] inline Bytes16 UnscrambleVector(const uint8_t* src, uint8_t key, Bytes16* zeros) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  if constexpr (R != 0) {
    const __m128i high = _mm_set1_epi8(static_cast<char>((0xFF << R) & 0xFF));
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - R)));
    v = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, R), high), _mm_and_si128(_mm_srli_epi16(v, 8 - R), low));
  }
  v = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(key)));
  *zeros = _mm_or_si128(*zeros, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  return v;
}
#else
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
template <int R>
[[gnu::always_inline]] inline Bytes16 UnscrambleVector(const uint8_t* src, uint8_t key, Bytes16* zeros) {
  Bytes16 v;
  std::memcpy(&v, src, 16);
  if constexpr (R != 0) v = (v << R) | (v >> (8 - R));
  v ^= key;
  *zeros |= v == 0;
  return v;
}
#endif

// The per-byte step of unscrambling (rotate left by R, xor the key) over M bytes from src
// to dst; a last partial word is the one ending at M, rewritten. src must have eight
// bytes readable from its start (the fields lie well inside a record). Returns non-zero
// when a byte written is zero, seen in the words as they are made (reading back what was
// just written in other widths would stall the load).
template <int M, int R>
[[gnu::always_inline]] inline uint64_t UnscrambleBytes(const uint8_t* src, uint8_t* dst, uint8_t key) {
  const uint64_t keys = 0x0101010101010101ull * key;
  if constexpr (M >= 16) {
    Bytes16 zeros = {};
    for (int i = 0; i + 16 <= M; i += 16) {
      const Bytes16 v = UnscrambleVector<R>(src + i, key, &zeros);
      std::memcpy(dst + i, &v, 16);
    }
    if constexpr (M % 16 != 0) {
      const Bytes16 v = UnscrambleVector<R>(src + M - 16, key, &zeros);
      std::memcpy(dst + M - 16, &v, 16);
    }
    uint64_t halves[2];
    std::memcpy(halves, &zeros, 16);
    return halves[0] | halves[1];
  } else if constexpr (M >= 8) {
    uint64_t zeros = 0;
    for (int i = 0; i + 8 <= M; i += 8) {
      uint64_t w;
      std::memcpy(&w, src + i, 8);
      w = RotateLeftXor(w, keys, R);
      zeros |= ZeroBytes(w);
      std::memcpy(dst + i, &w, 8);
    }
    if constexpr (M % 8 != 0) {
      uint64_t w;
      std::memcpy(&w, src + M - 8, 8);
      w = RotateLeftXor(w, keys, R);
      zeros |= ZeroBytes(w);
      std::memcpy(dst + M - 8, &w, 8);
    }
    return zeros;
  } else {
    // Fewer than eight: one word read, M bytes of it written and looked at.
    uint64_t w;
    std::memcpy(&w, src, 8);
    w = RotateLeftXor(w, keys, R);
    std::memcpy(dst, &w, M);
    return ZeroBytes(w) & ((1ull << (8 * M)) - 1);
  }
}

// Record field I of a file of kind K unscrambled from src into dst (a copy of the image,
// so that nothing is read back from what was just written): byte j of the field came
// from byte (j + k) mod n. Returns bit I set when the plain field holds a zero byte.
template <int I, int K>
[[gnu::always_inline]] inline unsigned UnscrambleRecordField(const uint8_t* src, uint8_t* dst) {
  constexpr FieldKey f = kRecordFields[I];
  constexpr int n = f.size, k = f.byteCount % f.size, r = BitCount(K, f.position) & 7;
  const uint64_t zeros = UnscrambleBytes<n - k, r>(src + f.offset + k, dst + f.offset, f.key) |
                         UnscrambleBytes<k, r>(src + f.offset, dst + f.offset + n - k, f.key);
  return zeros != 0 ? 1u << I : 0u;
}

// A record of kind K (the kind's bit counts repeat every eight kinds), every constant of
// its fields known when compiling.
template <int K, bool keepUserCode>
unsigned UnscrambleRecordOfKind(const uint8_t* src, uint8_t* dst) {
  std::memcpy(dst, src, CD_RECORD_SIZE);
  unsigned zeros = 0;
  if constexpr (keepUserCode) {
    constexpr FieldKey user = kRecordFields[4];
    if (std::memchr(src + user.offset, 0, user.size)) zeros |= 1u << 4;
  } else {
    zeros |= UnscrambleRecordField<4, K>(src, dst);
  }
  zeros |= UnscrambleRecordField<3, K>(src, dst);
  zeros |= UnscrambleRecordField<2, K>(src, dst);
  zeros |= UnscrambleRecordField<1, K>(src, dst);
  zeros |= UnscrambleRecordField<0, K>(src, dst);
  return zeros;
}

template <bool keepUserCode, int... K>
constexpr std::array<RecordUnscrambler, 8> UnscramblersOfKinds(std::integer_sequence<int, K...>) {
  return {UnscrambleRecordOfKind<K, keepUserCode>...};
}
constexpr std::array<RecordUnscrambler, 8> kUnscramblers[2] = {
    UnscramblersOfKinds<false>(std::make_integer_sequence<int, 8>{}),
    UnscramblersOfKinds<true>(std::make_integer_sequence<int, 8>{})};

}  // namespace

void XorBytes(uint8_t* field, int n, int key) {
  for (int i = 0; i < n; ++i) field[i] ^= static_cast<uint8_t>(key & 0xFF);
}

void RotateBitsRight(uint8_t* field, int n, int r) {
  r &= 7;
  if (r == 0) return;
  for (int i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(field[i] >> r | field[i] << (8 - r));
}

void RotateBitsLeft(uint8_t* field, int n, int r) {
  r &= 7;
  if (r == 0) return;
  for (int i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(field[i] << r | field[i] >> (8 - r));
}

void RotateBytesRight(uint8_t* field, int n, int k) {
  if (n <= 0 || n > 127) return;
  uint8_t buffer[128];
  k %= n;
  for (int i = 0; i < n; ++i) buffer[(i + k) % n] = field[i];
  std::memcpy(field, buffer, n);
}

void RotateBytesLeft(uint8_t* field, int n, int k) {
  if (n <= 0 || n > 127) return;
  RotateBytesRight(field, n, n - k % n);
}

void ScrambleRecordImage(uint8_t* image, int kind) {
  for (const FieldKey& f : kRecordFields) Scramble(image, f, BitCount(kind, f.position));
}

RecordUnscrambler RecordUnscramblerFor(int kind, bool keepUserCode) {
  return kUnscramblers[keepUserCode ? 1 : 0][static_cast<size_t>((kind % 8 + 8) % 8)];
}

unsigned UnscrambleRecordImageInto(const uint8_t* src, uint8_t* dst, int kind, bool keepUserCode) {
  return RecordUnscramblerFor(kind, keepUserCode)(src, dst);
}

void UnscrambleRecordImage(uint8_t* image, int kind, bool keepUserCode) {
  uint8_t src[CD_RECORD_SIZE];
  std::memcpy(src, image, sizeof src);
  UnscrambleRecordImageInto(src, image, kind, keepUserCode);
}

void ScrambleInfoBlock(uint8_t* block, int kind) {
  for (const FieldKey& f : kInfoFields) Scramble(block, f, BitCount(kind, f.position));
}

void UnscrambleInfoBlock(uint8_t* block, int kind) {
  for (int i = 1; i >= 0; --i) Unscramble(block, kInfoFields[i], BitCount(kind, kInfoFields[i].position));
}

void ScrambleIdentifier(uint8_t* text) { Scramble(text, kIdentifier, kIdentifierBits); }
void UnscrambleIdentifier(uint8_t* text) { Unscramble(text, kIdentifier, kIdentifierBits); }

}  // namespace velm
