#pragma once
// "ﾊﾞｰｺｰﾄﾞ"_sj: a text written readable in the UTF-8 source, compiled to its Shift-JIS
// (code page 932) bytes. The texts of the system are Shift-JIS inside; this turns them so
// at compile time without any compiler option, with the same bytes the system's iconv
// gives. A character that code page 932 lacks does not compile. Bytes that are no UTF-8
// (the \x escapes of the PC-98 codes, "\x84\xA1" for the frame corner) pass unchanged.
// The result points to the NUL-terminated Shift-JIS bytes (a pointer: sizeof and array
// initialisers do not apply to it).

#include <cstddef>
#include <cstdint>

namespace velm::sjis_literal {

// One character and its Shift-JIS bytes.
struct Entry {
  uint32_t codePoint;
  uint16_t bytes;  // one byte when the high half is 0
};

// Every character of the code page, in code point order.
inline constexpr Entry kTable[] = {
#include "core/sjis/sjis_table.inc"
};
inline constexpr size_t kTableSize = sizeof kTable / sizeof kTable[0];  // its entries

// The table's entry of a code point, found by halves (the table is sorted); -1 for none.
constexpr long Find(uint32_t cp) {
  size_t low = 0, high = kTableSize;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (kTable[mid].codePoint == cp) return static_cast<long>(mid);
    if (kTable[mid].codePoint < cp) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return -1;
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when it is no
// well-formed sequence (the byte then passes as it is).
constexpr size_t Decode(const char* text, size_t size, size_t i, uint32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > size) return 0;
  uint32_t value = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3Fu);
  }
  const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return n;
}

// Not a constant expression: calling it stops the compilation at the character.
inline void CharacterNotInCodePage932() {}

// Writes the Shift-JIS form of text[0, size) into out (when given); its length.
constexpr size_t Convert(const char* text, size_t size, char* out) {
  size_t length = 0;
  for (size_t i = 0; i < size;) {
    uint32_t cp = 0;
    const size_t n = Decode(text, size, i, &cp);
    if (n <= 1) {  // ASCII, or a byte that is no UTF-8
      if (out) out[length] = text[i];
      ++length;
      ++i;
      continue;
    }
    const long at = Find(cp);
    if (at < 0) CharacterNotInCodePage932();
    const uint16_t b = kTable[at].bytes;
    if (b > 0xFF) {
      if (out) {
        out[length] = static_cast<char>(b >> 8);
        out[length + 1] = static_cast<char>(b & 0xFF);
      }
      length += 2;
    } else {
      if (out) out[length] = static_cast<char>(b);
      ++length;
    }
    i += n;
  }
  return length;
}

// The converted text of one literal, made once at compile time from its characters.
template <typename C, C... chars>
struct Converted {
  static constexpr char kSource[sizeof...(chars) + 1] = {static_cast<char>(chars)..., 0};  // UTF-8
  static constexpr size_t kLength = Convert(kSource, sizeof...(chars), nullptr);  // Shift-JIS bytes
  // The Shift-JIS bytes and their NUL.
  struct Text {
    char bytes[kLength + 1] = {};
  };
  // The converted text, at compile time.
  static constexpr Text Make() {
    Text t;
    Convert(kSource, sizeof...(chars), t.bytes);
    return t;
  }
  static constexpr Text kText = Make();  // the one copy of the text
};

}  // namespace velm::sjis_literal

namespace velm {

// The characters arrive as a template pack (a GNU form that both g++ and clang++ take):
// clang 14 cannot take a class-type template argument here inside a braced list.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
// The NUL-terminated Shift-JIS bytes of the literal.
template <typename C, C... chars>
constexpr const char* operator""_sj() {
  return sjis_literal::Converted<C, chars...>::kText.bytes;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace velm
