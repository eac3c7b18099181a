#include "core/sjis/sjis_convert.h"

#include "core/sjis/sjis_decode.h"
#include "core/sjis/sjis_literal.h"
#include "core/sjis/text_scan.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>


namespace velm::terminal {
namespace {

// One-column line-drawing characters of JIS row 0x2B (Shift-JIS 0x8640-0x869E). The frame
// codes sit at 0x8644 (horizontal), 0x8646 (vertical), 0x8652, 0x8656, 0x865A and 0x865E
// (the four corners); the rest of the row follows the order of the Unicode box-drawing
// block around them.
char32_t LineDrawing(uint8_t trail) {
  if (trail >= 0x44 && trail <= 0x4F) return 0x2500 + (trail - 0x44);  // ─ ━ │ ┃ and dashes
  if (trail == 0x50) return 0x2500;
  if (trail == 0x51) return 0x2502;
  if (trail >= 0x52 && trail <= 0x91) return 0x250C + (trail - 0x52);  // ┌ .. ╋
  return 0;
}

// JIS low byte (0x21-0x7E) of a Shift-JIS trail byte of an odd or an even JIS row.
int JisLowOdd(uint8_t trail) { return trail < 0x80 ? trail - 0x1F : trail - 0x20; }

char32_t HalfWidthKatakana(uint8_t b) { return 0xFF61 + (b - 0xA1); }

char32_t NecHalfWidth(uint16_t code) {
  uint8_t lead = code >> 8, trail = code & 0xFF;
  if (lead == 0x85 && trail <= 0x9E) {  // row 0x29: ASCII forms
    if (trail == 0x7F) return 0;
    int low = JisLowOdd(trail);
    return static_cast<char32_t>(low);
  }
  if (lead == 0x85) {  // row 0x2A: katakana forms
    int low = trail - 0x7E;
    return low >= 0x21 && low <= 0x5F ? HalfWidthKatakana(static_cast<uint8_t>(low + 0x80)) : 0;
  }
  return LineDrawing(trail);
}

}  // namespace

char32_t CodePointOfCell(uint16_t code) {
  if (code < 0x100) {
    if (code >= 0x20 && code <= 0x7E) return code;
    if (code >= 0xA1 && code <= 0xDF) return HalfWidthKatakana(static_cast<uint8_t>(code));
    return 0;
  }
  if (code >= 0x8540 && code <= 0x869E) return NecHalfWidth(code);
  // The code page's own table, as iconv decodes it: no state, the same answer every time.
  return sjis_decode::CodePointOf(code);
}

std::string SjisFromCodePoint(char32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp >= 0xFF61 && cp <= 0xFF9F) return std::string(1, static_cast<char>(cp - 0xFF61 + 0xA1));
  const long at = sjis_literal::Find(static_cast<uint32_t>(cp));
  if (at < 0) return "";
  const uint16_t b = sjis_literal::kTable[at].bytes;
  if (b <= 0xFF) return std::string(1, static_cast<char>(b));
  return std::string{static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)};
}

std::string Utf8FromSjis(const std::string& sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(sjis[i]);
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    uint16_t code = c;
    if (lead && i + 1 < sjis.size()) code = static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(sjis[++i]));
    char32_t cp = CodePointOfCell(code);
    out += cp ? Utf8FromCodePoint(cp) : std::string("?");
  }
  return out;
}

std::string Utf8FromCodePoint(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

namespace {

// The code point at text[i] and its length; 0 length when the bytes are not UTF-8.
char32_t DecodeUtf8(const std::string& text, size_t i, size_t* length) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  *length = 0;
  int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(text[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  static const char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *length = static_cast<size_t>(n);
  return cp;
}

// The bytes of a sequence that does not decode, taken as one bad character: its first
// byte and the continuation bytes after it, as many as its first byte promises.
size_t BadSequenceLength(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t promised = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  size_t n = 1;
  while (n <= promised && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsSjisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace

Utf8Census CountUtf8(const std::string& text) {
  Utf8Census census;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    DecodeUtf8(text, i, &length);
    if (length == 0) {
      ++census.invalid;
      i += BadSequenceLength(text, i);
    } else {
      ++census.valid;
      i += length;
    }
  }
  return census;
}

TextEncoding GuessEncoding(const std::string& start) {
  if (start.compare(0, 3, "\xEF\xBB\xBF") == 0) return TextEncoding::UTF8;
  const Utf8Census census = CountUtf8(start);
  if (census.valid + census.invalid == 0) return TextEncoding::UNDECIDED;
  return census.valid > census.invalid ? TextEncoding::UTF8 : TextEncoding::SHIFT_JIS;
}

std::string ValidSjis(const std::string& text, int* replaced) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    // ASCII bytes are valid as they are, and are passed over a run at a time.
    i += ascii_run<>(out.data() + i, out.size() - i);
    if (i == out.size()) break;
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsSjisLead(c) && i + 1 < out.size() && IsSjisTrail(static_cast<unsigned char>(out[i + 1]))) {
      ++i;
    } else if (IsSjisLead(c) || c == 0x80 || c == 0xA0 || c >= 0xFD) {
      out[i] = '?';
      if (replaced) ++*replaced;
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    DecodeUtf8(text, i, &length);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string SjisFromUtf8(const std::string& utf8, int* replaced) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 0;
    char32_t cp = DecodeUtf8(utf8, i, &length);
    if (length == 0) {  // not UTF-8: the bad sequence is replaced as one character
      length = BadSequenceLength(utf8, i);
      cp = 0xFFFD;
    }
    i += length;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const std::string sjis = SjisFromCodePoint(cp);
    if (sjis.empty()) {
      out.push_back('?');
      if (replaced) ++*replaced;
    } else {
      out.append(sjis);
    }
  }
  return out;
}

bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return false;
    const char* codeset = nl_langinfo_l(CODESET, user);
    bool result = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    freelocale(user);
    return result;
  }();
  return utf8;
}

std::string TextForOutput(const std::string& sjis) { return LocaleIsUtf8() ? Utf8FromSjis(sjis) : sjis; }

}  // namespace velm::terminal
