#pragma once
// The Shift-JIS (code page 932) double-byte codes and the characters they stand for, as the
// system's iconv decodes them, in a table made once (tools/sjis_table/make_table.py): the
// other direction of core/sjis/sjis_literal.h's table. Looked up by halves, without any state.

#include <cstddef>
#include <cstdint>

namespace velm::sjis_decode {

// One double-byte code and its character.
struct Entry {
  uint16_t code;
  uint32_t codePoint;
};

// Every double-byte code of the code page, in code order.
inline constexpr Entry kTable[] = {
#include "core/sjis/sjis_decode_table.inc"
};
inline constexpr size_t kTableSize = sizeof kTable / sizeof kTable[0];  // its entries

// The character of a double-byte code, or 0 when the code page has none.
constexpr uint32_t CodePointOf(uint16_t code) {
  size_t low = 0, high = kTableSize;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (kTable[mid].code == code) return kTable[mid].codePoint;
    if (kTable[mid].code < code) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return 0;
}

}  // namespace velm::sjis_decode
