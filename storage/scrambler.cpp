#include "storage/scrambler.h"

#include <cstring>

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

const int kBitCounts[8] = {3, 1, 6, 2, 7, 5, 4, 1};

int BitCount(int kind, int position) { return kBitCounts[((kind + position) % 8 + 8) % 8]; }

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
struct ByteRotation {
  __m128i left, right, highMask, lowMask, key;
  ByteRotation(int r, uint8_t k)
      : left(_mm_cvtsi32_si128(r)),
        right(_mm_cvtsi32_si128(8 - r)),
        highMask(_mm_set1_epi8(static_cast<char>((0xFF << r) & 0xFF))),
        lowMask(_mm_set1_epi8(static_cast<char>(0xFF >> (8 - r)))),
        key(_mm_set1_epi8(static_cast<char>(k))) {}
};
[[gnu::always_inline]] inline Bytes16 UnscrambleVector(const uint8_t* src, const ByteRotation& t, Bytes16* zeros) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  v = _mm_or_si128(_mm_and_si128(_mm_sll_epi16(v, t.left), t.highMask),
                   _mm_and_si128(_mm_srl_epi16(v, t.right), t.lowMask));
  v = _mm_xor_si128(v, t.key);
  *zeros = _mm_or_si128(*zeros, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  return v;
}
#else
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
struct ByteRotation {
  int r;
  uint8_t key;
  ByteRotation(int r_, uint8_t k) : r(r_), key(k) {}
};
[[gnu::always_inline]] inline Bytes16 UnscrambleVector(const uint8_t* src, const ByteRotation& t, Bytes16* zeros) {
  Bytes16 v;
  std::memcpy(&v, src, 16);
  v = ((v << t.r) | (v >> ((8 - t.r) & 7))) ^ t.key;
  *zeros |= v == 0;
  return v;
}
#endif

// The per-byte step of unscrambling (rotate left by r, xor the key) over M bytes from src
// to dst; a last partial word is the one ending at M, rewritten. src must have eight
// bytes readable from its start (the fields lie well inside a record). Returns non-zero
// when a byte written is zero, seen in the words as they are made (reading back what was
// just written in other widths would stall the load).
template <int M>
[[gnu::always_inline]] inline uint64_t UnscrambleBytes(const uint8_t* src, uint8_t* dst, uint64_t keys, int r) {
  if constexpr (M >= 16) {
    Bytes16 zeros = {};
    const ByteRotation rotation(r, static_cast<uint8_t>(keys));
    for (int i = 0; i + 16 <= M; i += 16) {
      const Bytes16 v = UnscrambleVector(src + i, rotation, &zeros);
      std::memcpy(dst + i, &v, 16);
    }
    if constexpr (M % 16 != 0) {
      const Bytes16 v = UnscrambleVector(src + M - 16, rotation, &zeros);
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
      w = RotateLeftXor(w, keys, r);
      zeros |= ZeroBytes(w);
      std::memcpy(dst + i, &w, 8);
    }
    if constexpr (M % 8 != 0) {
      uint64_t w;
      std::memcpy(&w, src + M - 8, 8);
      w = RotateLeftXor(w, keys, r);
      zeros |= ZeroBytes(w);
      std::memcpy(dst + M - 8, &w, 8);
    }
    return zeros;
  } else {
    // Fewer than eight: one word read, M bytes of it written and looked at.
    uint64_t w;
    std::memcpy(&w, src, 8);
    w = RotateLeftXor(w, keys, r);
    std::memcpy(dst, &w, M);
    return ZeroBytes(w) & ((1ull << (8 * M)) - 1);
  }
}

// Record field I unscrambled from src into dst (a copy of the image, so that nothing is
// read back from what was just written): byte j of the field came from byte (j + k) mod n.
// Returns bit I set when the plain field holds a zero byte.
template <int I>
[[gnu::always_inline]] inline unsigned UnscrambleRecordField(const uint8_t* src, uint8_t* dst, int bits) {
  constexpr FieldKey f = kRecordFields[I];
  constexpr int n = f.size, k = f.byteCount % f.size;
  constexpr uint64_t keys = 0x0101010101010101ull * f.key;
  const uint64_t zeros = UnscrambleBytes<n - k>(src + f.offset + k, dst + f.offset, keys, bits & 7) |
                         UnscrambleBytes<k>(src + f.offset, dst + f.offset + n - k, keys, bits & 7);
  return zeros != 0 ? 1u << I : 0u;
}

int RecordBits(int kind, int i) { return BitCount(kind, kRecordFields[i].position); }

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

unsigned UnscrambleRecordImageInto(const uint8_t* src, uint8_t* dst, int kind, bool keepUserCode) {
  std::memcpy(dst, src, CD_RECORD_SIZE);
  unsigned zeros = 0;
  if (keepUserCode) {
    constexpr FieldKey user = kRecordFields[4];
    if (std::memchr(src + user.offset, 0, user.size)) zeros |= 1u << 4;
  } else {
    zeros |= UnscrambleRecordField<4>(src, dst, RecordBits(kind, 4));
  }
  zeros |= UnscrambleRecordField<3>(src, dst, RecordBits(kind, 3));
  zeros |= UnscrambleRecordField<2>(src, dst, RecordBits(kind, 2));
  zeros |= UnscrambleRecordField<1>(src, dst, RecordBits(kind, 1));
  zeros |= UnscrambleRecordField<0>(src, dst, RecordBits(kind, 0));
  return zeros;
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
