#include "storage/scrambler.h"

#include <cstring>

namespace velm {
namespace {

struct FieldKey {
  int offset, size;
  uint8_t key;
  int byteCount;
  int position;  // added to the kind to pick the bit count
};

// The record's text fields, the user code last.
const FieldKey kRecordFields[5] = {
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

void UnscrambleRecordImage(uint8_t* image, int kind, bool keepUserCode) {
  for (int i = 4; i >= 0; --i) {
    if (i == 4 && keepUserCode) continue;
    Unscramble(image, kRecordFields[i], BitCount(kind, kRecordFields[i].position));
  }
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
