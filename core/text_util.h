#pragma once
// Shift-JIS text utilities: the one way the program cuts, pads, measures and cleans texts.
// A column is a byte; no operation splits a double-byte character. Texts are NUL-terminated;
// `out` buffers must hold the result and its NUL (at most n + 1 bytes where n is given,
// otherwise the length of `text` + 2).

#include <cstddef>

namespace velm {

// Whether a byte is the first of a double-byte character.
inline bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// At most n columns of text into out; a double-byte character that would be cut becomes a
// blank. Returns out.
char* copy_columns(char* out, const char* text, int n);
// What the byte at i is: char_kind_at's answers.
enum CharKind : int { PAST_END = -1, SINGLE_BYTE = 0, LEAD_BYTE = 1, TRAIL_BYTE = 2 };
// The CharKind of byte i of text; PAST_END for i < 0 or past the end.
int char_kind_at(const char* text, int i);
// The text with a blank put in at byte i (nothing put in outside the text). Returns out.
char* insert_blank_at(char* out, const char* text, int i);
// The text without the character at byte i, both bytes of a double-byte one. Returns out.
char* delete_char_at(char* out, const char* text, int i);
// n blanks (none for n < 0). Returns out.
char* make_blanks(char* out, int n);
// The last n bytes of text (all of it when shorter). Returns out.
char* copy_right(char* out, const char* text, int n);
// The columns up to the last character that is not a blank (single or full-width).
int trimmed_width(const char* text);
// Cuts the trailing blanks (single and full-width) in place. Returns text.
char* trim_right(char* text);
// Exactly n columns: the text without its trailing blanks, padded with blanks; a text too
// long is cut and ends in "*" ("**" where a double-byte character ends it). Returns out.
char* fit_to_width(char* out, const char* text, int n);
// Pads the text with blanks to n bytes in place (a longer one stays). Returns text.
char* pad_right(char* text, int n);
// a-z made A-Z in place, double-byte characters untouched. Returns text.
char* to_upper_ascii(char* text);
// The columns of blanks in the text: one a blank, two a full-width blank.
int count_blanks(const char* text);
// How often the single-byte character ch occurs (never as a trail byte).
int count_char(const char* text, char ch);
// Every single-byte ch made `replacement` in place (trail bytes untouched). Returns text.
char* replace_char(char* text, char ch, char replacement);
// The single-byte blanks removed in place. Returns text.
char* remove_blanks(char* text);
// The single-byte and full-width blanks removed in place. Returns text.
char* remove_all_blanks(char* text);
// remove_all_blanks outside double quotes, and the quotes removed too. Returns text.
char* remove_blanks_unquoted(char* text);
// The tabs removed in place. Returns text.
char* remove_tabs(char* text);
// The CR and LF bytes removed in place. Returns text.
char* remove_line_breaks(char* text);
// The half-width form of a JIS X 0208 code of row 0x29 (ASCII) or 0x2A (katakana); a blank
// for any other code.
char half_width_from_jis(unsigned code);
// The number right-aligned in `width` columns (wider when it needs more), as printf's %*d
// writes it, at out; returns the end of what it wrote (no NUL is added).
char* put_number(char* out, int value, int width);
// The JIS X 0208 code (row << 8 | cell) of a Shift-JIS double-byte character.
unsigned jis_from_sjis(unsigned char lead, unsigned char trail);

}  // namespace velm
