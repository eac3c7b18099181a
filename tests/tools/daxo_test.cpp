/*
 * Runs the program at DAXO_PATH as a child and compares its exit status and output bytes. The
 * arguments are a reference time, the same time on the user's machine and a track time to correct.
 * Valid times give status 0 and a result, while refused ones give status 1 with the usage text or
 * a time-text error. Most runs use the C locale and expect Shift-JIS; a few ask for UTF-8 instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/sjis_text.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::RunProcess;
using test::SjisToUtf8;

// Adjacent literals are joined before the suffix applies, so one _sj covers the whole text.
const char* const kUsage =
    "\n"
    "DAXO Version 1.00 for Linux\n"
    "機械誤差補正率計算ツール\n"_sj
    "\n"
    "Usage : DAXO 基準総演奏時間  あなたの機械での総演奏時間  調べたい曲の時間\n"_sj
    "\n"
    "             基準総演奏時間             (63:40) \n"_sj
    "             あなたの機械での総演奏時間 (63:45) \n"_sj
    "             調べたい曲の時間           ( 4:00) \n"_sj
    "\n";

// In a locale that is not UTF-8 daxo writes its Shift-JIS bytes as they are.
test::ProcessResult Daxo(const std::vector<std::string>& args) { return RunProcess(DAXO_PATH, args, {"LC_ALL=C"}); }

// The comparison is on raw bytes; the conversion only makes a failure message legible.
void ExpectOutput(const test::ProcessResult& r, int status, const std::string& out) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, out) << "got:\n" << SjisToUtf8(r.out) << "\nwanted:\n" << SjisToUtf8(out);
}

TEST(DaxoTest, MachineLongerThanReference) {
  // The rate is 1 - 5/3820 = 0.998691, with the difference taken over the shorter time; 3820/3825
  // would print 0.998693. 240 s times the rate is 239.685864, which is rounded to 4:00 and not cut
  // to 3:59.
  ExpectOutput(Daxo({"63:40", "63:45", "4:00"}), 0,
               "\n"
               "基準ＣＤ時間=[   63:40][    3820]\n"_sj
               "使用機械時間=[   63:45][    3825]\n"_sj
               "補正ＣＤ時間=[    4:00][     240]\n"_sj
               "\n"
               "補正率  =[    0.998691]\n"_sj
               "補正結果=[  239.685864]\n"_sj
               "結果    =[    4:00]\n"_sj
               "\n");
}

TEST(DaxoTest, MachineShorterThanReferenceAndExtraArgumentsIgnored) {
  // Here the rate is 1 + 5/3820 = 1.001309, again over the shorter time, and 240.314136 s rounds
  // down to 4:00. The fourth argument changes nothing.
  ExpectOutput(Daxo({"63:45", "63:40", "4:00", "extra"}), 0,
               "\n"
               "基準ＣＤ時間=[   63:45][    3825]\n"_sj
               "使用機械時間=[   63:40][    3820]\n"_sj
               "補正ＣＤ時間=[    4:00][     240]\n"_sj
               "\n"
               "補正率  =[    1.001309]\n"_sj
               "補正結果=[  240.314136]\n"_sj
               "結果    =[    4:00]\n"_sj
               "\n");
}

TEST(DaxoTest, SameTimesAndHugeTrackTime) {
  // A time may be plain seconds, M:SS or H:MM:SS; equal times give a rate of exactly 1.
  auto same = Daxo({"3600", "3600", "1:00:00"});
  EXPECT_EQ(same.status, 0);
  EXPECT_NE(same.out.find("補正率  =[    1.000000]\n"_sj), std::string::npos);
  EXPECT_NE(same.out.find("結果    =[ 1:00:00]\n"_sj), std::string::npos);

  // A result of 100 hours is shown as dashes, yet the status stays 0.
  auto huge = Daxo({"100", "100", "100:00:00"});
  EXPECT_EQ(huge.status, 0);
  EXPECT_NE(huge.out.find("結果    =[--:--:--]\n"_sj), std::string::npos) << SjisToUtf8(huge.out);
}

TEST(DaxoTest, UsageForMissingOrNonPositiveTimes) {
  // No arguments, too few, a zero, a negative, empty texts and a word without digits all end in
  // the same usage text.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"63:40", "63:45"}, {"63:40", "63:45", "0"}, {"-5", "63:45", "4:00"},
      {"", "", ""}, {"abc", "1", "1"},
  };
  for (const auto& args : cases) ExpectOutput(Daxo(args), 1, kUsage);
}

// A refused time is named on standard error, in the locale's encoding; standard output
// and the status stay the usage text and 1.
TEST(DaxoTest, ARefusedTimeIsNamedOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"63:40", "abc", "4:00"}, "daxo: 2 番目の時間が正しくありません: abc\n"_sj},
      {{"0", "63:45", "-1"}, "daxo: 1 番目の時間が正しくありません: 0\ndaxo: 3 番目の時間が正しくありません: -1\n"_sj},
      {{"63:40", "63:45"}, ""},  // too few: the usage text alone
  };
  for (const Case& c : cases) {
    test::ProcessResult r = Daxo(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, c.err) << SjisToUtf8(r.err);
  }
  // The cast accepts a u8 literal both as char and as char8_t, its type since C++20.
  test::ProcessResult utf8 = RunProcess(DAXO_PATH, {"63:40", "abc", "4:00"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(utf8.err, reinterpret_cast<const char*>(u8"daxo: 2 番目の時間が正しくありません: abc\n"));
}

TEST(DaxoTest, TimeTextErrorStopsAtTheFirstBadArgument) {
  // Four fields are a malformed text, which is reported with the argument itself instead of the
  // usage. In the second run two arguments are malformed and only the first is printed.
  ExpectOutput(Daxo({"1:00", "1:00", "1:2:3:4"}), 1, "時間(秒)文字が異常です。\n1:2:3:4\n"_sj);
  ExpectOutput(Daxo({"1:2:3:4", "a:b:c:d", "1"}), 1, "時間(秒)文字が異常です。\n1:2:3:4\n"_sj);
}

TEST(DaxoTest, HostileArgumentsGiveADefinedAnswer) {
  std::string longArg(100000, '7');
  std::string colons(3000, ':');
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  // The 100000 digits must come back uncut in the output.
  auto longResult = Daxo({longArg, longArg, "1"});
  EXPECT_EQ(longResult.status, 0);
  EXPECT_NE(longResult.out.find(longArg), std::string::npos);

  ExpectOutput(Daxo({"1", "1", colons}), 1, "時間(秒)文字が異常です。\n"_sj + colons + "\n");
  ExpectOutput(Daxo({high, "1", "1"}), 1, kUsage);
  // Trail bytes 0x3A and 0x5C are parts of characters, not colons.
  auto trail = Daxo({"1\x81:2:3:4", "\x83\x5C" "5", "60"});
  EXPECT_EQ(trail.status, 1);  // the second reads as 0 and fails the > 0 test
  EXPECT_EQ(trail.out, kUsage);
}

}  // namespace
TEST(DaxoTest, AUtf8LocaleGetsUtf8) {
  test::ProcessResult r = RunProcess(DAXO_PATH, {"63:40", "63:45", "4:00"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(reinterpret_cast<const char*>(u8"基準ＣＤ時間=[   63:40][    3820]")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(reinterpret_cast<const char*>(u8"結果    =[    4:00]")), std::string::npos) << r.out;
}

}  // namespace velm
