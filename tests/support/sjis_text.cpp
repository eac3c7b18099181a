/*
 * Converts one character at a time through iconv, so that a byte that fails spoils only itself and
 * the rest stays readable.
 */
#include "tests/support/sjis_text.h"

#include <iconv.h>

#include <cstdio>

namespace velm::test {

std::string SjisToUtf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  std::string out;
  size_t i = 0;
  while (i < sjis.size()) {
    // A byte from 0x81 up leads a pair if another byte follows; the next line takes out 0xA1 to
    // 0xDF, the single-byte katakana.
    size_t len = (i + 1 < sjis.size() && ((unsigned char)sjis[i] >= 0x81)) ? 2 : 1;
    if ((unsigned char)sjis[i] >= 0xA1 && (unsigned char)sjis[i] <= 0xDF) len = 1;
    char in[2] = {sjis[i], len == 2 ? sjis[i + 1] : '\0'};
    char buffer[8];
    char* inp = in;
    char* outp = buffer;
    size_t inleft = len, outleft = sizeof buffer;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1)) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", (unsigned char)sjis[i]);
      out += hex;
      // Only the first byte is given up: 0x81 0x20 becomes \x81 and then a space.
      i += 1;
      continue;
    }
    out.append(buffer, outp - buffer);
    i += len;
  }
  iconv_close(cd);
  return out;
}

}  // namespace velm::test
