#pragma once
// Shift-JIS text utilities: the one way the program cuts, pads, measures and cleans texts.
// A column is a byte; no operation splits a double-byte character. Texts are NUL-terminated;
// `out` buffers must hold the result and its NUL (at most n + 1 bytes where n is given,
// otherwise the length of `text` + 2).

#include <cstddef>

namespace velm {

inline bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char* copy_columns(char* out, const char* text, int n);
// What the byte at i is: char_kind_at's answers.
enum CharKind : int { PAST_END = -1, SINGLE_BYTE = 0, LEAD_BYTE = 1, TRAIL_BYTE = 2 };
int char_kind_at(const char* text, int i);
char* insert_blank_at(char* out, const char* text, int i);
char* delete_char_at(char* out, const char* text, int i);
char* make_blanks(char* out, int n);
char* copy_right(char* out, const char* text, int n);
int trimmed_width(const char* text);
char* trim_right(char* text);
char* fit_to_width(char* out, const char* text, int n);
char* pad_right(char* text, int n);
char* to_upper_ascii(char* text);
int count_blanks(const char* text);
int count_char(const char* text, char ch);
char* replace_char(char* text, char ch, char replacement);
char* remove_blanks(char* text);
char* remove_all_blanks(char* text);
char* remove_blanks_unquoted(char* text);
char* remove_tabs(char* text);
char* remove_line_breaks(char* text);
char half_width_from_jis(unsigned code);
// The number right-aligned in `width` columns (wider when it needs more), as printf's %*d
// writes it, at out; returns the end of what it wrote (no NUL is added).
char* put_number(char* out, int value, int width);
// The JIS X 0208 code (row << 8 | cell) of a Shift-JIS double-byte character.
unsigned jis_from_sjis(unsigned char lead, unsigned char trail);

}  // namespace velm
