#pragma once
// Conversion between the Shift-JIS codes of the screen and keyboard and the Unicode of a
// UTF-8 terminal. Code page 932 through its tables (core/sjis/sjis_literal.h, core/sjis/sjis_decode.h,
// made from iconv), plus our own table for the PC-98 codes that
// it lacks: the NEC half-width rows 0x8540-0x869E (one-column ASCII and katakana forms and
// the one-column line-drawing characters of the frames).

#include <cstdint>
#include <string>

namespace velm::terminal {

// The character of a screen cell: a single byte (code < 0x100) or a double-byte code.
// 0 when the code has no character (shown as a blank).
char32_t CodePointOfCell(uint16_t code);

// The Shift-JIS bytes of a typed character; empty when it has no Shift-JIS form.
std::string SjisFromCodePoint(char32_t cp);

// A Shift-JIS text as UTF-8, for lines printed outside the program's screen.
std::string Utf8FromSjis(const std::string& sjis);

// A code point as UTF-8.
std::string Utf8FromCodePoint(char32_t cp);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8 character set; read
// once, before anything changes the process locale.
bool LocaleIsUtf8();
// A Shift-JIS text for standard output or standard error: UTF-8 in a UTF-8 locale, the
// Shift-JIS bytes as they are otherwise.
std::string TextForOutput(const std::string& sjis);

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(const std::string& text);
// The non-ASCII sequences of a text that decode as UTF-8, and those that do not (a bad
// sequence is its first byte and the continuation bytes that follow it).
struct Utf8Census {
  int valid = 0;
  int invalid = 0;
};
Utf8Census CountUtf8(const std::string& text);  // the census of a text
// The encoding of a text file whose encoding is not said, from its first bytes (whole
// sequences): a byte-order mark, or non-ASCII bytes that are mostly valid UTF-8, make it
// UTF-8; other non-ASCII bytes make it Shift-JIS. Plain ASCII leaves it undecided (it
// reads the same either way).
enum class TextEncoding { UNDECIDED, UTF8, SHIFT_JIS };
TextEncoding GuessEncoding(const std::string& start);  // the guess from a file's start
// A UTF-8 text as Shift-JIS; a character without a Shift-JIS form, and a bad sequence,
// becomes "?" and is counted in *replaced.
std::string SjisFromUtf8(const std::string& utf8, int* replaced);

// A Shift-JIS text made valid: a lead byte without its trail byte (at the end, or before
// a byte that cannot follow it, such as a quote or a comma) and the bytes that are no
// character become "?", counted in *replaced.
std::string ValidSjis(const std::string& text, int* replaced);

}  // namespace velm::terminal
