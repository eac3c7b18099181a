// Nothing a run holds is lost to another run or to an end it did not choose: one run per
// folder (the lock), a file changed on disk is not overwritten unasked, a read-only run
// saves nothing, and unsaved lists and settings are kept in recovery files and offered
// back.
#include "storage/unsaved_work.h"

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/run_lock.h"
#include "storage/save_guard.h"
#include "storage/system_control.h"
#include "tests/support/locking_child.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

namespace fs = std::filesystem;

class UnsavedWorkTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetFileError(0);
    ReleaseRunLocks();
    ResetUnsavedWorkForTesting();
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) fs::create_directory(d);
    system_control().SetWord(sysoff::BACKUP_FILES, 0);  // backups on
  }
  void TearDown() override {
    ReleaseRunLocks();
    StoreTest::TearDown();
  }
  static CdRecord Record(const char* barcode, int seconds = 270) {
    CdRecord r;
    ClearRecord(&r);
    std::strcpy(r.barcode, barcode);
    std::strcpy(r.title, "タイトル"_sj);
    r.time = seconds;
    r.inUse = 1;
    return r;
  }
  // A list with `count` records saved to its file and loaded from it, as a screen has it.
  void Open(int kind, int count) {
    for (int i = 0; i < count; ++i) {
      char barcode[16];
      std::snprintf(barcode, sizeof barcode, "BC%05d", i);
      ASSERT_EQ(PutListRecord(kind, i, Record(barcode)), 0);
    }
    ASSERT_EQ(SaveList(kind, nullptr), 0);
    int loaded = 0;
    ASSERT_EQ(LoadList(kind, nullptr, &loaded), 0);
  }
  CdRecord Slot(int kind, int index) {
    CdRecord r;
    EXPECT_EQ(GetListRecord(kind, index, &r), 0);
    return r;
  }
  test::TempWorkDir dir;
};

// ---- a file changed on disk ----

struct SaveCase {
  const char* name;
  const char* file;
  std::function<void()> load;
  std::function<int()> save;
};

TEST_F(UnsavedWorkTest, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
  const SaveCase cases[] = {
      {"list", "CD_SYS/CD_SHUF.VLM", [this] { Open(SHUF, 3); }, [] { return SaveListWithBackup(SHUF, 0); }},
      {"list without backup", "CD_SYS/CD_SHUF.VLM", [this] { Open(SHUF, 3); }, [] { return SaveList(SHUF, nullptr); }},
      {"settings", "DAXOMSYS.DAT", [] { ASSERT_EQ(SetSystemDefaults(), 0); ASSERT_EQ(LoadSystemControl(0), 0); },
       [] { return SaveSystemControlSafely(0); }},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetKnownFiles();
    c.load();
    const std::string theirs = dir.Read(c.file) + "x";  // another program's version
    dir.Write(c.file, theirs);
    fs::remove(fs::path(c.file).replace_extension(".BAK"));
    device.frames.clear();
    device.PushKey('n');
    EXPECT_EQ(c.save(), -1);
    EXPECT_TRUE(Shown("ﾌｧｲﾙが他で変更されています。上書きしますか？"_sj));
    EXPECT_EQ(dir.Read(c.file), theirs);
    EXPECT_FALSE(dir.Exists(fs::path(c.file).replace_extension(".BAK").string()));

    device.PushKey('y');
    EXPECT_EQ(c.save(), 0);
    EXPECT_NE(dir.Read(c.file), theirs);
    // Saved: the file is the run's own again, and the next save asks nothing.
    device.frames.clear();
    EXPECT_EQ(c.save(), 0);
    EXPECT_FALSE(Shown("ﾌｧｲﾙが他で変更されています。上書きしますか？"_sj));
  }
}

TEST_F(UnsavedWorkTest, AFileThisRunNeverReadIsSavedWithoutTheQuestion) {
  ASSERT_EQ(PutListRecord(SHUF, 0, Record("A")), 0);
  dir.Write("CD_SYS/CD_SHUF.VLM", "someone else's");
  EXPECT_EQ(SaveList(SHUF, nullptr), 0);
  EXPECT_FALSE(Shown("ﾌｧｲﾙが他で変更されています。上書きしますか？"_sj));
}

// ---- read-only ----

TEST_F(UnsavedWorkTest, AReadOnlyRunSavesNothing) {
  Open(SHUF, 2);
  ASSERT_EQ(SetSystemDefaults(), 0);
  const std::string list = dir.Read("CD_SYS/CD_SHUF.VLM"), settings = dir.Read("DAXOMSYS.DAT");
  SetReadOnlyRun("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj, "CD_SYS  PID 42  /dev/pts/9");
  ASSERT_EQ(PutListRecord(SHUF, 2, Record("NEW")), 0);
  const std::function<int()> saves[] = {[] { return SaveListWithBackup(SHUF, 0); },
                                        [] { return SaveList(SHUF, nullptr); },
                                        [] { return SaveSystemControlSafely(0); },
                                        [] { return CreateDataFile(ADD_); }};
  for (const auto& save : saves) {
    device.frames.clear();
    device.PushKey('\r');
    EXPECT_EQ(save(), -1);
    EXPECT_TRUE(Shown("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj));
    EXPECT_TRUE(Shown("CD_SYS  PID 42  /dev/pts/9"));
  }
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.VLM"), list);
  EXPECT_EQ(dir.Read("DAXOMSYS.DAT"), settings);
  EXPECT_FALSE(dir.Exists("CD_ADD/CD_ADD.VLM"));
  for (const char* folder : {".", "CD_SYS"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_TRUE(e.path().extension() != ".BAK" && e.path().string().find(".velm-") == std::string::npos) << e.path();
}

// ---- the lock ----

TEST_F(UnsavedWorkTest, ASecondRunMeetsTheLockAndLearnsWhoHoldsIt) {
  LockHolder holder;
  std::string reason;
  {
    test::LockingChild other("CD_SYS");
    EXPECT_EQ(LockFolder("CD_SYS", &holder, &reason), LockOutcome::HELD);
    EXPECT_EQ(holder.pid, other.pid);
    EXPECT_FALSE(holder.terminal.empty());
    LockHolder seen;
    EXPECT_TRUE(FolderLockHolder("CD_SYS", &seen));
    EXPECT_EQ(seen.pid, other.pid);
    // Another folder is free.
    EXPECT_EQ(LockFolder("CD_ADD", &holder, &reason), LockOutcome::LOCKED);
  }
  // The kernel drops the lock of a run that ended, however it ended.
  EXPECT_FALSE(FolderLockHolder("CD_SYS", &holder));
  EXPECT_EQ(LockFolder("CD_SYS", &holder, &reason), LockOutcome::LOCKED);
  // One folder under two names is locked once; the lock file is not handed to programs
  // this run starts.
  fs::create_directory_symlink("CD_SYS", "SAME");
  EXPECT_EQ(LockFolder("SAME", &holder, &reason), LockOutcome::LOCKED);
  ASSERT_EQ(run_lock_state().fds.size(), 2u);
  for (int fd : run_lock_state().fds) EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(dir.Read("CD_SYS/velm-run.lock").rfind(std::to_string(getpid()) + " ", 0), 0u);
}

TEST_F(UnsavedWorkTest, AFolderThatTakesNoLockFileSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to user nobody";
  struct passwd* pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  chmod("CD_SYS", 0755);  // root's, not nobody's
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(90);
    LockHolder h;
    std::string reason;
    if (LockFolder("CD_SYS", &h, &reason) != LockOutcome::CANNOT_LOCK) _exit(1);
    _exit(reason == "Permission denied" ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- recovery files ----

TEST_F(UnsavedWorkTest, UnsavedListsGoToRecoveryFilesAndTheirFilesStayAsTheyWere) {
  Open(SHUF, 3);
  Open(DATA, 5);
  Open(ADD_, 1);
  const std::string shuf = dir.Read("CD_SYS/CD_SHUF.VLM");
  EXPECT_FALSE(ListHasUnsavedChanges(SHUF));
  ASSERT_EQ(PutListRecord(SHUF, 3, Record("ADDED", 333)), 0);  // an edit not saved
  ASSERT_EQ(ClearListSlot(DATA, 0), 0);                          // and a record erased
  data_file_state().loaded[ADD_] = 0;                            // a list its screen discarded
  ASSERT_EQ(PutListRecord(ADD_, 1, Record("GONE")), 0);
  EXPECT_TRUE(ListHasUnsavedChanges(SHUF));
  EXPECT_TRUE(ListHasUnsavedChanges(DATA));
  EXPECT_FALSE(ListHasUnsavedChanges(ADD_));

  EXPECT_EQ(KeepUnsavedWork(), 2);
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.VLM"), shuf);
  ASSERT_TRUE(dir.Exists("CD_SYS/CD_SHUF.VLM.UNSAVED"));
  ASSERT_TRUE(dir.Exists("CD_SYS/CD_DATA.VLM.UNSAVED"));
  EXPECT_FALSE(dir.Exists("CD_ADD/CD_ADD.VLM.UNSAVED"));
  // In the file's own format: it loads as the list was.
  ClearListFrom(SHUF, 0);
  int loaded = 0;
  ASSERT_EQ(LoadList(SHUF, "CD_SYS\\CD_SHUF.VLM.UNSAVED", &loaded), 0);
  EXPECT_STREQ(Slot(SHUF, 3).barcode, "ADDED");
  EXPECT_EQ(Slot(SHUF, 3).time, 333);
  // The clean-up of a killed save's temporaries leaves it alone.
  RemoveStaleSaveFiles("CD_SYS");
  EXPECT_TRUE(dir.Exists("CD_SYS/CD_SHUF.VLM.UNSAVED"));
}

TEST_F(UnsavedWorkTest, SettingsEditedInAnOpenFormAreKept) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  ASSERT_EQ(LoadSystemControl(0), 0);
  const std::string before = dir.Read("DAXOMSYS.DAT");
  EXPECT_FALSE(SettingsHaveUnsavedChanges());
  {
    PendingSettingsEdits form([] { system_control().SetText(sysoff::SYSTEM_DATA_PATH, 64, "MYDATA"); });
    EXPECT_EQ(KeepUnsavedWork(), 1);
  }
  EXPECT_EQ(dir.Read("DAXOMSYS.DAT"), before);
  ASSERT_TRUE(dir.Exists("DAXOMSYS.DAT.UNSAVED"));
  const std::string kept = dir.Read("DAXOMSYS.DAT.UNSAVED");
  ASSERT_EQ(kept.size(), 2048u);
  EXPECT_EQ(std::string(kept.data() + sysoff::SYSTEM_DATA_PATH), "MYDATA");
}

TEST_F(UnsavedWorkTest, ARecoveryFileTakesTheFilesPlaceOnlyWhenRestored) {
  Open(SHUF, 2);
  ASSERT_EQ(PutListRecord(SHUF, 2, Record("KEPT")), 0);
  ASSERT_EQ(KeepUnsavedWork(), 1);
  const std::string file = dir.Read("CD_SYS/CD_SHUF.VLM"), kept = dir.Read("CD_SYS/CD_SHUF.VLM.UNSAVED");

  std::vector<RecoveryFile> found = FindRecoveryFiles(false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, SHUF);
  EXPECT_TRUE(FindRecoveryFiles(true).empty());

  ASSERT_EQ(RestoreRecoveryFile(found[0]), 0);
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.VLM"), kept);
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.BAK"), file);
  EXPECT_FALSE(dir.Exists("CD_SYS/CD_SHUF.VLM.UNSAVED"));

  // Thrown away: the file stays as it is.
  dir.Write("CD_SYS/CD_SHUF.VLM.UNSAVED", file);
  ASSERT_EQ(DiscardRecoveryFile(FindRecoveryFiles(false).at(0)), 0);
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.VLM"), kept);
  EXPECT_TRUE(FindRecoveryFiles(false).empty());

  // A damaged recovery file never replaces the file.
  dir.Write("CD_SYS/CD_SHUF.VLM.UNSAVED", "not a data file at all, but long enough for a header " + std::string(400, 'x'));
  device.PushKeys({'\r', '\r'});
  EXPECT_NE(RestoreRecoveryFile(FindRecoveryFiles(false).at(0)), 0);
  EXPECT_EQ(dir.Read("CD_SYS/CD_SHUF.VLM"), kept);
  EXPECT_TRUE(dir.Exists("CD_SYS/CD_SHUF.VLM.UNSAVED"));
}

}  // namespace
}  // namespace velm
