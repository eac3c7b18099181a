// The recording settings file: the defaults without it, the values written and read back,
// the lines of others kept, a damaged file taken as the defaults, and a read-only run that
// writes nothing.
#include "storage/recording_settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "storage/file_access.h"
#include "storage/run_lock.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

namespace fs = std::filesystem;

class RecordingSettingsTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ReleaseRunLocks();
    ForgetRecordingSettings();
    SetFileError(0);
  }
  void TearDown() override {
    ForgetRecordingSettings();
    ReleaseRunLocks();
    StoreTest::TearDown();
  }
  static RecordingSettings Values(int gap, int leader) {
    RecordingSettings s;
    s.gapSeconds = gap;
    s.leaderSeconds = leader;
    return s;
  }
  static ino_t Inode(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  test::TempWorkDir dir;
};

TEST_F(RecordingSettingsTest, WithoutTheFileTheSilenceIsNone) {
  const RecordingSettings& s = CurrentRecordingSettings();
  EXPECT_EQ(s.gapSeconds, 0);
  EXPECT_EQ(s.leaderSeconds, 0);
  EXPECT_FALSE(dir.Exists(RECORDING_SETTINGS_FILE));
  EXPECT_EQ(device.renders, 0);  // nothing is said
  EXPECT_GT(std::string(RECORDING_SETTINGS_FILE).size(), 12u);
}

TEST_F(RecordingSettingsTest, TheValuesAreWrittenAndReadBack) {
  ASSERT_EQ(SaveRecordingSettings(Values(2, 1)), 0);
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=2\nleader=1\n");
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 2);
  ForgetRecordingSettings();
  const RecordingSettings& s = CurrentRecordingSettings();
  EXPECT_EQ(s.gapSeconds, 2);
  EXPECT_EQ(s.leaderSeconds, 1);
  // Saved again: a new file takes the name, and no temporary file stays behind.
  const ino_t before = Inode(RECORDING_SETTINGS_FILE);
  ASSERT_EQ(SaveRecordingSettings(Values(30, 0)), 0);
  EXPECT_NE(Inode(RECORDING_SETTINGS_FILE), before);
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=30\nleader=0\n");
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".velm-"), std::string::npos) << e.path();
}

TEST_F(RecordingSettingsTest, LinesOfOthersAreKeptOnARewrite) {
  dir.Write(RECORDING_SETTINGS_FILE, "# my deck\r\nlevel=auto\r\n leader = 4 \r\n\r\nLEADER=9\r\n");
  const RecordingSettings& s = CurrentRecordingSettings();
  EXPECT_EQ(s.gapSeconds, 0);
  EXPECT_EQ(s.leaderSeconds, 4);  // the first of a key given twice
  RecordingSettings changed = s;
  changed.gapSeconds = 3;
  ASSERT_EQ(SaveRecordingSettings(changed), 0);
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "# my deck\nlevel=auto\nleader=4\n\ngap=3\n");
  EXPECT_EQ(ParseRecordingSettings("gap=007\n").gapSeconds, 7);
}

TEST_F(RecordingSettingsTest, ADamagedFileMeansTheDefaults) {
  const std::string damaged[] = {
      std::string("gap=5\0\x01\x02leader=3\n", 17),  // not text
      "gap=31\nleader=-1\n",                          // out of range
      "gap=two\nleader=1.5\n",                        // no whole numbers
      "gap\nleader\n=4\n",                            // no values
      std::string(70 * 1024, 'x') + "\ngap=4\n",      // far too large
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 20));
    ForgetRecordingSettings();
    dir.Write(RECORDING_SETTINGS_FILE, text);
    SetFileError(7);
    const RecordingSettings& s = CurrentRecordingSettings();
    EXPECT_EQ(s.gapSeconds, 0);
    EXPECT_EQ(s.leaderSeconds, 0);
    EXPECT_EQ(LastFileError(), 7);  // reading it leaves the file error as it was
  }
  EXPECT_EQ(device.renders, 0);
  // A folder in the file's place: the defaults too, and a save says why it cannot.
  fs::remove(RECORDING_SETTINGS_FILE);
  fs::create_directory(RECORDING_SETTINGS_FILE);
  ForgetRecordingSettings();
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 0);
  device.PushKeys({'\r', '\r', '\r'});
  EXPECT_NE(SaveRecordingSettings(Values(2, 2)), 0);
  device.script.clear();
  EXPECT_TRUE(Shown(RECORDING_SETTINGS_FILE));  // the error box names the file
  EXPECT_TRUE(fs::is_directory(RECORDING_SETTINGS_FILE));
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 0);
}

TEST_F(RecordingSettingsTest, AReadOnlyRunRefusesTheSave) {
  ASSERT_EQ(SaveRecordingSettings(Values(2, 1)), 0);
  SetReadOnlyRun("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj, ".  PID 42  /dev/pts/9");
  device.PushKey('\r');
  EXPECT_EQ(SaveRecordingSettings(Values(5, 5)), -1);
  EXPECT_TRUE(Shown("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj));
  EXPECT_TRUE(Shown(".  PID 42  /dev/pts/9"));
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=2\nleader=1\n");
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 2);
}

// The settings belong to the folder: another folder has its own (or none).
TEST_F(RecordingSettingsTest, AnotherFolderHasItsOwnSettings) {
  ASSERT_EQ(SaveRecordingSettings(Values(4, 6)), 0);
  EXPECT_EQ(CurrentRecordingSettings().leaderSeconds, 6);
  {
    test::TempWorkDir other;
    EXPECT_EQ(CurrentRecordingSettings().leaderSeconds, 0);
    other.Write(RECORDING_SETTINGS_FILE, "leader=9\n");
    EXPECT_EQ(ReloadRecordingSettings().leaderSeconds, 9);
  }
  EXPECT_EQ(CurrentRecordingSettings().leaderSeconds, 6);
}

}  // namespace
}  // namespace velm
