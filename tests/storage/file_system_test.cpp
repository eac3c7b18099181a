// The storage calls go through one file system, which a test replaces to make a single
// call fail where the machine's own would not.
#include "storage/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "storage/file_access.h"
#include "storage/run_lock.h"
#include "tests/support/file_system_faults.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"

namespace velm {
namespace {

class FileSystemTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The file error and the run locks outlive a single test in this process, so both are put back
    // before the body runs.
    SetFileError(0);
    ReleaseRunLocks();
  }
  void TearDown() override {
    ReleaseRunLocks();
    ScreenTest::TearDown();
  }
  // Entries of the work folder, temporary files among them.
  static int Entries() {
    int n = 0;
    // The iterator skips . and .. but no other dot names, so one data file counts as 1 and a
    // temporary file left beside it makes 2.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(".")) ++n;
    return n;
  }
  // Built before SetUp and destroyed after TearDown, so the locks are released while the work
  // folder still exists.
  test::TempWorkDir dir;
};

// The machine's own calls, but for those a test refuses, each with its errno (0: not
// refused). In use while it lives.
class Refusing : public PosixFileSystem {
 public:
  // Read at each call, so a test may set them after construction, when the object is already in
  // use.
  int renameError = 0, linkError = 0, temporaryError = 0, lockError = 0;
  int Rename(const char* from, const char* to) override {
    return renameError ? Refused(renameError) : PosixFileSystem::Rename(from, to);
  }
  int Link(const char* from, const char* to) override {
    return linkError ? Refused(linkError) : PosixFileSystem::Link(from, to);
  }
  int MakeTemporary(char* pattern) override {
    return temporaryError ? Refused(temporaryError) : PosixFileSystem::MakeTemporary(pattern);
  }
  int Lock(int fd, int command, struct flock* lock) override {
    return lockError ? Refused(lockError) : PosixFileSystem::Lock(fd, command, lock);
  }

 private:
  // Fails the way a system call does, with errno set and -1 returned, so callers take their
  // ordinary error path.
  static int Refused(int error) {
    errno = error;
    return -1;
  }
  // Declared last: it puts the object in use once the error fields hold their zeros, and is
  // destroyed before they are.
  test::FileSystemInUse inUse_{this};
};

TEST_F(FileSystemTest, TheMachinesOwnUnlessATestSetsAnother) {
  FileSystem& own = TheFileSystem();
  EXPECT_NE(dynamic_cast<PosixFileSystem*>(&own), nullptr);
  {
    Refusing outer;
    EXPECT_EQ(&TheFileSystem(), &outer);
    {
      Refusing inner;
      EXPECT_EQ(&TheFileSystem(), &inner);
    }
    // The end of the inner scope must bring back the outer replacement, not the machine's own file
    // system.
    EXPECT_EQ(&TheFileSystem(), &outer);
  }
  EXPECT_EQ(&TheFileSystem(), &own);
  EXPECT_EQ(SetFileSystemForTesting(nullptr), nullptr);
}

TEST_F(FileSystemTest, AFileThatCannotTakeItsNameLeavesTheOldOneAndNoTemporary) {
  dir.Write("DATA.VLM", "old");
  {
    Refusing failing;
    failing.renameError = EXDEV;
    EXPECT_EQ(WriteWholeFile("DATA.VLM", "new", 3), file_error::CLOSE_FAILED);
    EXPECT_STREQ(FileErrorReason(), "Invalid cross-device link");
  }
  EXPECT_EQ(dir.Read("DATA.VLM"), "old");
  // The one entry is DATA.VLM itself; a temporary file left by the refused rename would make it 2.
  EXPECT_EQ(Entries(), 1);
}

TEST_F(FileSystemTest, ATemporaryFileRefusedForTheQuotaIsAFullDisk) {
  Refusing failing;
  // EDQUOT is not ENOSPC, yet both mean no room: the code is the one for a full disk while the
  // reason keeps the quota's own text.
  failing.temporaryError = EDQUOT;
  EXPECT_EQ(OpenWriteBinary("DATA.VLM"), nullptr);
  EXPECT_EQ(LastFileError(), file_error::DISK_FULL);
  EXPECT_STREQ(FileErrorReason(), "Disk quota exceeded");
  EXPECT_FALSE(dir.Exists("DATA.VLM"));
}

TEST_F(FileSystemTest, WhereLinksAreRefusedTheBackupIsACopy) {
  dir.Write("DATA.VLM", "old contents");
  {
    Refusing failing;
    failing.linkError = EPERM;
    ASSERT_EQ(MakeBackup("DATA.VLM"), 0);
  }
  EXPECT_EQ(dir.Read("DATA.BAK"), "old contents");
  struct stat file, backup;
  ASSERT_EQ(stat("DATA.VLM", &file), 0);
  ASSERT_EQ(stat("DATA.BAK", &backup), 0);
  // A hard link would share the inode, so two different numbers in one folder prove a separate
  // file.
  EXPECT_NE(file.st_ino, backup.st_ino);
  EXPECT_EQ(Entries(), 2);
}

TEST_F(FileSystemTest, ALockTheSystemRefusesRunsReadOnlyWithItsReason) {
  std::filesystem::create_directory("CD_SYS");
  Refusing failing;
  // ENOLCK is not the answer for a lock held by another process (EACCES or EAGAIN), so the outcome
  // is CANNOT_LOCK and the reason comes from errno.
  failing.lockError = ENOLCK;
  LockHolder holder;
  std::string reason;
  EXPECT_EQ(LockFolder("CD_SYS", &holder, &reason), LockOutcome::CANNOT_LOCK);
  EXPECT_EQ(reason, "No locks available");
}

}  // namespace
}  // namespace velm
