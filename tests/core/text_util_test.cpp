/*
 * Checks the helpers that cut, measure, edit and strip text mixing single-byte and double-byte
 * characters. A column is one byte, so a double-byte character takes two, and many cases put a cut
 * or a search in the middle of one. Results are compared as Shift-JIS bytes, and number formatting
 * is compared with printf.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The functions edit their argument, so the literal is first copied into a writable buffer. The
// returned string is built before that buffer goes away.
std::string InPlace(char* (*f)(char*), const char* text) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  return f(buffer);
}

TEST(TextUtilTest, CuttingAndFitting) {
  struct Case { const char* text; int n; const char* copied; const char* fitted; };
  // Cutting four double-byte characters to 5 columns keeps two and fills the odd column with a
  // blank, or with a star when fitting. Fitting them to 4 keeps only one, since a star needs a
  // column and half a character may not remain.
  const Case cases[] = {
      {"ABCDEFG", 5, "ABCDE", "ABCD*"},
      {"漢字漢字"_sj, 5, "漢字 "_sj, "漢字*"_sj},
      {"AB漢字"_sj, 4, "AB漢"_sj, "AB**"},
      {"漢字漢字"_sj, 4, "漢字"_sj, "漢**"_sj},
      {"AB  ", 3, "AB ", "AB "},
      {"AB　　"_sj, 3, "AB ", "AB "},  // full-width blanks are trimmed first
      {"", 3, "", "   "},
      {"ABC", 3, "ABC", "ABC"},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_STREQ(copy_columns(out, c.text, c.n), c.copied) << c.text << "/" << c.n;
    EXPECT_STREQ(fit_to_width(out, c.text, c.n), c.fitted) << c.text << "/" << c.n;
  }
}

TEST(TextUtilTest, MeasuringAndCharacterKinds) {
  EXPECT_EQ(trimmed_width("AB  "), 2);
  EXPECT_EQ(trimmed_width("漢　 "_sj), 2);
  EXPECT_EQ(trimmed_width("　"_sj), 0);
  EXPECT_EQ(char_kind_at("A漢"_sj, 0), 0);
  EXPECT_EQ(char_kind_at("A漢"_sj, 1), 1);
  EXPECT_EQ(char_kind_at("A漢"_sj, 2), 2);
  EXPECT_EQ(char_kind_at("A漢"_sj, 3), -1);
  // The full-width blank counts as two.
  EXPECT_EQ(count_blanks("a b　c"_sj), 3);
  EXPECT_EQ(count_char("a\x81:b:", ':'), 1);  // the trail byte 0x3A is not a colon
}

TEST(TextUtilTest, EditingHelpers) {
  char out[64];
  EXPECT_STREQ(insert_blank_at(out, "AB漢"_sj, 1), "A B漢"_sj);
  EXPECT_STREQ(insert_blank_at(out, "AB", 5), "AB");
  EXPECT_STREQ(delete_char_at(out, "A漢B"_sj, 1), "AB");
  EXPECT_STREQ(delete_char_at(out, "A漢B"_sj, 3), "A漢"_sj);
  EXPECT_STREQ(make_blanks(out, 3), "   ");
  EXPECT_STREQ(copy_right(out, "ABCDE", 2), "DE");
  EXPECT_STREQ(copy_right(out, "AB", 5), "AB");
  char padded[16] = "AB";
  EXPECT_STREQ(pad_right(padded, 5), "AB   ");
  char text[16];
  std::snprintf(text, sizeof text, "%s", "ab漢c"_sj);
  EXPECT_STREQ(to_upper_ascii(text), "AB漢C"_sj);
  char replaced[16] = "a-b-c";
  EXPECT_STREQ(replace_char(replaced, '-', '/'), "a/b/c");
}

TEST(TextUtilTest, NumbersAreRightAlignedAsPrintfAlignsThem) {
  // INT_MIN is included because its negation does not fit an int.
  const int values[] = {0, 7, -7, 12345, 99999, 100000, -1234, INT_MAX, INT_MIN};
  for (int width : {0, 1, 5, 12}) {
    for (int value : values) {
      // put_number returns the position after its last digit, where the terminator goes.
      char want[32], got[32];
      std::snprintf(want, sizeof want, "%*d", width, value);
      *put_number(got, value, width) = '\0';
      EXPECT_STREQ(got, want) << value << " in " << width;
    }
  }
}

TEST(TextUtilTest, Removals) {
  EXPECT_EQ(InPlace(remove_blanks, " a b　c "_sj), "ab　c"_sj);
  EXPECT_EQ(InPlace(remove_all_blanks, " a b　c "_sj), "abc");
  // The quotes themselves go, but the blank between them stays.
  EXPECT_EQ(InPlace(remove_blanks_unquoted, " a , \"b c\" ,　d"_sj), "a,b c,d");
  EXPECT_EQ(InPlace(remove_tabs, "a\tb\t"), "ab");
  EXPECT_EQ(InPlace(remove_line_breaks, "ab\r\n"), "ab");
  EXPECT_EQ(InPlace(trim_right, "ab 　 "_sj), "ab");
}

TEST(TextUtilTest, HalfWidthFromJis) {
  EXPECT_EQ(half_width_from_jis(0x2941), 'A');
  // The low byte plus 0x80: 0x21 gives 0xA1 and 0x5F gives 0xDF, the last one; codes beyond give a
  // blank.
  EXPECT_EQ(half_width_from_jis(0x2A21), '\xA1');
  EXPECT_EQ(half_width_from_jis(0x2A5F), '\xDF');
  EXPECT_EQ(half_width_from_jis(0x2A60), ' ');
  EXPECT_EQ(half_width_from_jis(0x3021), ' ');
}

}  // namespace
}  // namespace velm
