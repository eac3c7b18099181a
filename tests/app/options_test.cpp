/*
 * Feeds argument lists to ParseOptions and compares the resulting fields, the list of ignored
 * options and the error text. Parsing only fills an Options value; the PDF settings are shared by
 * the process and change when ApplyOptions is called, so the test that applies them puts the
 * defaults back.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include "print/pdf_renderer.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

TEST(OptionsTest, DatabaseCountAndSwitches) {
  struct Case { std::vector<std::string> args; int databaseCount; bool noExit, scramble, japan, usage; };
  // Counts stay within 1 to 20: 25 gives 20, while 0, "x" or no digits give 1. The 17-digit number
  // does not fit in 32 bits and must still end at 20, not wrap round. Of repeated options the last
  // wins, and names match in either case but only whole, so "-NOTCIPHERX" leaves scrambling on.
  const Case cases[] = {
      {{}, 1, false, true, true, false},
      {{"-d25"}, 20, false, true, true, false},
      {{"-D7"}, 7, false, true, true, false},
      {{"-d0"}, 1, false, true, true, false},
      {{"-dx"}, 1, false, true, true, false},
      {{"-d"}, 1, false, true, true, false},
      {{"-d5", "-d3"}, 3, false, true, true, false},
      {{"/end", "/notcipher"}, 1, true, false, true, false},
      {{"-NOTCIPHERX"}, 1, false, true, true, false},
      {{"-tz0"}, 1, false, true, false, false},
      {{"-tz0", "-TZ1"}, 1, false, true, true, false},
      {{"-h"}, 1, false, true, true, true},
      {{"/?"}, 1, false, true, true, true},
      {{"-HELP"}, 1, false, true, true, true},
      {{"end", "d5", "-", "-xyz"}, 1, false, true, true, false},
      {{"-d99999999999999999"}, 20, false, true, true, false},
  };
  for (const auto& c : cases) {
    Options o = ParseOptions(c.args);
    // The first row has no arguments, so `args[0]` may not be read there.
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.databaseCount, c.databaseCount) << name;
    EXPECT_EQ(o.noExitMessage, c.noExit) << name;
    EXPECT_EQ(o.scramble, c.scramble) << name;
    EXPECT_EQ(o.japanZone, c.japan) << name;
    EXPECT_EQ(o.usage, c.usage) << name;
  }
}

// Options velm does not know are kept, once each, in capitals with their first character;
// arguments that are not options and the options it knows are not among them.
TEST(OptionsTest, UnknownOptionsAreNamed) {
  struct Case { std::vector<std::string> args; std::vector<std::string> ignored; };
  // In the last row six arguments give five names: "-xyz" and "-XYZ" are one, but "/XYZ" stays
  // apart because the first character counts. A "-d" without digits is reported, although "-d5" is
  // known.
  const Case cases[] = {
      {{"-END", "-d5", "/notcipher", "-tz0", "-r", "-lp=x", "-C", "dir", "--version", "end"}, {}},
      {{"-notciper"}, {"-NOTCIPER"}},
      {{"/Xyz", "-d", "-", "--quiet", "-xyz", "-XYZ"}, {"/XYZ", "-D", "-", "--QUIET", "-XYZ"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseOptions(c.args).ignored, c.ignored) << c.args[0];
  EXPECT_TRUE(ParseOptions({"-notciper"}).scramble);  // still ignored
  EXPECT_EQ(IgnoredOptionsText(ParseOptions({"-notciper", "/x"})),
            "velm: ignored option: -NOTCIPER\nvelm: ignored option: /X\n");
}

TEST(OptionsTest, PrinterTargetsKeepTheirCase) {
  // Only the option's name ignores case; the text after '=' is kept as typed, blanks included. The
  // second "-Lp" replaces the first target.
  Options o = ParseOptions({"-lp=CMD:lp -o raw", "/LABEL=/dev/usb/lp0", "-Lp=Out/List.prn"});
  EXPECT_EQ(o.listPrinter, "Out/List.prn");
  EXPECT_EQ(o.labelPrinter, "/dev/usb/lp0");
  o = ParseOptions({"-lp=cmd:lp -o raw"});
  EXPECT_EQ(o.listPrinter, "cmd:lp -o raw");
}

TEST(OptionsTest, PdfPaperOffsetAndMarks) {
  Options o = ParseOptions({"-pdf-paper=Letter", "-pdf-offset=2.5,-1", "-PDF-NOMARKS"});
  EXPECT_EQ(o.error, "");
  ApplyOptions(o);
  // Sizes are in points, 72 to the inch: Letter is 8.5 inches wide, so 612. Offsets are given in
  // millimetres, so 2.5 becomes about 7.09 points and -1 about -2.83.
  EXPECT_DOUBLE_EQ(pdf_options().paperWidth, 612);
  EXPECT_NEAR(pdf_options().offsetX, 2.5 * 72 / 25.4, 1e-9);
  EXPECT_NEAR(pdf_options().offsetY, -72 / 25.4, 1e-9);
  EXPECT_FALSE(pdf_options().marks);
  // Must come before the refused offsets, as the check for 0 after them relies on it.
  pdf_options() = PdfOptions{};
  // Refused in turn: an unknown paper, a single number, an offset of 500, and text in place of
  // numbers.
  for (const char* bad : {"-pdf-paper=a3", "-pdf-offset=5", "-pdf-offset=1,500", "-pdf-offset=a,b"})
    EXPECT_NE(ParseOptions({bad}).error, "") << bad;
  EXPECT_EQ(pdf_options().offsetX, 0);  // a refused offset changes nothing
  EXPECT_NE(UsageText().find("-pdf-paper=a4|letter"), std::string::npos);
}

TEST(OptionsTest, UsageText) {
  std::string text = UsageText();
  EXPECT_EQ(text.substr(0, 1), "\n");
  EXPECT_NE(text.find("Usage : VELM [options]\n"), std::string::npos);
  EXPECT_NE(text.find("            : -end   * 終了メッセージの非表示.\n"_sj), std::string::npos);
  EXPECT_NE(text.find("            : -d??   * CDﾃﾞｰﾀﾍﾞｰｽ管理数( ?? = 1..20 )\n"_sj), std::string::npos);
  EXPECT_NE(text.find("1.08"), std::string::npos);
}

}  // namespace
}  // namespace velm
