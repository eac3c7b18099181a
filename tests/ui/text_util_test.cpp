/*
 * Checks the string helpers that measure, cut, pad and strip text mixing one-column and two-column
 * characters. Widths are counted in columns and positions in bytes, so many cases sit where a cut
 * or an offset would split a double-byte character. Helpers that build a new text write to a
 * caller's buffer, while the removal helpers change their argument and run through InPlace.
 */
#include "ui/text_util.h"

#include <gtest/gtest.h>

#include <string>

namespace velm {
namespace {

// The helpers write into their argument, so the literal is copied to a buffer first. The returned
// string is built before that buffer goes away.
std::string InPlace(char* (*f)(char*), const char* text) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  return f(buffer);
}

TEST(TextUtilTest, CuttingAndFitting) {
  struct Case { const char* text; int n; const char* copied; const char* fitted; };
  // At width 5 the third character of 漢字漢字 would be split, so the copy ends in a blank and the
  // fitted text in a star. At width 4 the star needs the last column, which splits 字, and both its
  // columns become stars.
  const Case cases[] = {
      {"ABCDEFG", 5, "ABCDE", "ABCD*"},
      {"漢字漢字", 5, "漢字 ", "漢字*"},
      {"AB漢字", 4, "AB漢", "AB**"},
      {"漢字漢字", 4, "漢字", "漢**"},
      {"AB  ", 3, "AB ", "AB "},
      {"AB　　", 3, "AB ", "AB "},  // full-width blanks are trimmed first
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
  EXPECT_EQ(trimmed_width("漢　 "), 2);
  EXPECT_EQ(trimmed_width("　"), 0);
  // The offset counts bytes: 0 is a single byte, 1 a lead byte, 2 a trail byte, and -1 means the
  // end.
  EXPECT_EQ(char_kind_at("A漢", 0), 0);
  EXPECT_EQ(char_kind_at("A漢", 1), 1);
  EXPECT_EQ(char_kind_at("A漢", 2), 2);
  EXPECT_EQ(char_kind_at("A漢", 3), -1);
  EXPECT_EQ(count_blanks("a b　c"), 3);
  EXPECT_EQ(count_char("a\x81:b:", ':'), 1);  // the trail byte 0x3A is not a colon
}

TEST(TextUtilTest, EditingHelpers) {
  char out[64];
  EXPECT_STREQ(insert_blank_at(out, "AB漢", 1), "A B漢");
  EXPECT_STREQ(insert_blank_at(out, "AB", 5), "AB");
  EXPECT_STREQ(delete_char_at(out, "A漢B", 1), "AB");
  // 漢 takes bytes 1 and 2, so offset 3 is the B.
  EXPECT_STREQ(delete_char_at(out, "A漢B", 3), "A漢");
  EXPECT_STREQ(make_blanks(out, 3), "   ");
  EXPECT_STREQ(copy_right(out, "ABCDE", 2), "DE");
  EXPECT_STREQ(copy_right(out, "AB", 5), "AB");
  char padded[16] = "AB";
  EXPECT_STREQ(pad_right(padded, 5), "AB   ");
  char text[16] = "ab漢c";
  EXPECT_STREQ(to_upper_ascii(text), "AB漢C");
  char replaced[16] = "a-b-c";
  EXPECT_STREQ(replace_char(replaced, '-', '/'), "a/b/c");
}

TEST(TextUtilTest, Removals) {
  // Only half-width blanks go here; the full-width one stays until remove_all_blanks.
  EXPECT_EQ(InPlace(remove_blanks, " a b　c "), "ab　c");
  EXPECT_EQ(InPlace(remove_all_blanks, " a b　c "), "abc");
  EXPECT_EQ(InPlace(remove_blanks_unquoted, " a , \"b c\" ,　d"), "a,b c,d");
  EXPECT_EQ(InPlace(remove_tabs, "a\tb\t"), "ab");
  EXPECT_EQ(InPlace(remove_line_breaks, "ab\r\n"), "ab");
  EXPECT_EQ(InPlace(trim_right, "ab 　 "), "ab");
}

TEST(TextUtilTest, HalfWidthFromJis) {
  EXPECT_EQ(half_width_from_jis(0x2941), 'A');
  // In this row the low byte gains 0x80: 0x21 becomes 0xA1. After 0x5F the result is a blank.
  EXPECT_EQ(half_width_from_jis(0x2A21), '\xA1');
  EXPECT_EQ(half_width_from_jis(0x2A5F), '\xDF');
  EXPECT_EQ(half_width_from_jis(0x2A60), ' ');
  EXPECT_EQ(half_width_from_jis(0x3021), ' ');
}

}  // namespace
}  // namespace velm
