/*
 * Walks NUL-terminated Shift-JIS text from the front to measure, cut, pad, search and clean it. A
 * trail byte can have the value of a lead byte or a letter, so the character loops step over whole
 * characters and judge a byte only where a character starts. The removing functions share one
 * in-place loop and differ only in the test they hand it, while fitting to a width combines
 * measuring, copying and the check of a byte's kind. No state is kept between calls: results go
 * into the caller's buffers or the return value.
 */
#include "core/text_util.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm {
namespace {

using uchar = unsigned char;

// Eight bytes of text at a time: the high bit of each byte of `w` that equals c (exactly:
// no carry crosses a byte), and whether a word holds only ASCII (no lead byte, no kana).
uint64_t bytes_equal(uint64_t w, unsigned char c) {
  constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = w ^ (0x0101010101010101ull * c);
  // A byte of x is zero exactly where w holds c. Adding 0x7F to the low seven bits raises the high
  // bit unless they are all zero (0x00 gives 0x7F, 0x01 gives 0x80), and or-ing x covers a byte of
  // 0x80. The inversion then leaves 0x80 in the matching bytes alone.
  return ~(((x & low7) + low7) | x) & ~low7;
}
bool all_ascii(uint64_t w) { return (w & 0x8080808080808080ull) == 0; }

bool IsFullWidthBlank(const char* p) { return uchar(p[0]) == 0x81 && uchar(p[1]) == 0x40; }

// Rewrites text in place keeping the characters for which keep(p, length) is true.
template <typename Keep>
char* Filter(char* text, Keep keep) {
  char* out = text;
  for (char* p = text; *p;) {
    // A lead byte directly before the NUL counts as a single byte, so p cannot jump over the end
    // of the text.
    int length = is_lead_byte(uchar(*p)) && p[1] ? 2 : 1;
    if (keep(p, length)) {
      // out never gets ahead of p. When it is one byte behind, out[1] is p[0] itself, so p[0] must
      // be copied first.
      out[0] = p[0];
      if (length == 2) out[1] = p[1];
      out += length;
    }
    p += length;
  }
  *out = '\0';
  return text;
}

}  // namespace


char* copy_columns(char* out, const char* text, int n) {
  int i = 0;
  while (i < n && text[i]) {
    if (is_lead_byte(uchar(text[i])) && text[i + 1]) {
      if (i + 1 >= n) {
        out[i++] = ' ';  // a lead byte in the last column: a blank, the trail byte dropped
        break;
      }
      out[i] = text[i];
      out[i + 1] = text[i + 1];
      i += 2;
    } else {
      out[i] = text[i];
      ++i;
    }
  }
  out[i] = '\0';
  return out;
}

int char_kind_at(const char* text, int i) {
  if (i < 0) return PAST_END;
  // The walk has to start at the front, because the value of the byte at i alone does not tell a
  // trail byte from a lead or single one.
  int p = 0;
  while (text[p]) {
    int length = is_lead_byte(uchar(text[p])) && text[p + 1] ? 2 : 1;
    if (i == p) return length == 2 ? LEAD_BYTE : SINGLE_BYTE;
    if (i == p + 1 && length == 2) return TRAIL_BYTE;
    p += length;
  }
  return PAST_END;
}

char* insert_blank_at(char* out, const char* text, int i) {
  int length = static_cast<int>(std::strlen(text));
  if (i < 0 || i >= length) {
    std::memmove(out, text, length + 1);
    return out;
  }
  // The tail moves first, its NUL included, because in place the blank would overwrite text[i].
  // "ABC" with i = 1 gives "A BC"; i equal to the length adds nothing.
  std::memmove(out + i + 1, text + i, length - i + 1);
  if (out != text) std::memmove(out, text, i);
  out[i] = ' ';
  return out;
}

char* delete_char_at(char* out, const char* text, int i) {
  int length = static_cast<int>(std::strlen(text));
  if (i < 0 || i >= length) {
    std::memmove(out, text, length + 1);
    return out;
  }
  // The width is judged from the byte at i alone, so i must be the start of a character.
  int width = is_lead_byte(uchar(text[i])) && text[i + 1] ? 2 : 1;
  if (out != text) std::memmove(out, text, i);
  std::memmove(out + i, text + i + width, length - i - width + 1);
  return out;
}

char* make_blanks(char* out, int n) {
  if (n < 0) n = 0;
  std::memset(out, ' ', n);
  out[n] = '\0';
  return out;
}

char* copy_right(char* out, const char* text, int n) {
  int length = static_cast<int>(std::strlen(text));
  int from = n >= length ? 0 : length - n;
  // The + 1 takes the NUL along: for "12345" and n = 3, from is 2 and four bytes move. memmove
  // lets out be text itself.
  std::memmove(out, text + from, length - from + 1);
  return out;
}

int trimmed_width(const char* text) {
  // end moves only past characters that are not blank. Searching backwards would go wrong: in 0x83
  // 0x81 0x40 the last two bytes look like a full-width blank, but are a trail byte and '@', so
  // the width is 3.
  int end = 0;
  for (int p = 0; text[p];) {
    if (text[p] == ' ') {
      ++p;
    } else if (is_lead_byte(uchar(text[p])) && text[p + 1]) {
      if (!IsFullWidthBlank(text + p)) end = p + 2;
      p += 2;
    } else {
      end = ++p;
    }
  }
  return end;
}

char* trim_right(char* text) {
  text[trimmed_width(text)] = '\0';
  return text;
}

char* fit_to_width(char* out, const char* text, int n) {
  if (n <= 0) {
    out[0] = '\0';
    return out;
  }
  // Measured before the copy, which would already have cut the text when out is the same buffer.
  int width = trimmed_width(text);
  bool cut = width > n;
  copy_columns(out, text, n);
  int length = static_cast<int>(std::strlen(out));
  if (length > width) length = width;  // trailing blanks of the text are dropped
  out[length] = '\0';
  std::memset(out + length, ' ', n - length);
  out[n] = '\0';
  if (cut) {
    // With n = 4, "ABCDEF" becomes "ABC*". "AB" and two double-byte characters end in a whole one,
    // so both its bytes become "**". After "A" and two of them, the copy has already blanked the
    // last column, and only that blank becomes '*'.
    bool doubleAtEnd = n >= 2 && char_kind_at(out, n - 2) == LEAD_BYTE;
    out[n - 1] = '*';
    if (doubleAtEnd) out[n - 2] = '*';
  }
  return out;
}

char* pad_right(char* text, int n) {
  int length = static_cast<int>(std::strlen(text));
  if (length < n) {
    std::memset(text + length, ' ', n - length);
    text[n] = '\0';
  }
  return text;
}

char* to_upper_ascii(char* text) {
  for (char* p = text; *p; ++p) {
    // A trail byte may lie in the range of 'a' to 'z'; changing it would make another character,
    // so it is skipped.
    if (is_lead_byte(uchar(*p)) && p[1]) {
      ++p;
    } else if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<char>(*p - 'a' + 'A');
    }
  }
  return text;
}

int count_blanks(const char* text) {
  int count = 0;
  for (const char* p = text; *p;) {
    if (is_lead_byte(uchar(*p)) && p[1]) {
      if (IsFullWidthBlank(p)) count += 2;
      p += 2;
    } else {
      count += *p++ == ' ';
    }
  }
  return count;
}

// The bits set in a 16-bit mask.
int BitsSet(unsigned m) {
  // Sums neighbouring bits, then pairs, then groups of four, then the two bytes. 0xFFFF goes
  // through 0xAAAA, 0x4444 and 0x0808 to 16, which is why the last mask keeps five bits.
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return static_cast<int>((m + (m >> 8)) & 0x1Fu);
}

int count_char(const char* text, char ch) {
  int count = 0;
  const char* const end = text + std::strlen(text);
  const char* p = text;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the ASCII bytes before the first other one are counted at
  // once, and that one (a lead byte and its trail, or a kana) is stepped over on its own.
  const __m128i wanted = _mm_set1_epi8(ch);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    if (other == 0) {
      count += BitsSet(equal);
      p += 16;
      continue;
    }
    const int ascii = __builtin_ctz(other);
    // Only matches before the first non-ASCII byte count here. Later ones may be trail bytes, so
    // they wait until p has stepped over that character.
    count += BitsSet(equal & ((1u << ascii) - 1));
    p += ascii;
    if (is_lead_byte(uchar(*p)) && p[1]) {
      p += 2;
    } else {
      // A half-width kana is a single byte with its high bit set; this step counts it when ch is
      // such a byte.
      count += *p++ == ch;
    }
  }
#endif
  while (p < end) {
    uint64_t w;
    if (end - p >= 8 && (std::memcpy(&w, p, 8), all_ascii(w))) {  // eight single-byte characters
      // Each match becomes a 1 in its byte, and the multiplication adds all eight into the top
      // byte. The sum is at most 8, so it cannot overflow that byte.
      count += static_cast<int>(((bytes_equal(w, uchar(ch)) >> 7) * 0x0101010101010101ull) >> 56);
      p += 8;
      continue;
    }
    if (is_lead_byte(uchar(*p)) && p[1]) {
      p += 2;
    } else {
      count += *p++ == ch;
    }
  }
  return count;
}

char* replace_char(char* text, char ch, char replacement) {
  for (char* p = text; *p;) {
    if (is_lead_byte(uchar(*p)) && p[1]) {
      p += 2;
    } else {
      if (*p == ch) *p = replacement;
      ++p;
    }
  }
  return text;
}

char* remove_blanks(char* text) {
  return Filter(text, [](const char* p, int length) { return length == 2 || *p != ' '; });
}

char* remove_all_blanks(char* text) {
  return Filter(text, [](const char* p, int length) {
    return length == 2 ? !IsFullWidthBlank(p) : *p != ' ';
  });
}

char* remove_blanks_unquoted(char* text) {
  // Carried from one character to the next, so it relies on Filter visiting them in order. A "B C"
  // D becomes AB CD; after an unclosed quote, everything up to the next quote or the end is kept.
  bool quoted = false;
  return Filter(text, [&](const char* p, int length) {
    if (length == 1 && *p == '"') {
      quoted = !quoted;
      return false;
    }
    if (quoted) return true;
    return length == 2 ? !IsFullWidthBlank(p) : *p != ' ';
  });
}

char* remove_tabs(char* text) {
  return Filter(text, [](const char* p, int length) { return length == 2 || *p != '\t'; });
}

char* remove_line_breaks(char* text) {
  return Filter(text, [](const char* p, int length) { return length == 2 || (*p != '\r' && *p != '\n'); });
}

char* put_number(char* out, int value, int width) {
  // Enough for the ten digits of the largest 32-bit value and a minus sign.
  char digits[12];
  int n = 0;
  // Negative values are counted down from zero, so that the least int has its digits too.
  for (int v = value; n == 0 || v != 0; v /= 10) digits[n++] = static_cast<char>('0' + (value < 0 ? -(v % 10) : v % 10));
  // The digits are stored last one first, so the sign goes in at the end. -42 is held as '2', '4',
  // '-', and a width of 5 puts two blanks before it.
  if (value < 0) digits[n++] = '-';
  for (int pad = width - n; pad > 0; --pad) *out++ = ' ';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char half_width_from_jis(unsigned code) {
  unsigned row = code >> 8, low = code & 0xFF;
  if (row == 0x29 && low >= 0x21 && low <= 0x7E) return static_cast<char>(low);
  // Adding 0x80 moves cells 0x21 to 0x5F onto the half-width kana bytes 0xA1 to 0xDF: 0x2A31 gives
  // 0xB1.
  if (row == 0x2A && low >= 0x21 && low <= 0x5F) return static_cast<char>(low + 0x80);
  return ' ';
}

unsigned jis_from_sjis(unsigned char lead, unsigned char trail) {
  // Each lead byte covers two rows, and this gives the second of them. The two offsets close the
  // gap between leads 0x9F and 0xE0, which give 0x5E and 0x60.
  unsigned row = (lead - (lead >= 0xE0 ? 0xB0u : 0x70u)) * 2;
  unsigned cell;
  if (trail < 0x9F) {
    row -= 1;
    // Trails below 0x9F belong to the first row. 0x7F is not used as a trail, so from 0x80 on one
    // more is subtracted: 0x7E gives cell 0x5F and 0x80 gives 0x60.
    cell = trail - (trail >= 0x80 ? 0x20u : 0x1Fu);
  } else {
    // Trails from 0x9F on belong to the second row: 0x88 0x9F gives row 0x30 and cell 0x21, so
    // 0x3021.
    cell = trail - 0x7Eu;
  }
  return (row & 0xFF) << 8 | (cell & 0xFF);
}

}  // namespace velm
