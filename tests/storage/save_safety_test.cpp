// Saves through a backup never harm what is already there: a refused or failed save leaves
// the file (link, inode, owner, mode, content) and the old .BAK as they were.

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/save_guard.h"
#include "storage/system_control.h"
#include "core/time_values.h"
#include "tests/support/file_system_faults.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

namespace fs = std::filesystem;

struct FileFacts {
  bool isLink = false;
  std::string linkTarget;
  ino_t inode = 0;
  uid_t owner = 0;
  mode_t mode = 0;
  std::string bytes;
  bool operator==(const FileFacts&) const = default;
};

class SaveSafetyTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetFileError(0);
    fs::create_directory("CD_SYS");
    fs::create_directory("CD_ADD");
    fs::create_directory("CD_TXT");
  }
  void TearDown() override {
    for (const auto& p : cleanup) fs::remove_all(p);
    StoreTest::TearDown();
  }
  static FileFacts Facts(const std::string& path) {
    FileFacts f;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      f.isLink = true;
      f.linkTarget = fs::read_symlink(path).string();
    }
    if (stat(path.c_str(), &st) != 0) return f;
    f.inode = st.st_ino;
    f.owner = st.st_uid;
    f.mode = st.st_mode & 07777;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) f.bytes.append(buffer, n);
      std::fclose(in);
    }
    return f;
  }
  // Names in the folder that are temporary files of a save.
  static int Temporaries(const std::string& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().find(".velm-") != std::string::npos) ++n;
    return n;
  }
  // A folder on another file system than the working folder, where there is one.
  std::string OtherFileSystem() {
    struct stat here, shm;
    if (stat(".", &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) return "";
    char name[] = "/dev/shm/velm-other-XXXXXX";
    if (!mkdtemp(name)) return "";
    cleanup.push_back(name);
    return name;
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      CdRecord r;
      ClearRecord(&r);
      std::snprintf(r.barcode, sizeof r.barcode, "BC%05d", i);
      r.time = 200 + i;
      r.inUse = 1;
      ASSERT_EQ(PutListRecord(DATA, i, r), 0);
    }
  }
  test::TempWorkDir dir;
  std::vector<std::string> cleanup;
};

// The settings file and the database, each saved through a symbolic link to a read-only
// file (on this file system and on another one): error 20, and nothing changed.
TEST_F(SaveSafetyTest, ARefusedSaveThroughALinkLeavesLinkTargetAndBackup) {
  const std::string other = OtherFileSystem();
  struct Case {
    const char* file;
    const char* backup;
    std::function<int()> save;
  };
  const Case cases[] = {
      {"DAXOMSYS.DAT", "DAXOMSYS.BAK", [] { return SaveSystemControlSafely(0); }},
      {"CD_SYS/CD_DATA.VLM", "CD_SYS/CD_DATA.BAK", [] { return SaveListWithBackup(DATA, 0); }},
  };
  for (const std::string& folder : {std::string(dir.path()), other}) {
    if (folder.empty()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " -> " + folder);
      const std::string target = folder + "/target-" + fs::path(c.file).filename().string();
      fs::remove(target);
      dir.Write(c.backup, "old backup");
      {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fputs("the link's target", f);
        std::fclose(f);
      }
      chmod(target.c_str(), 0444);
      fs::remove(c.file);
      fs::create_symlink(target, c.file);
      const FileFacts link = Facts(c.file), pointed = Facts(target), backup = Facts(c.backup);
      device.frames.clear();
      device.PushKey('\r');
      EXPECT_EQ(c.save(), 20);
      EXPECT_TRUE(Shown("ファイル書込オープンできません！"_sj));
      EXPECT_TRUE(Shown("Permission denied"));
      EXPECT_EQ(Facts(c.file), link);
      EXPECT_EQ(Facts(target), pointed);
      EXPECT_EQ(Facts(c.backup), backup);
      EXPECT_EQ(Temporaries(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path().string()),
                0);
      fs::remove(c.file);
      chmod(target.c_str(), 0644);
    }
  }
}

// A save through a link on the same file system writes the link's target: the link stays a
// link, and the backup keeps the old contents as a file of its own.
TEST_F(SaveSafetyTest, ASaveThroughALinkWritesItsTargetAndKeepsTheOldAsBackup) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  fs::rename("DAXOMSYS.DAT", "real.dat");
  fs::create_symlink("real.dat", "DAXOMSYS.DAT");
  const std::string before = dir.Read("real.dat");
  system_control().SetWord(sysoff::CRT_MODE, 1);
  ASSERT_EQ(SaveSystemControlSafely(0), 0);
  EXPECT_TRUE(fs::is_symlink("DAXOMSYS.DAT"));
  EXPECT_NE(dir.Read("real.dat"), before);
  EXPECT_EQ(dir.Read("DAXOMSYS.BAK"), before);
  EXPECT_NE(Facts("DAXOMSYS.BAK").inode, Facts("real.dat").inode);
  EXPECT_EQ(Temporaries("."), 0);
}

// A save that fails part-way (a full disk) keeps the file, and the backup of the save
// before, exactly as they were.
TEST_F(SaveSafetyTest, AFailedSaveKeepsTheFileAndTheEarlierBackup) {
  Fill(10);
  ASSERT_EQ(SaveListWithBackup(DATA, 0), 0);
  Fill(20);
  ASSERT_EQ(SaveListWithBackup(DATA, 0), 0);
  const FileFacts file = Facts("CD_SYS/CD_DATA.VLM"), backup = Facts("CD_SYS/CD_DATA.BAK");
  ASSERT_NE(file.bytes, backup.bytes);
  Fill(30);
  test::FullDisk disk;
  disk.FailWritesAfter(1000);
  device.PushKey('y');
  EXPECT_EQ(SaveListWithBackup(DATA, 0), 31);
  EXPECT_TRUE(Shown("(No space left on device)"));
  EXPECT_EQ(Facts("CD_SYS/CD_DATA.VLM"), file);
  EXPECT_EQ(Facts("CD_SYS/CD_DATA.BAK"), backup);
  EXPECT_EQ(Temporaries("CD_SYS"), 0);
}

// A .BAK that is the same file as its data file (left by an interrupted save) is not a
// backup: it goes before the save and at start-up.
TEST_F(SaveSafetyTest, ABackupThatIsTheFileItselfIsRemoved) {
  Fill(5);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  const std::string saved = dir.Read("CD_SYS/CD_DATA.VLM");
  fs::create_hard_link("CD_SYS/CD_DATA.VLM", "CD_SYS/CD_DATA.BAK");
  Fill(6);
  ASSERT_EQ(SaveListWithBackup(DATA, 0), 0);
  EXPECT_NE(Facts("CD_SYS/CD_DATA.BAK").inode, Facts("CD_SYS/CD_DATA.VLM").inode);
  EXPECT_EQ(dir.Read("CD_SYS/CD_DATA.BAK"), saved);

  dir.Write("CD_SYS/CD_DEL.VLM", "deletions");
  fs::create_hard_link("CD_SYS/CD_DEL.VLM", "CD_SYS/CD_DEL.BAK");
  dir.Write("CD_SYS/OTHER.BAK", "a backup of its own");
  RemoveLinkedBackups("CD_SYS");
  EXPECT_FALSE(dir.Exists("CD_SYS/CD_DEL.BAK"));
  EXPECT_EQ(dir.Read("CD_SYS/CD_DEL.VLM"), "deletions");
  EXPECT_TRUE(dir.Exists("CD_SYS/CD_DATA.BAK"));
  EXPECT_TRUE(dir.Exists("CD_SYS/OTHER.BAK"));
}

// Runs `body` in a child process as user nobody (only as root); the child's exit status
// (0 = every check held) is the result.
int AsNobody(const std::function<int()>& body) {
  struct passwd* pw = getpwnam("nobody");
  if (!pw) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(90);
    int r = 98;
    try {
      r = body();
    } catch (...) {
    }
    _exit(r);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// As an unprivileged user in a folder of its own, a settings file that belongs to root is
// refused: it keeps its owner and mode, and no backup is made.
TEST_F(SaveSafetyTest, AnotherUsersFileIsRefusedAndKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to user nobody";
  struct passwd* pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  ASSERT_EQ(SetSystemDefaults(), 0);
  chmod("DAXOMSYS.DAT", 0644);
  ASSERT_EQ(chown(".", pw->pw_uid, pw->pw_gid), 0);
  const FileFacts before = Facts("DAXOMSYS.DAT");
  device.PushKey('\r');
  int status = AsNobody([] {
    if (SaveSystemControlSafely(0) != 20) return 1;
    if (std::strstr(FileErrorReason(), "Permission denied") == nullptr) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Facts("DAXOMSYS.DAT"), before);
  EXPECT_FALSE(dir.Exists("DAXOMSYS.BAK"));
  EXPECT_EQ(Temporaries("."), 0);
}

// A write stopped by the file-size limit is a write error that says why.
TEST_F(SaveSafetyTest, AWriteStoppedByTheFileSizeLimitSaysFileTooLarge) {
  Fill(40);
  device.PushKey('\r');
  pid_t pid = fork();
  if (pid == 0) {
    int r = 0;
    try {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {4000, 4000};
      setrlimit(RLIMIT_FSIZE, &limit);
      r = SaveList(DATA, nullptr);
    } catch (...) {
      _exit(98);
    }
    if (r != 27) _exit(1);
    if (std::strcmp(FileErrorReason(), "File too large") != 0) _exit(2);
    _exit(Shown("ファイル書込みエラーです！ (File too large)"_sj) ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(dir.Exists("CD_SYS/CD_DATA.VLM"));
  EXPECT_EQ(Temporaries("CD_SYS"), 0);
}

// A save that is on disk but whose folder could not be flushed is a save done: it says that
// it may not survive a power cut, with the reason, and nothing is left behind.
TEST_F(SaveSafetyTest, AFailedFolderFlushIsASaveDoneThatSaysSo) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  Fill(3);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  struct Case {
    const char* file;
    std::function<int()> save;
  };
  const Case cases[] = {
      {"DAXOMSYS.DAT", [] { return SaveSystemControlSafely(0); }},
      {"DAXOMSYS.DAT", [] { return SaveSystemControlSafely(1); }},
      {"CD_SYS/CD_DATA.VLM", [] { return SaveListWithBackup(DATA, 0); }},
      {"CD_SYS/CD_DATA.VLM", [] { return SaveListWithBackup(DATA, 1); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " case " + std::to_string(round));
    system_control().SetWord(sysoff::CRT_MODE, static_cast<int16_t>(++round % 2));
    Fill(4 + round);
    const std::string before = dir.Read(c.file);
    device.frames.clear();
    device.PushKey('\r');
    {
      test::FailingFolderSyncs failing(EIO);
      EXPECT_EQ(c.save(), 0);
    }
    EXPECT_EQ(LastFileError(), 0);
    EXPECT_NE(dir.Read(c.file), before);
    EXPECT_TRUE(Shown("保存を確定できませんでした。 (Input/output error)"_sj));
    EXPECT_EQ(Temporaries(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path().string()), 0);
  }
}

// When the new backup cannot take the .BAK name after the file was replaced, the save is
// done: it says why there is no new backup, and leaves no temporary file.
TEST_F(SaveSafetyTest, ABackupThatCannotTakeItsNameIsASaveDoneThatSaysSo) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  Fill(3);
  ASSERT_EQ(SaveList(DATA, nullptr), 0);
  struct Case {
    const char* file;
    const char* backup;
    std::function<int()> save;
  };
  const Case cases[] = {
      {"DAXOMSYS.DAT", "DAXOMSYS.BAK", [] { return SaveSystemControlSafely(0); }},
      {"CD_SYS/CD_DATA.VLM", "CD_SYS/CD_DATA.BAK", [] { return SaveListWithBackup(DATA, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A folder in the backup's place: the rename onto it fails.
    fs::create_directory(c.backup);
    dir.Write(std::string(c.backup) + "/inside", "x");
    system_control().SetWord(sysoff::CRT_MODE, 1);
    Fill(7);
    const std::string before = dir.Read(c.file);
    device.frames.clear();
    device.PushKey('\r');
    EXPECT_EQ(c.save(), 0);
    EXPECT_EQ(LastFileError(), 0);
    EXPECT_NE(dir.Read(c.file), before);
    EXPECT_TRUE(Shown("ﾊﾞｯｸｱｯﾌﾟを作れませんでした。 (Is a directory)"_sj));
    EXPECT_EQ(dir.Read(std::string(c.backup) + "/inside"), "x");
    EXPECT_EQ(Temporaries(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path().string()), 0);
  }
}

// A save by another member of the file's group (as root: a child process that takes such a
// user's ids) keeps the file's group and mode; the owner, which only root may give, becomes
// the saver's, and the save says so with the old owner.
TEST_F(SaveSafetyTest, ASaveByAMemberOfTheGroupKeepsGroupAndModeAndSaysWhoOwnedIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  constexpr uid_t kOwner = 47101, kSaver = 47102;
  constexpr gid_t kGroup = 47150, kSaverGroup = 47102;
  ASSERT_EQ(SetSystemDefaults(), 0);
  ASSERT_EQ(chown("DAXOMSYS.DAT", kOwner, kGroup), 0);
  ASSERT_EQ(chmod("DAXOMSYS.DAT", 0664), 0);
  ASSERT_EQ(chmod(".", 0777), 0);
  const std::string before = dir.Read("DAXOMSYS.DAT");
  device.PushKey('\r');
  pid_t pid = fork();
  if (pid == 0) {
    int r = 98;
    try {
      const gid_t groups[] = {kGroup};
      if (setgroups(1, groups) != 0 || setgid(kSaverGroup) != 0 || setuid(kSaver) != 0) _exit(90);
      system_control().SetWord(sysoff::CRT_MODE, 1);
      if (SaveSystemControlSafely(0) != 0) _exit(1);
      r = Shown("所有者を保つことができませんでした。 (47101)"_sj) ? 0 : 2;
    } catch (...) {
    }
    _exit(r);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(stat("DAXOMSYS.DAT", &st), 0);
  EXPECT_NE(dir.Read("DAXOMSYS.DAT"), before);
  EXPECT_EQ(st.st_uid, kSaver);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  // The backup is the old file itself, with its owner.
  ASSERT_EQ(stat("DAXOMSYS.BAK", &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(dir.Read("DAXOMSYS.BAK"), before);
}

// A damaged data or settings file (a flipped byte in its header) with a whole .BAK beside
// it: the load offers the .BAK. Yes keeps the damaged file aside under a dated name that
// the browser never lists, makes the .BAK's contents the file and loads them, and leaves
// the .BAK as it was; no changes nothing.
TEST_F(SaveSafetyTest, ADamagedFileOffersItsBackupInstead) {
  SetClockForTesting([] { return time_t{1797822000}; });  // 2026-12-21 12:00 in Japan
  struct Case {
    const char* file;
    const char* backup;
    std::function<void(int)> save;  // the file saved with `n` as its mark
    std::function<int()> load;
    std::function<int()> loaded;  // the mark that the load put in memory
    std::vector<int> keysAfterNo;  // the boxes that follow a no
  };
  const Case cases[] = {
      {"DAXOMSYS.DAT", "DAXOMSYS.BAK",
       [](int n) {
         system_control().SetWord(sysoff::CRT_MODE, static_cast<int16_t>(n));
         ASSERT_EQ(SaveSystemControl(), 0);
       },
       [] { return LoadSystemControl(1); }, [] { return int{system_control().crtMode()}; }, {'\r'}},
      {"CD_SYS/CD_DATA.VLM", "CD_SYS/CD_DATA.BAK",
       [this](int n) {
         Fill(n);
         ASSERT_EQ(SaveList(DATA, nullptr), 0);
       },
       [] {
         int loaded = 0;
         return LoadList(DATA, nullptr, &loaded);
       },
       [] {
         int count = 0;
         CountInUse(DATA, &count);
         return count;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string aside = std::string(c.file) + ".DAMAGED-20261221";
    c.save(1);
    fs::copy_file(c.file, c.backup, fs::copy_options::overwrite_existing);
    c.save(5);
    std::string damaged = dir.Read(c.file);
    damaged[96] = static_cast<char>(damaged[96] ^ 0x40);  // the header mark
    dir.Write(c.file, damaged);
    const FileFacts file = Facts(c.file), backup = Facts(c.backup);

    device.frames.clear();
    device.PushKey('\r');  // the header's error
    device.PushKey('n');
    for (int k : c.keysAfterNo) device.PushKey(k);
    EXPECT_NE(c.load(), 0);
    EXPECT_TRUE(Shown(fs::path(c.backup).filename().string()));
    EXPECT_EQ(Facts(c.file), file);
    EXPECT_EQ(Facts(c.backup), backup);
    EXPECT_FALSE(dir.Exists(aside));

    ForgetKnownFiles();  // the damage stands for a fault, not another program's version
    c.save(3);  // something else in memory
    dir.Write(c.file, damaged);
    device.frames.clear();
    device.PushKey('\r');
    device.PushKey('y');
    device.PushKey('\r');  // the notice of where the damaged file went
    EXPECT_EQ(c.load(), 0);
    EXPECT_EQ(c.loaded(), 1);
    EXPECT_EQ(dir.Read(c.file), backup.bytes);
    EXPECT_EQ(Facts(c.backup), backup);
    EXPECT_EQ(dir.Read(aside), damaged);
    EXPECT_GT(fs::path(aside).filename().string().size(), 12u);
    EXPECT_TRUE(Shown(fs::path(aside).filename().string()));
    EXPECT_EQ(Temporaries(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path().string()), 0);
  }
  SetClockForTesting({});
}

}  // namespace
}  // namespace velm
