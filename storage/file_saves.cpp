#include "storage/file_saves.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/time_values.h"
#include "storage/file_errors.h"
#include "storage/file_layer.h"
#include "storage/file_paths.h"
#include "storage/file_streams.h"
#include "storage/file_system.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

using namespace file_layer;

namespace {

const char* const kNoNewBackup = "ﾊﾞｯｸｱｯﾌﾟを作れませんでした。"_sj;

// Copies a host file byte for byte into a new file `to` (which must not exist), with the
// source's permission bits and modification time. 0, or the errno of the failure; a failed
// copy leaves nothing under `to`.
int CopyHostFile(const std::string& from, const std::string& to) {
  FileSystem& fs = TheFileSystem();
  int in = fs.Open(from.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (in < 0) return errno;
  struct stat st;
  if (fs.Fstat(in, &st) != 0) {
    int e = errno;
    fs.Close(in);
    return e;
  }
  int out = fs.Open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    fs.Close(in);
    return e;
  }
  int error = 0;
  uint8_t* buffer = g_files.workArea;
  for (;;) {
    ssize_t n = fs.Read(in, buffer, 8192);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = fs.Write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += w;
    }
    if (error) break;
  }
  if (!error && fs.SyncFile(out) != 0) error = errno;
  if (fs.Close(out) != 0 && !error) error = errno;
  fs.Close(in);
  if (error) {
    fs.Unlink(to.c_str());
    return error;
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  fs.SetTimes(to.c_str(), times);
  return 0;
}

// The name a damaged file is kept under: its own name, ".DAMAGED-" and today's date in the
// program's zone, with a number after it where that name is taken.
std::string DamagedName(const std::string& host) {
  CivilTime today;
  if (!CivilFromStamp(StampNow(), &today)) today = CivilTime{1980, 1, 1};
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", today.year, today.month, today.day);
  const std::string base = host + ".DAMAGED-" + date;
  std::string name = base;
  for (int n = 2; Exists(name) && n < 1000; ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

int CopyFile(const char* target, const char* source) {
  FileSystem& fs = TheFileSystem();
  if (CheckDrive(target, true) != 0 || CheckDrive(source, false) != 0) return g_files.error;
  std::string fullTarget, fullSource;
  if (!FullPath(target, &fullTarget)) return Fail(PATH_TOO_LONG, target);
  if (!FullPath(source, &fullSource)) return Fail(PATH_TOO_LONG, source);
  std::string upperTarget = fullTarget, upperSource = fullSource;
  for (auto* s : {&upperTarget, &upperSource})
    for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct stat ts, ss;
  bool sameFile = fs.Stat(fullTarget.c_str(), &ts) == 0 && fs.Stat(fullSource.c_str(), &ss) == 0 &&
                  ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino;
  if (upperTarget == upperSource || sameFile) return Fail(COPY_ONTO_ITSELF, source);

  int32_t size = 0;
  uint16_t date = 0, time = 0;
  if (FileSize(source, &size) != 0) return g_files.error;
  if (CheckSpaceFor(target, size) != 0) return g_files.error;
  if (GetFileTime(source, &date, &time) != 0) return g_files.error;

  std::FILE* in = OpenReadBinary(source);
  if (!in) return g_files.error;
  std::FILE* out = OpenWriteBinary(target);
  if (!out) {
    fs.CloseStream(in);
    return g_files.error;
  }
  uint8_t* buffer = WorkArea(8192);
  int64_t copied = 0;
  for (;;) {
    size_t n = fs.ReadStream(buffer, 1, 8192, in);
    if (std::ferror(in)) {
      Fail(READ_FAILED, source);
      MarkFailed(out);
      break;
    }
    if (n > 0 && WriteBlock(buffer, n, out, target) != 0) break;
    copied += static_cast<int64_t>(n);
    if (n < 8192) break;
  }
  int failure = g_files.error;
  fs.CloseStream(in);
  if (failure != 0) {
    CloseFile(out, target);  // drops the unfinished copy
    return Fail(failure, nullptr);
  }
  if (CloseFile(out, target) != 0) return g_files.error;
  int32_t written = 0;
  if (FileSize(target, &written) != 0 || written != size || copied != size) {
    fs.Unlink(HostPath(target).c_str());
    return Fail(COPY_SIZE_WRONG, source);
  }
  if (SetFileTime(target, date, time) != 0) return g_files.error;
  return Succeed();
}

int CheckWritable(const char* path, int error) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  if (int refusal = WriteRefusal(WriteTarget(HostPath(path)))) return Fail(error, path, refusal);
  return Succeed();
}

void RemoveBackupLinkedTo(const char* path) {
  FileSystem& fs = TheFileSystem();
  const std::string backup = HostPath(BackupName(path).c_str());
  struct stat st;
  if (fs.Lstat(backup.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (SameFile(backup, HostPath(path))) fs.Unlink(backup.c_str());
}

void RemoveLinkedBackups(const char* directory) {
  FileSystem& fs = TheFileSystem();
  const std::string dir = HostPath(directory && *directory ? directory : ".");
  std::vector<std::string> names;
  if (!fs.ListFolder(dir.c_str(), &names)) return;
  auto stemOf = [](const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  };
  for (const std::string& backup : names) {
    std::string stem = stemOf(backup);
    if (stem == backup || strcasecmp(backup.c_str() + stem.size(), ".BAK") != 0) continue;
    const std::string backupPath = JoinPath(dir, backup);
    struct stat st;
    if (fs.Lstat(backupPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) continue;
    for (const std::string& file : names) {
      if (file == backup || strcasecmp(stemOf(file).c_str(), stem.c_str()) != 0) continue;
      if (SameFile(backupPath, JoinPath(dir, file))) {
        fs.Unlink(backupPath.c_str());
        break;
      }
    }
  }
}

int BeginBackup(const char* path, PendingBackup* backup) {
  backup->temporary.clear();
  backup->final.clear();
  if (!FileExists(path)) return Fail(NOT_FOUND, path);
  if (CheckWritable(path, CANNOT_OPEN_WRITE) != 0) return g_files.error;
  RemoveBackupLinkedTo(path);
  const std::string source = WriteTarget(HostPath(path));
  const std::string final = HostPath(BackupName(path).c_str());
  std::string dir, name;
  SplitDirectory(final, &dir, &name);
  // The backup is made under a temporary name: the old .BAK stays until the save is done.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06d", (static_cast<int>(getpid()) * 31 + attempt) % 1000000);
    std::string temporary = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + suffix);
    if (Exists(temporary)) continue;
    // A second name for the old file is its backup: the save writes a new file and renames
    // it over the old name, so the backup keeps the old contents without a copy. Where
    // links are refused (another file system, another owner), the file is copied.
    if (TheFileSystem().Link(source.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      int copyError = CopyHostFile(source, temporary);
      if (copyError == EEXIST) continue;
      if (copyError != 0) {
        errno = copyError;
        return Fail(DiskFullErrno() ? DISK_FULL : BACKUP_FAILED, path, copyError);
      }
    }
    g_files.backups.push_back(temporary);
    backup->temporary = temporary;
    backup->final = final;
    return Succeed();
  }
  return Fail(BACKUP_FAILED, path, EEXIST);
}

int CommitBackup(PendingBackup* backup, const char* path) {
  FileSystem& fs = TheFileSystem();
  if (backup->temporary.empty()) return Succeed();
  std::string temporary = backup->temporary;
  auto& list = g_files.backups;
  list.erase(std::remove(list.begin(), list.end(), temporary), list.end());
  backup->temporary.clear();
  if (fs.Rename(temporary.c_str(), backup->final.c_str()) != 0) {
    int e = errno;
    fs.Unlink(temporary.c_str());
    return Fail(BACKUP_FAILED, path, e);
  }
  CommitDirectoryOf(backup->final, path);
  return Succeed();
}

void DiscardBackup(PendingBackup* backup) {
  if (backup->temporary.empty()) return;
  auto& list = g_files.backups;
  auto it = std::find(list.begin(), list.end(), backup->temporary);
  if (it != list.end()) {
    list.erase(it);
    if (Exists(backup->temporary)) TheFileSystem().Unlink(backup->temporary.c_str());
  }
  backup->temporary.clear();
}

int SaveThroughBackup(const char* path, const std::function<int()>& save) {
  if (!FileExists(path)) return save();
  PendingBackup backup;
  if (BeginBackup(path, &backup) != 0) return g_files.error;
  g_files.deferDirectorySync = true;
  g_files.deferredSyncs.clear();
  int r = save();
  g_files.deferDirectorySync = false;
  // The file's folder is flushed after the backup's rename (one flush where both share a
  // folder): the save counts as done only then.
  auto syncDeferred = [&](bool backupFlushed) {
    std::string backupDir, name;
    SplitDirectory(backup.final, &backupDir, &name);
    for (const DeferredSync& file : g_files.deferredSyncs) {
      std::string dir;
      SplitDirectory(file.host, &dir, &name);
      if (!backupFlushed || dir != backupDir) CommitDirectoryOf(file.host, file.path.c_str());
    }
    g_files.deferredSyncs.clear();
  };
  if (r != 0) {
    syncDeferred(false);
    // The save never touched the file (it writes a new one and renames it only when it is
    // complete): only the new backup has to go.
    int error = g_files.error;
    DiscardBackup(&backup);
    g_files.error = error;
    return r;
  }
  // The file is saved: a backup that cannot take its name is said after the save, and the
  // earlier .BAK stays.
  const int committed = CommitBackup(&backup, path);
  if (committed != 0) Warn(path, kNoNewBackup, g_files.reason);
  syncDeferred(committed == 0);
  return Succeed();
}

int TakeBackupInstead(const char* path, std::string* aside) {
  FileSystem& fs = TheFileSystem();
  if (CheckDrive(path, true) != 0) return g_files.error;
  const std::string backup = HostPath(BackupName(path).c_str());
  const std::string host = WriteTarget(HostPath(path));
  if (!IsRegularFile(backup)) return Fail(NOT_FOUND, BackupName(path).c_str());
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  // The copy is made beside the file under a temporary name first, so that the rename
  // below puts it in place in one step.
  std::string temporary;
  for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06d", (static_cast<int>(getpid()) * 37 + attempt) % 1000000);
    std::string candidate = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + suffix);
    int error = CopyHostFile(backup, candidate);
    if (error == EEXIST) continue;
    if (error != 0) return Fail(DiskFullErrno() ? DISK_FULL : BACKUP_FAILED, path, error);
    temporary = candidate;
  }
  if (temporary.empty()) return Fail(BACKUP_FAILED, path, EEXIST);
  const std::string kept = DamagedName(host);
  // A second name keeps the damaged file while the copy takes its name; where links are
  // refused the damaged file is moved aside first.
  const bool linked = fs.Link(host.c_str(), kept.c_str()) == 0;
  if (!linked && fs.Rename(host.c_str(), kept.c_str()) != 0) {
    const int e = errno;
    fs.Unlink(temporary.c_str());
    return Fail(RENAME_FAILED, path, e);
  }
  if (fs.Rename(temporary.c_str(), host.c_str()) != 0) {
    const int e = errno;
    fs.Unlink(temporary.c_str());
    if (linked) {
      fs.Unlink(kept.c_str());
    } else {
      fs.Rename(kept.c_str(), host.c_str());
    }
    return Fail(RENAME_FAILED, path, e);
  }
  SyncDirectoryOf(host);
  *aside = kept;
  return Succeed();
}

int MakeBackup(const char* path) {
  PendingBackup backup;
  if (BeginBackup(path, &backup) != 0) return g_files.error;
  return CommitBackup(&backup, path);
}

int RestoreBackup(const char* path) {
  std::string backup = BackupName(path);
  if (!FileExists(backup.c_str())) return Fail(NOT_FOUND, path);
  // rename replaces the main file in one step, so there is no moment without either.
  std::string from = HostPath(backup.c_str());
  std::string to = HostPath(path);
  if (TheFileSystem().Rename(from.c_str(), to.c_str()) != 0) return Fail(RESTORE_BACKUP_FAILED, path, errno);
  SyncDirectoryOf(to);
  return Succeed();
}

}  // namespace velm
