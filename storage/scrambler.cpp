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

void Scramble(uint8_t* base, const FieldKey& f, int bits) {
  XorBytes(base + f.offset, f.size, f.key);
  RotateBytesRight(base + f.offset, f.size, f.byteCount);
  RotateBitsRight(base + f.offset, f.size, bits);
}

void Unscramble(uint8_t* base, const FieldKey& f, int bits) {
  RotateBitsLeft(base + f.offset, f.size, bits);
  RotateBytesLeft(base + f.offset, f.size, f.byteCount);
  XorBytes(base + f.offset, f.size, f.key);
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
