/*
 * Writes a hand-made two-sided result as a text file and compares it byte for byte, then makes the
 * file impossible to create and checks that the failure is returned and shown.
 */
#include "distribution/result_export.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "storage/file_access.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class ResultExportTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetFileError(0);
  }
  test::TempWorkDir dir;
};

TEST_F(ResultExportTest, SidesInOrderWithRegistrationNumbers) {
  DistributionResult r;
  r.count = 3;
  for (int i = 0; i < 3; ++i) {
    ClearRecord(&r.records[i]);
    r.records[i].inUse = 1;
    std::snprintf(r.records[i].title, sizeof r.records[i].title, "曲%d"_sj, i);
    std::strcpy(r.records[i].artist, "ART");
    r.records[i].time = 60 * (i + 1);
    // The order runs against the slots, so a number taken from the wrong one shows: slot 0 holds 2
    // and is printed as 3. The side lists count records from 1.
    r.order[i] = static_cast<int16_t>(2 - i);
  }
  r.countA = 2;
  r.sideA[0] = 1;
  r.sideA[1] = 2;
  r.countB = 1;
  r.sideB[0] = 3;
  ASSERT_EQ(write_distribution_text("LIST.PDT", r), 0);
  std::string expected = "A面\r\n"_sj;
  // 曲0 is 3 bytes in Shift-JIS, so 37 blanks fill the title to 40 bytes.
  expected += " 1 曲0"_sj + std::string(37, ' ') + " ART" + std::string(37, ' ') + "     1:00  3\r\n";
  expected += " 2 曲1"_sj + std::string(37, ' ') + " ART" + std::string(37, ' ') + "     2:00  2\r\n";
  expected += "B面\r\n"_sj;
  expected += " 1 曲2"_sj + std::string(37, ' ') + " ART" + std::string(37, ' ') + "     3:00  1\r\n";
  EXPECT_EQ(dir.Read("LIST.PDT"), expected);
}

TEST_F(ResultExportTest, AFolderInTheWayIsAFileErrorOnTheScreen) {
  ASSERT_EQ(::mkdir("LIST.PDT", 0755), 0);
  DistributionResult r;
  // Queued before the call, so that the error message finds its key waiting.
  device.PushKey(key::RETURN);
  EXPECT_NE(write_distribution_text("LIST.PDT", r), 0);
  EXPECT_TRUE(Shown("LIST.PDT"));
}

}  // namespace
}  // namespace velm
