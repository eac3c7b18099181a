/*
 * Checks the file layer that takes DOS-style paths and reports failures as numbers. A failing call
 * returns its number, or a null pointer from the open functions, and also leaves the number and
 * the file name for LastFileError, FileErrorName and ShowFileError. Written files take their name
 * when they are complete, so the tests check both the new contents and what remains after a
 * failure. They run on real files in a temporary directory, with FullDisk standing in for a disk
 * that runs out of space.
 */
#include "storage/file_access.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/file_system_faults.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class FileAccessTest : public test::ScreenTest {
 protected:
  // The error number is kept between calls, so it is set back to 0 before each test.
  void SetUp() override {
    ScreenTest::SetUp();
    SetFileError(0);
  }
  test::TempWorkDir dir;
};

TEST_F(FileAccessTest, MessagesAndNumbers) {
  // Numbers outside the table, above or below, give one fixed text instead of reading past its
  // ends.
  EXPECT_STREQ(FileErrorText(50), "ファイルエラー番号エラー！"_sj);
  EXPECT_STREQ(FileErrorText(-1), "ファイルエラー番号エラー！"_sj);
  EXPECT_STREQ(FileErrorText(29), "ファイルが見つかりません！"_sj);
  EXPECT_EQ(SetFileError(31), 0);
  // SetFileError returns the number it replaces, so this call clears the 31 and hands it back.
  EXPECT_EQ(SetFileError(0), 31);
  EXPECT_EQ(CheckDriveNumber(0, false), 2);
  EXPECT_STREQ(FileErrorName(), "?:");
  EXPECT_EQ(CheckDrive("a:\\X", true), 0);  // every drive is a fixed disk

  NoteFileName("CD_SYS\\CD_DATA.VLM");
  SetFileError(29);
  device.PushKey('y');
  ShowFileError();
  const ScreenGrid& shown = LastWait();
  // The box spreads the file name and the message over two rows, so both rows are searched
  // together.
  std::string rows = test::GridText(shown, 11) + test::GridText(shown, 12);
  EXPECT_NE(rows.find("CD_SYS\\CD_DATA.VLM"), std::string::npos);
  EXPECT_NE(rows.find("ファイルが見つかりません！"_sj), std::string::npos);
}

TEST_F(FileAccessTest, MissingFilesGive29WithThePath) {
  int32_t size;
  uint16_t d, t;
  EXPECT_EQ(OpenReadBinary("NONE.VLM"), nullptr);
  EXPECT_EQ(LastFileError(), 29);
  EXPECT_STREQ(FileErrorName(), "NONE.VLM");
  EXPECT_EQ(OpenReadText("NONE.CSV"), nullptr);
  EXPECT_EQ(LastFileError(), 29);
  EXPECT_EQ(FileSize("NONE.VLM", &size), 29);
  EXPECT_EQ(DeleteFile("NONE.VLM"), 29);
  EXPECT_EQ(RenameFile("NONE.VLM", "B.VLM"), 29);
  EXPECT_EQ(GetFileTime("NONE.VLM", &d, &t), 29);
  EXPECT_EQ(MakeBackup("NONE.VLM"), 29);
  EXPECT_EQ(RestoreBackup("NONE.VLM"), 29);
  // The target comes first and the source second. A missing source must not leave an empty target
  // behind.
  EXPECT_EQ(CopyFile("B.VLM", "NONE.VLM"), 29);
  EXPECT_FALSE(dir.Exists("B.VLM"));
}

TEST_F(FileAccessTest, OpenFailuresForReadingAndWriting) {
  // A write-only kernel setting cannot be opened for reading, not even by root.
  const char* writeOnly = "/proc/sys/vm/compact_memory";
  // File modes do not stop root from reading, so a file with mode 0 serves for other users, or
  // where the kernel setting is absent.
  if (geteuid() != 0 || !std::filesystem::exists(writeOnly)) {
    dir.Write("SECRET.VLM", "x");
    chmod("SECRET.VLM", 0);
    writeOnly = "SECRET.VLM";
  }
  EXPECT_EQ(OpenReadBinary(writeOnly), nullptr);
  EXPECT_EQ(LastFileError(), 19);

  EXPECT_EQ(OpenWriteBinary("NO_DIR\\X.VLM"), nullptr);
  EXPECT_EQ(LastFileError(), 20);
  EXPECT_EQ(OpenWriteText("NO_DIR\\X.CSV"), nullptr);
  // The open functions report different numbers for the same missing directory: 20 for binary and
  // 22 for text.
  EXPECT_EQ(LastFileError(), 22);
  EXPECT_EQ(WriteWholeFile("NO_DIR\\X.VLM", "abc", 3), 20);
}

TEST_F(FileAccessTest, NamesAreFoundWithoutRegardToCase) {
  std::filesystem::create_directory("cd_sys");
  dir.Write("cd_sys/cd_data.vlm", "old data");
  // The drive letter is dropped, backslashes separate directories, and each part is matched
  // without regard to case.
  std::FILE* f = OpenReadBinary("C:CD_SYS\\CD_DATA.VLM");
  ASSERT_NE(f, nullptr);
  char buffer[8];
  EXPECT_EQ(ReadBlock(buffer, 8, f, "C:CD_SYS\\CD_DATA.VLM"), 0);
  EXPECT_EQ(std::memcmp(buffer, "old data", 8), 0);
  EXPECT_EQ(ReadBlock(buffer, 1, f, "x"), 26);  // nothing more to read
  EXPECT_EQ(CloseFile(f, "x"), 0);
  // Writing the upper-case name replaces the existing file instead of making a second one.
  EXPECT_EQ(WriteWholeFile("CD_SYS/CD_DATA.VLM", "new", 3), 0);
  EXPECT_EQ(dir.Read("cd_sys/cd_data.vlm"), "new");
  EXPECT_FALSE(dir.Exists("CD_SYS"));
  EXPECT_TRUE(FileExists("cd_SYS\\Cd_Data.Vlm"));
  // A backslash that is the trail byte of a double-byte character stays part of the name.
  EXPECT_EQ(HostPath("表.VLM"_sj), std::string("表.VLM"_sj));
}

TEST_F(FileAccessTest, BlocksAndWholeFiles) {
  std::FILE* f = OpenWriteBinary("A.VLM");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(dir.Exists("A.VLM"));  // takes its name when complete
  EXPECT_EQ(WriteBlock("x", 0, f, "A.VLM"), 0);
  EXPECT_EQ(WriteBlock("hello", 5, f, "A.VLM"), 0);
  EXPECT_EQ(WriteTextLine("line", 4, f, "A.VLM"), 0);
  EXPECT_EQ(CloseFile(f, "A.VLM"), 0);
  EXPECT_EQ(dir.Read("A.VLM"), "helloline\n");
  char buffer[5];
  // Takes the length and then the offset: 4 bytes from position 5 of "helloline" and its line
  // feed.
  EXPECT_EQ(ReadAt("A.VLM", buffer, 4, 5), 0);
  EXPECT_EQ(std::string(buffer, 4), "line");
  // Only 2 of the 10 bytes lie behind position 8, so a request for 5 fails with 26 and is not cut
  // short.
  EXPECT_EQ(ReadAt("A.VLM", buffer, 5, 8), 26);
  // Asking for fewer bytes than the file holds is no error.
  EXPECT_EQ(ReadWholeFile("A.VLM", buffer, 5), 0);
  int32_t size;
  EXPECT_EQ(FileSize("a.vlm", &size), 0);
  EXPECT_EQ(size, 10);
}

TEST_F(FileAccessTest, FailedWritesLeaveTheOldFileOrNone) {
  test::FullDisk disk;
  // Two of the six bytes go through before the disk is full, so an unfinished file exists at that
  // moment and has to be removed.
  disk.FailWritesAfter(2);
  EXPECT_EQ(WriteWholeFile("NEW.VLM", "abcdef", 6), 31);
  EXPECT_FALSE(dir.Exists("NEW.VLM"));
  dir.Write("OLD.VLM", "old contents");
  disk.FailWritesAfter(2);
  EXPECT_EQ(WriteWholeFile("OLD.VLM", "abcdef", 6), 31);
  EXPECT_EQ(dir.Read("OLD.VLM"), "old contents");
  // No temporary files are left behind either.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(FileAccessTest, DirectoriesAndPaths) {
  dir.Write("PLAIN.TXT", "x");
  EXPECT_TRUE(DirectoryExists("A:\\"));
  // DirectoryExists is content with a plain file of that name; IsDirectory is the strict test.
  EXPECT_TRUE(DirectoryExists("PLAIN.TXT"));
  EXPECT_FALSE(IsDirectory("PLAIN.TXT"));
  EXPECT_FALSE(DirectoryExists("MISSING"));

  // The limit is fewer than 80 characters, so 80 is the shortest length refused.
  std::string eighty(80, 'D');
  EXPECT_EQ(MakeDirectoryPath(eighty.c_str()), 32);
  EXPECT_STREQ(FileErrorName(), "文字列が多すぎるぞー！！(80未満)"_sj);
  EXPECT_EQ(MakeDirectoryPath(""), 32);
  EXPECT_EQ(MakeDirectoryPath("ENDS\\"), 32);
  ASSERT_EQ(MakeDirectory("ONE"), 0);
  EXPECT_EQ(MakeDirectoryPath("ONE"), 32);  // exists already
  EXPECT_EQ(MakeDirectoryPath("ONE\\TWO\\THREE"), 0);  // creates the second, then the third
  EXPECT_TRUE(IsDirectory("ONE\\TWO\\THREE"));
  EXPECT_TRUE(std::filesystem::is_directory("ONE/TWO"));
  EXPECT_EQ(MakeDirectory("ONE"), 32);

  // The name is padded to 8 and the extension to 3, so the result has 12 characters. Without an
  // extension the dot becomes a blank too.
  EXPECT_EQ(ShortNameOf("CD_SYS\\CD_DATA.VLM"), "CD_DATA .VLM");
  EXPECT_EQ(ShortNameOf("A:README"), "README      ");
  EXPECT_EQ(BackupName("C:\\CD_SYS\\CD_DATA.VLM"), "C:\\CD_SYS\\CD_DATA.BAK");
  EXPECT_EQ(BackupName("DAXOMSYS"), "DAXOMSYS.BAK");
}

TEST_F(FileAccessTest, FindFilesByPattern) {
  std::filesystem::create_directory("cd_add");
  dir.Write("cd_add/b.vlm", "1");
  dir.Write("cd_add/A.VLM", "1");
  dir.Write("cd_add/C.CSV", "1");
  // A directory that fits the pattern is passed over: the search below ends after the two files.
  std::filesystem::create_directory("cd_add/SUB.VLM");
  std::string name;
  ASSERT_EQ(FindFirstFile("CD_ADD\\*.VLM", &name), 0);
  EXPECT_EQ(name, "A.VLM");
  ASSERT_EQ(FindNextFile(&name), 0);
  EXPECT_EQ(name, "b.vlm");
  EXPECT_EQ(FindNextFile(&name), -1);
  EXPECT_EQ(FindFirstFile("CD_ADD\\*.TXT", &name), -1);
}

TEST_F(FileAccessTest, CopyBackupAndRestore) {
  std::string data(20000, 'q');
  data[12345] = 'Z';
  dir.Write("DATA.VLM", data);
  // Packed as DOS does it: years since 1980, month and day in one word; hours, minutes and seconds
  // in the other. Seconds count in twos, so 4 means 8 seconds.
  uint16_t date = (1997 - 1980) << 9 | 2 << 5 | 24, time = 10 << 11 | 30 << 5 | 4;
  ASSERT_EQ(SetFileTime("DATA.VLM", date, time), 0);

  // Both names find the same file, and copying it onto itself is refused before anything is
  // written.
  EXPECT_EQ(CopyFile("data.vlm", "DATA.VLM"), 48);
  EXPECT_STREQ(FileErrorName(), "DATA.VLM");
  EXPECT_EQ(CopyFile("COPY.VLM", "DATA.VLM"), 0);
  EXPECT_EQ(dir.Read("COPY.VLM"), data);
  uint16_t d2, t2;
  ASSERT_EQ(GetFileTime("COPY.VLM", &d2, &t2), 0);
  EXPECT_EQ(d2, date);
  EXPECT_EQ(t2, time);

  EXPECT_EQ(CheckSpaceFor("HUGE.VLM", int64_t{1} << 60), 31);
  test::FullDisk disk;
  // Fewer than half of the 20000 bytes fit; the part already copied must not stay under the
  // target's name.
  disk.FailWritesAfter(9000);
  EXPECT_EQ(CopyFile("PART.VLM", "DATA.VLM"), 31);
  EXPECT_FALSE(dir.Exists("PART.VLM"));

  ASSERT_EQ(MakeBackup("DATA.VLM"), 0);
  EXPECT_EQ(dir.Read("DATA.BAK"), data);
  ASSERT_EQ(WriteWholeFile("DATA.VLM", "ruined", 6), 0);  // a save replaces the file
  EXPECT_EQ(dir.Read("DATA.BAK"), data);
  ASSERT_EQ(MakeBackup("COPY.VLM"), 0);
  ASSERT_EQ(RestoreBackup("DATA.VLM"), 0);
  EXPECT_EQ(dir.Read("DATA.VLM"), data);
  // Restoring uses up the backup, which is why a second restore finds nothing and gives 29.
  EXPECT_FALSE(dir.Exists("DATA.BAK"));
  EXPECT_EQ(RestoreBackup("DATA.VLM"), 29);

  ASSERT_EQ(RenameFile("COPY.VLM", "MOVED.VLM"), 0);
  EXPECT_TRUE(dir.Exists("MOVED.VLM"));
  EXPECT_EQ(DeleteFile("moved.vlm"), 0);
  EXPECT_FALSE(dir.Exists("MOVED.VLM"));
}

TEST_F(FileAccessTest, WorkArea) {
  EXPECT_NE(WorkArea(10240), nullptr);
  device.PushKey(' ');
  // 10240 bytes is the largest request served; one more gives a null pointer after a message,
  // which the queued blank closes.
  EXPECT_EQ(WorkArea(10241), nullptr);
  EXPECT_NE(test::GridText(LastWait(), 22).find("ワークメモリ取得サイズがでかすぎるぞー！！(max=10K)"_sj),
            std::string::npos);
}

// A save replaces a file as opening it for writing would, and never what it may not.
TEST_F(FileAccessTest, SavesKeepModesFollowLinksAndRefuseReadOnlyFilesAndDirectories) {
  namespace fs = std::filesystem;
  const char kNew[] = "NEW";
  dir.Write("PRIVATE.DAT", "old");
  // A save puts a new file in place of the old one, so the old mode has to be carried over;
  // otherwise a private file could become readable by others.
  ASSERT_EQ(chmod("PRIVATE.DAT", 0600), 0);
  ASSERT_EQ(WriteWholeFile("PRIVATE.DAT", kNew, 3), 0);
  EXPECT_EQ(dir.Read("PRIVATE.DAT"), "NEW");
  struct stat st;
  ASSERT_EQ(stat("PRIVATE.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  dir.Write("LOCKED.DAT", "old");
  // Replacing a file by renaming does not ask for write permission on the file itself, so the save
  // has to look at the mode and refuse.
  ASSERT_EQ(chmod("LOCKED.DAT", 0444), 0);
  EXPECT_EQ(WriteWholeFile("LOCKED.DAT", kNew, 3), 20);
  EXPECT_EQ(dir.Read("LOCKED.DAT"), "old");

  fs::create_directory("REAL");
  dir.Write("REAL/TARGET.DAT", "old");
  fs::create_symlink("REAL/TARGET.DAT", "LINK.DAT");
  // The contents go to the file behind the link; replacing the link itself would leave the target
  // with the old data.
  ASSERT_EQ(WriteWholeFile("LINK.DAT", kNew, 3), 0);
  EXPECT_TRUE(fs::is_symlink("LINK.DAT"));
  EXPECT_EQ(dir.Read("REAL/TARGET.DAT"), "NEW");

  fs::create_directory("ADIR.DAT");
  EXPECT_EQ(WriteWholeFile("ADIR.DAT", kNew, 3), 20);
  EXPECT_TRUE(fs::is_directory("ADIR.DAT"));
}

TEST_F(FileAccessTest, TemporaryFilesOfKilledSavesAreRemoved) {
  namespace fs = std::filesystem;
  // A process number that runs no process: fork a child and wait for it.
  pid_t dead = fork();
  // The child leaves through _exit so that it runs none of the test program's own cleanup.
  if (dead == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process number and would count as
  // present.
  waitpid(dead, nullptr, 0);
  // A temporary name is made of a dot, the file's own name, .velm-, the number of the saving
  // process and a random-looking ending. That number tells a leftover from a save still under way.
  const std::string mine = ".CD_DATA.VLM.velm-" + std::to_string(dead) + "-abcdef";
  const std::string other = ".CD_NEW.VLM.velm-" + std::to_string(dead) + "-ghijkl";
  const std::string alive = ".CD_DATA.VLM.velm-1-mnopqr";  // process 1 always runs
  const std::string unlike = ".CD_DATA.VLM.velm-x-abcdef";
  for (const std::string& name : {mine, other, alive, unlike}) dir.Write(name, "partial");
  ASSERT_EQ(WriteWholeFile("CD_DATA.VLM", "NEW", 3), 0);
  EXPECT_FALSE(dir.Exists(mine));
  EXPECT_TRUE(dir.Exists(other));  // the save of another file leaves it
  EXPECT_TRUE(dir.Exists(alive));
  EXPECT_TRUE(dir.Exists(unlike));
  // Sweeps the directory for leftovers of any file. A name with a running process, or with no
  // number in that place, is still left alone.
  RemoveStaleSaveFiles(".");
  EXPECT_FALSE(dir.Exists(other));
  EXPECT_TRUE(dir.Exists(alive));
  EXPECT_TRUE(dir.Exists(unlike));
  EXPECT_EQ(dir.Read("CD_DATA.VLM"), "NEW");
}

}  // namespace
}  // namespace velm
