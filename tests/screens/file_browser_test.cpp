/*
 * Exercises the list of saved data files: building it from a directory, sorting it, choosing from
 * it with keys, and saving and loading through it. Files are real ones that SaveList writes into a
 * temporary working directory. BuildFileList fills one shared list, which SortFileList reorders in
 * place and GetFileListEntry and ChooseDataFile then read, so a build has to come before the
 * others. Keys are queued on the device before a screen is called, because the call takes them in
 * order while it runs.
 */
#include "screens/file_browser.h"

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "screens/file_names.h"
#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "tests/database/database_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class FileBrowserTest : public test::DatabaseTest {
 protected:
  // The member dir is constructed before SetUp runs, so the relative name CD_SYS is created inside
  // the temporary directory. The saves below need that directory to exist.
  void SetUp() override {
    DatabaseTest::SetUp();
    std::filesystem::create_directory("CD_SYS");
    SetFileError(0);
  }
  test::TempWorkDir dir;
};

TEST_F(FileBrowserTest, OnlyDataFilesOfTheKindAreListed) {
  Put(DATA, 0, Record("1"));
  ASSERT_EQ(SaveList(DATA, nullptr), 0);             // CD_SYS\CD_DATA.VLM, no comment
  ASSERT_EQ(SaveList(BAGR, "CD_SYS\\OTHER.VLM"), 0);  // another kind
  // 1000 bytes is well above the 383 kept for SHORT.VLM, so it is not its length that leaves this
  // file out.
  dir.Write("CD_SYS/TEXT.TXT", std::string(1000, 'x'));
  // The start of a valid file of the right kind, cut to 383 bytes: its name and first bytes match,
  // and what it lacks is length.
  std::string shortFile = dir.Read("CD_SYS/CD_DATA.VLM").substr(0, 383);
  dir.Write("CD_SYS/SHORT.VLM", shortFile);
  int count = -1;
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  EXPECT_EQ(count, 1);
  FileListEntry e;
  ASSERT_EQ(GetFileListEntry(0, &e), 0);
  // The name is padded to eight columns before the extension: seven letters, one space, then .VLM.
  EXPECT_STREQ(e.displayName, "CD_DATA .VLM");
  EXPECT_STREQ(reinterpret_cast<const char*>(e.info), SYSTEM_FILE_COMMENT);
}

TEST_F(FileBrowserTest, AtMostOneHundredFilesAreListed) {
  Put(DATA, 0, Record("1"));
  // Six more files than the list holds, so that the limit is really reached.
  for (int i = 0; i < 106; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "CD_SYS\\F%03d.VLM", i);
    ASSERT_EQ(SaveList(DATA, name), 0);
  }
  int count = 0;
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  EXPECT_EQ(count, 100);
  FileListEntry e;
  SortFileList(SORT_BY_NAME, false);
  ASSERT_EQ(GetFileListEntry(0, &e), 0);
  EXPECT_STREQ(e.displayName, "F000    .VLM");
  SortFileList(SORT_BY_NAME, true);
  ASSERT_EQ(GetFileListEntry(0, &e), 0);
  // With the order reversed the first entry is F099, so F100 to F105 are the ones dropped: the
  // hundred kept are the lowest names, whatever order the directory gives them in.
  EXPECT_STREQ(e.displayName, "F099    .VLM");
  // One past the last entry still returns 0. The valid flag, not the return code, tells a caller
  // that the slot is empty.
  ASSERT_EQ(GetFileListEntry(100, &e), 0);
  EXPECT_FALSE(e.valid);
}

TEST_F(FileBrowserTest, SortByStampPutsTheNewestSaveFirst) {
  Put(DATA, 0, Record("1"));
  // The stamps lie 50000 seconds apart and the files are saved in the order old, newest, middle.
  // Neither the order of saving nor the names, sorted either way, would give the order expected
  // below, so the stamp taken from this clock must decide it.
  SetClockForTesting([] { return time_t{900000000}; });
  ASSERT_EQ(SaveList(DATA, "CD_SYS\\OLD.VLM"), 0);
  SetClockForTesting([] { return time_t{900100000}; });
  ASSERT_EQ(SaveList(DATA, "CD_SYS\\NEWEST.VLM"), 0);
  SetClockForTesting([] { return time_t{900050000}; });
  ASSERT_EQ(SaveList(DATA, "CD_SYS\\MIDDLE.VLM"), 0);
  // Ends the fixed time, which would otherwise stay set for the tests that follow.
  SetClockForTesting(nullptr);
  int count = 0;
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  ASSERT_EQ(count, 3);
  SortFileList(SORT_BY_STAMP, true);
  const char* expected[] = {"NEWEST  .VLM", "MIDDLE  .VLM", "OLD     .VLM"};
  for (int i = 0; i < 3; ++i) {
    FileListEntry e;
    ASSERT_EQ(GetFileListEntry(i, &e), 0);
    EXPECT_STREQ(e.displayName, expected[i]) << i;
  }
}

TEST_F(FileBrowserTest, SaveUnderANameWithAMemoThenLoadItBack) {
  Put(NEW_, 0, Record("SAVED"));
  int key = 0;
  // WRITE, type a name (f･9), Enter on the offered CD_SYS\NEW_0001.VLM, the memo.
  device.PushKeys({'2', KeyCode(FKey(9)), key::RETURN});
  device.PushText("MEMO");
  device.PushKey(key::RETURN);
  EXPECT_EQ(LoadOrSaveByName(NEW_, true, 0, &key), 0);
  EXPECT_EQ(key, 13);
  EXPECT_TRUE(Shown("ﾌｧｲﾙﾒﾓ"_sj));
  std::string bytes = dir.Read("CD_SYS/NEW_0001.VLM");
  // Stops the test here if the file is too short, since the next check reads from byte 128 through
  // a raw pointer.
  ASSERT_GT(bytes.size(), 384u);
  EXPECT_STREQ(bytes.data() + 128, "MEMO");

  // Emptied so that the barcode SAVED found after the load can have come from nowhere but the
  // file.
  ClearListFrom(NEW_, 0);
  // READ: the list shows the file with its memo; Enter selects it, Enter takes the name.
  device.PushKeys({'1', key::RETURN, key::RETURN});
  EXPECT_EQ(LoadOrSaveByName(NEW_, true, 0, &key), 0);
  EXPECT_TRUE(Shown("CDﾃﾞｰﾀﾌｧｲﾙ選択"_sj));
  EXPECT_TRUE(Shown("NEW_0001.VLM ][MEMO"));
  EXPECT_STREQ(Get(NEW_, 0).barcode, "SAVED");

  device.PushKeys({'1', key::ESC});  // cancelled in the list
  EXPECT_EQ(LoadOrSaveByName(NEW_, true, 0, &key), -1);
  EXPECT_EQ(key, 27);
}

TEST_F(FileBrowserTest, ContentViewShowsTheFirstRecords) {
  CdRecord r = Record("1");
  std::strcpy(r.title, "曲名"_sj);
  r.trackCount = 3;
  r.trackPosition = 2;
  Put(DATA, 0, r);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  int count = 0;
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  int index = -1;
  // Starts as -1, like the index, so that an answer the call never stored would not pass for
  // CHOSEN.
  FileChoice answer = static_cast<FileChoice>(-1);
  // Space opens the content view, and the single Return after it is enough to choose the file
  // shown there.
  device.PushKeys({' ', key::RETURN});
  ASSERT_EQ(ChooseDataFile(DATA, "CD_SYS", 0, 3, &index, &answer), 0);
  EXPECT_EQ(answer, FileChoice::CHOSEN);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(Shown("  1 [曲名"_sj));
  // Track position 2 and track count 3, each right-aligned in two columns.
  EXPECT_TRUE(Shown("[ 2/ 3]"));
}

// A file that cannot be read when it is to be shown: the error box, then the list again,
// where f･9 is a key of the list (the view ignores it).
TEST_F(FileBrowserTest, AReadFailureEndsTheContentView) {
  // Two ways to fail once the list is built: the file is gone, or it still has all that precedes
  // the records but just 10 bytes of them.
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"removed", [] { std::filesystem::remove("CD_SYS/CD_DATA.VLM"); }},
      {"records cut off", [] { std::filesystem::resize_file("CD_SYS/CD_DATA.VLM", DATA_FILE_RECORDS_OFFSET + 10); }},
  };
  for (const auto& [name, fail] : failures) {
    SCOPED_TRACE(name);
    Put(DATA, 0, Record("1"));
    ASSERT_EQ(SaveList(DATA, nullptr), 0);
    int count = 0;
    ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
    // Must come after BuildFileList: the entry is then already listed and the failure appears when
    // the view reads the file.
    fail();
    int index = -1;
    FileChoice answer = static_cast<FileChoice>(-1);
    // Space tries to open the view, Return closes the error box, and f･9 reaches the list, which
    // answers TYPE_NAME.
    device.PushKeys({' ', key::RETURN, KeyCode(FKey(9))});
    ASSERT_EQ(ChooseDataFile(DATA, "CD_SYS", 0, 3, &index, &answer), 0);
    EXPECT_EQ(answer, FileChoice::TYPE_NAME);
    // An empty script shows that no key was left over, so the box took exactly one.
    EXPECT_TRUE(device.script.empty());
  }
}

TEST_F(FileBrowserTest, ShiftDelRemovesFromTheListOnlyAndTheAnswerKeys) {
  Put(DATA, 0, Record("1"));
  ASSERT_EQ(SaveList(DATA, "CD_SYS\\ONE.VLM"), 0);
  ASSERT_EQ(SaveList(DATA, "CD_SYS\\TWO.VLM"), 0);
  int count = 0;
  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  ASSERT_EQ(count, 2);
  SortFileList(SORT_BY_NAME, false);
  int index = -1;
  FileChoice answer = static_cast<FileChoice>(-1);
  // SHIFT+DEL on ONE leaves TWO as the only entry; Enter on the emptied second slot does
  // nothing; ESC cancels.
  device.PushKey(key::DEL, shift::SHIFT);
  device.PushKeys({key::DOWN, key::RETURN, key::ESC});
  ASSERT_EQ(ChooseDataFile(DATA, "CD_SYS", 0, 3, &index, &answer), 0);
  EXPECT_EQ(answer, FileChoice::CANCELLED);
  EXPECT_EQ(file_list_count(), 1);
  FileListEntry e;
  ASSERT_EQ(GetFileListEntry(0, &e), 0);
  EXPECT_STREQ(e.displayName, "TWO     .VLM");
  // The key took the entry out of the list but left the file on disk, which is why the rebuild
  // below counts two again.
  EXPECT_TRUE(std::filesystem::exists("CD_SYS/ONE.VLM"));

  ASSERT_EQ(BuildFileList("CD_SYS", DATA, &count), 0);
  EXPECT_EQ(count, 2);
  device.PushKey(KeyCode(FKey(9)));
  ASSERT_EQ(ChooseDataFile(DATA, "CD_SYS", 0, 3, &index, &answer), 0);
  EXPECT_EQ(answer, FileChoice::TYPE_NAME);
}

TEST_F(FileBrowserTest, TypingADirectoryNameListsThatDirectory) {
  std::filesystem::create_directory("CD_SYS/SUB");
  std::string path = "CD_SYS\\NEW.VLM";
  device.PushKey(KeyCode(FKey(9)));  // type a name
  // The offered path has 14 characters, so 20 deletions empty the field with some to spare; any
  // rest would be mixed into the directory name typed next.
  for (int i = 0; i < 20; ++i) device.PushKey(key::DEL);
  device.PushText("CD_SYS\\SUB");
  // Return on a directory name opens the list of that directory instead of taking the name. ESC
  // then leaves the list, and is also what the call returns.
  device.PushKeys({key::RETURN, key::ESC});
  EXPECT_EQ(choose_file_name(path, DATA, FILE_READ), key::ESC);
  EXPECT_TRUE(Shown("PATH = [ CD_SYS\\SUB "));
}

}  // namespace
}  // namespace velm
