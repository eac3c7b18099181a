// "..."_sj gives the bytes the system's iconv gives for code page 932, for every
// character, and passes the bytes of the PC-98 codes through.
#include "core/sjis/sjis_literal.h"
#include "core/sjis/sjis_decode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace velm {
namespace {

// Being static_asserts, these show that the conversion runs at compile time. The two characters
// take four bytes, so index 3 is the last trail byte and index 4 the terminator. The casts matter
// where char is signed, since a plain 0x9A would not compare equal.
static_assert("漢字"_sj[3] == static_cast<char>(0x9A) && "漢字"_sj[4] == 0);
static_assert("ﾊﾞｰｺｰﾄﾞ"_sj[0] == static_cast<char>(0xCA));
static_assert("\x84\xA1"_sj[0] == static_cast<char>(0x84) && "\x84\xA1"_sj[1] == static_cast<char>(0xA1));

// iconv's CP932 bytes of one code point, or "" when it has none.
std::string Iconv(iconv_t cd, uint32_t cp) {
  char in[4];
  std::memcpy(in, &cp, 4);
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 4, outLeft = sizeof out;
  // The call with null buffers resets the descriptor, so a failed conversion leaves nothing behind
  // for the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return "";
  return std::string(out, sizeof out - outLeft);
}

TEST(SjisLiteralTest, EveryCharacterGivesIconvsBytes) {
  iconv_t cd = iconv_open("CP932", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  size_t checked = 0;
  for (uint32_t cp = 0x80; cp < 0x110000; ++cp) {
    // Surrogates are not characters and have no UTF-32 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string expected = Iconv(cd, cp);
    const long at = sjis_literal::Find(cp);
    if (expected.empty() || expected.size() > 2) {
      EXPECT_LT(at, 0) << std::hex << cp;
      continue;
    }
    ASSERT_GE(at, 0) << std::hex << cp;
    // A value above 0xFF holds the lead byte in its high half: 0x8ABF becomes 8A BF, while 0xB6
    // stays one byte.
    const uint16_t b = sjis_literal::kTable[at].bytes;
    const std::string got = b > 0xFF ? std::string{static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)}
                                     : std::string(1, static_cast<char>(b));
    EXPECT_EQ(got, expected) << std::hex << cp;
    ++checked;
  }
  iconv_close(cd);
  // Also catches table entries the walk cannot reach, such as duplicates or ASCII.
  EXPECT_EQ(checked, sjis_literal::kTableSize);
}

// The other direction: every double-byte code decodes as iconv decodes it.
TEST(SjisLiteralTest, EveryDoubleByteCodeDecodesAsIconvDoes) {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  size_t decoded = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    // These are not lead bytes: 0xA1 to 0xDF are single-byte half-width katakana.
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8];
      char* inp = in;
      char* outp = out;
      size_t inLeft = 2, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      uint32_t expected = 0;
      // Four of the eight bytes left means exactly one code point came out. Otherwise expected
      // stays 0, which CodePointOf must return too for a code without a character.
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 && outLeft == 4)
        std::memcpy(&expected, out, 4);
      EXPECT_EQ(sjis_decode::CodePointOf(static_cast<uint16_t>(lead << 8 | trail)), expected) << std::hex << lead << trail;
      decoded += expected != 0 ? 1 : 0;
    }
  }
  iconv_close(cd);
  EXPECT_EQ(decoded, sjis_decode::kTableSize);
}

TEST(SjisLiteralTest, LiteralsConvertWholeAndPassOtherBytes) {
  EXPECT_STREQ("ｶｾｯﾄ A 漢"_sj, "\xB6\xBE\xAF\xC4 A \x8A\xBF");
  EXPECT_STREQ("①～\x86\x52"_sj, "\x87\x40\x81\x60\x86\x52");  // the PC-98 frame code passes as written
}

}  // namespace
}  // namespace velm
