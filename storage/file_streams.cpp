#include "storage/file_streams.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "core/user_port.h"
#include "storage/file_errors.h"
#include "storage/file_layer.h"
#include "storage/file_paths.h"
#include "storage/file_system.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace file_layer {

namespace {

// Temporary files of a save are named ".NAME.velm-PID-XXXXXX" beside the file: a name that
// ends so, for a process that no longer runs, was left by a save that was killed.
bool IsStaleTemporary(const std::string& entry, const std::string& forName) {
  if (entry.size() < 2 || entry[0] != '.') return false;
  const std::string marker = ".velm-";
  size_t at = entry.rfind(marker);
  if (at == std::string::npos || at < 2) return false;
  if (!forName.empty() && entry.compare(1, at - 1, forName) != 0) return false;
  std::string tail = entry.substr(at + marker.size());  // PID-XXXXXX
  size_t dash = tail.find('-');
  if (dash == std::string::npos || dash == 0 || tail.size() - dash - 1 != 6) return false;
  for (size_t i = 0; i < dash; ++i)
    if (tail[i] < '0' || tail[i] > '9') return false;
  long pid = std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
  if (pid <= 0) return false;
  if (pid == getpid()) {
    auto endsWithEntry = [&](const std::string& temporary) {
      return temporary.size() >= entry.size() &&
             temporary.compare(temporary.size() - entry.size(), entry.size(), entry) == 0;
    };
    for (const auto& [handle, pending] : g_files.pending)
      if (endsWithEntry(pending.temporary)) return false;
    for (const std::string& backup : g_files.backups)
      if (endsWithEntry(backup)) return false;
    return true;
  }
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

// Removes the temporary files of killed saves in a directory (of one file, or all).
void RemoveStaleTemporaries(const std::string& dir, const std::string& forName) {
  FileSystem& fs = TheFileSystem();
  std::vector<std::string> entries;
  if (!fs.ListFolder(dir.empty() ? "." : dir.c_str(), &entries)) return;
  std::vector<std::string> stale;
  for (const std::string& entry : entries) {
    if (!IsStaleTemporary(entry, forName)) continue;
    struct stat st;
    std::string full = JoinPath(dir, entry);
    if (fs.Lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(full);
  }
  for (const std::string& full : stale) fs.Unlink(full.c_str());
}

void MarkFailed(std::FILE* handle) {
  auto it = g_files.pending.find(handle);
  if (it != g_files.pending.end()) it->second.failed = true;
}

int SyncDirectoryOf(const std::string& host) {
  FileSystem& fs = TheFileSystem();
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  int fd = fs.Open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = fs.SyncFolder(fd) == 0 ? 0 : errno;
  fs.Close(fd);
  return error;
}

const char* const kNotCommitted = "保存を確定できませんでした。"_sj;

// The folder of a file just renamed into place flushed; a failure is a save done that may
// not survive a power cut.
void CommitDirectoryOf(const std::string& host, const char* path) {
  if (int error = SyncDirectoryOf(host)) Warn(path, kNotCommitted, SystemErrorText(error));
}

}  // namespace file_layer

using namespace file_layer;

namespace {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  struct group gr, *found = nullptr;
  if (getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

// The new file `fd` gets the old file's owner, group and mode, as far as this user may give
// them: only root may give a file away, but a member of the old file's group may give it
// that group. The mode comes last, as a change of owner clears the set-id bits. Returns the
// warning text for what could not be kept, or "".
std::string KeepOwnerGroupAndMode(int fd, const struct stat& old) {
  FileSystem& fs = TheFileSystem();
  if (fs.Fchown(fd, old.st_uid, old.st_gid) != 0 && fs.Fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not a member of the old group either: the file takes this user's group.
  }
  fs.Fchmod(fd, old.st_mode & 07777);
  struct stat now;
  if (fs.Fstat(fd, &now) != 0) return "";
  const bool ownerKept = now.st_uid == old.st_uid, groupKept = now.st_gid == old.st_gid;
  if (ownerKept && groupKept) return "";
  std::string text = !groupKept && !ownerKept ? "所有者とグループを保つことができませんでした。"_sj
                     : ownerKept              ? "グループを保つことができませんでした。"_sj
                                              : "所有者を保つことができませんでした。"_sj;
  std::string who = ownerKept ? GroupName(old.st_gid)
                    : groupKept ? UserName(old.st_uid)
                                : UserName(old.st_uid) + ":" + GroupName(old.st_gid);
  return text + " (" + who + ")";
}

std::FILE* OpenForWriting(const char* path, const char* mode, int error) {
  if (CheckDrive(path, true) != 0) return nullptr;
  FileSystem& fs = TheFileSystem();
  const std::string host = WriteTarget(HostPath(path));
  struct stat old;
  const bool exists = fs.Stat(host.c_str(), &old) == 0;
  if (int refusal = WriteRefusal(host)) {
    Fail(error, path, refusal);
    return nullptr;
  }
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  RemoveStaleTemporaries(dir, name);
  std::string temporary = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + "-XXXXXX");
  std::vector<char> buffer(temporary.begin(), temporary.end());
  buffer.push_back('\0');
  int fd = fs.MakeTemporary(buffer.data());
  if (fd < 0) {
    Fail(DiskFullErrno() ? DISK_FULL : error, path, errno);
    return nullptr;
  }
  // The new file takes the old one's owner, group and permission bits, as far as allowed;
  // a new file gets the usual permissions.
  std::string ownerLost;
  if (exists) {
    ownerLost = KeepOwnerGroupAndMode(fd, old);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fs.Fchmod(fd, 0666 & ~mask);
  }
  std::FILE* f = fs.OpenStream(fd, mode);
  if (!f) {
    int e = errno;
    fs.Close(fd);
    fs.Unlink(buffer.data());
    Fail(error, path, e);
    return nullptr;
  }
  g_files.pending[f] = PendingWrite{buffer.data(), host, false, ownerLost};
  Succeed();
  return f;
}

std::FILE* OpenForReading(const char* path, const char* mode, int error) {
  if (CheckDrive(path, false) != 0) return nullptr;
  FileSystem& fs = TheFileSystem();
  std::string host = HostPath(path);
  // Opened without waiting (a FIFO in the file's place must not block the program), then
  // looked at: what is not a regular file, or is not there, is NOT_FOUND; a regular file
  // that cannot be opened is `error`.
  int fd = fs.Open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    const int e = errno;
    if (!IsRegularFile(host)) {
      Fail(NOT_FOUND, path);
    } else {
      Fail(error, path, e);
    }
    return nullptr;
  }
  struct stat st;
  if (fs.Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fs.Close(fd);
    Fail(NOT_FOUND, path);
    return nullptr;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file's reads.
  std::FILE* f = fs.OpenStream(fd, mode);
  if (!f) {
    int e = errno;
    fs.Close(fd);
    Fail(error, path, e);
    return nullptr;
  }
  Succeed();
  return f;
}

}  // namespace

std::FILE* OpenReadBinary(const char* path) { return OpenForReading(path, "rb", CANNOT_OPEN_READ); }
std::FILE* OpenReadText(const char* path) { return OpenForReading(path, "r", CANNOT_OPEN_READ_TEXT); }
std::FILE* OpenWriteBinary(const char* path) { return OpenForWriting(path, "wb", CANNOT_OPEN_WRITE); }
std::FILE* OpenWriteText(const char* path) { return OpenForWriting(path, "w", CANNOT_OPEN_WRITE_TEXT); }

int CloseFile(std::FILE* handle, const char* path) {
  if (!handle) return Fail(CLOSE_FAILED, path);
  FileSystem& fs = TheFileSystem();
  auto it = g_files.pending.find(handle);
  if (it == g_files.pending.end()) {
    if (fs.CloseStream(handle) != 0) return Fail(DiskFullErrno() ? DISK_FULL : CLOSE_FAILED, path, errno);
    return Succeed();
  }
  PendingWrite pending = it->second;
  g_files.pending.erase(it);
  if (pending.failed) {
    fs.CloseStream(handle);
    fs.Unlink(pending.temporary.c_str());
    return g_files.error != 0 ? g_files.error : Fail(WRITE_FAILED, path);
  }
  // What the buffer still holds is written here: a failure is a write error (DISK_FULL for
  // a full disk or quota), as it would have been at the write.
  errno = 0;
  bool ok = fs.FlushStream(handle) == 0 && !std::ferror(handle);
  ok = ok && fs.SyncFile(fileno(handle)) == 0;
  int flushErrno = ok ? 0 : (errno != 0 ? errno : EIO);
  bool closed = fs.CloseStream(handle) == 0;
  if (ok && !closed) flushErrno = errno != 0 ? errno : EIO;
  if (!ok || !closed) {
    fs.Unlink(pending.temporary.c_str());
    errno = flushErrno;
    return Fail(DiskFullErrno() ? DISK_FULL : WRITE_FAILED, path, flushErrno);
  }
  if (fs.Rename(pending.temporary.c_str(), pending.final.c_str()) != 0) {
    int e = errno;
    fs.Unlink(pending.temporary.c_str());
    return Fail(CLOSE_FAILED, path, e);
  }
  if (!pending.ownerLost.empty()) g_files.warnings.push_back(SaveWarning{path ? path : "", pending.ownerLost});
  if (g_files.deferDirectorySync) {
    g_files.deferredSyncs.push_back(DeferredSync{pending.final, path ? path : ""});
  } else {
    CommitDirectoryOf(pending.final, path);
  }
  return Succeed();
}

int SeekFile(std::FILE* handle, long offset, int origin, const char* path) {
  if (!handle || TheFileSystem().SeekStream(handle, offset, origin) != 0) return Fail(SEEK_FAILED, path);
  return Succeed();
}

int ReadBlock(void* buffer, size_t n, std::FILE* handle, const char* path) {
  if (n == 0) return Succeed();
  if (!handle) return Fail(READ_FAILED, path);
  errno = 0;
  if (TheFileSystem().ReadStream(buffer, n, 1, handle) != 1) return Fail(READ_FAILED, path, std::ferror(handle) ? errno : 0);
  return Succeed();
}

int WriteBlock(const void* buffer, size_t n, std::FILE* handle, const char* path) {
  if (n == 0) return Succeed();
  if (!handle) return Fail(WRITE_FAILED, path);
  errno = 0;
  if (TheFileSystem().WriteStream(buffer, n, 1, handle) != 1) {
    int e = errno != 0 ? errno : EIO;
    MarkFailed(handle);
    errno = e;
    return Fail(DiskFullErrno() ? DISK_FULL : WRITE_FAILED, path, e);
  }
  return Succeed();
}

int WriteTextLine(const char* text, size_t length, std::FILE* handle, const char* path) {
  std::string line(text, length);
  line += '\n';
  return WriteBlock(line.data(), line.size(), handle, path);
}

int WriteCrLfLine(std::FILE* handle, const char* path, const std::string& line) {
  std::string withEnd = line + "\r\n";
  return WriteBlock(withEnd.data(), withEnd.size(), handle, path);
}

int ReadWholeFile(const char* path, void* buffer, size_t n) {
  std::FILE* f = OpenReadBinary(path);
  if (!f) return g_files.error;
  int r = ReadBlock(buffer, n, f, path);
  if (r != 0) {
    TheFileSystem().CloseStream(f);
    return r;
  }
  return CloseFile(f, path);
}

int WriteWholeFile(const char* path, const void* buffer, size_t n) {
  // Written under a temporary name: a failure at any step leaves the old file (or no
  // file) as it was, never a partial one.
  std::FILE* f = OpenWriteBinary(path);
  if (!f) return g_files.error;
  WriteBlock(buffer, n, f, path);
  int writeError = g_files.error;
  int closeError = CloseFile(f, path);
  return writeError != 0 ? Fail(writeError, path) : closeError;
}

int ReadAt(const char* path, void* buffer, size_t n, long offset) {
  std::FILE* f = OpenReadBinary(path);
  if (!f) return g_files.error;
  if (SeekFile(f, offset, SEEK_SET, path) != 0 || ReadBlock(buffer, n, f, path) != 0) {
    int r = g_files.error;
    TheFileSystem().CloseStream(f);
    return r;
  }
  return CloseFile(f, path);
}

uint8_t* WorkArea(size_t size) {
  if (size > WORK_AREA_BYTES) {
    User().Alarm("ワークメモリ取得サイズがでかすぎるぞー！！(max=10K)"_sj);
    return nullptr;
  }
  return g_files.workArea;
}

void RemoveStaleSaveFiles(const char* directory) {
  RemoveStaleTemporaries(HostPath(directory), "");
}

}  // namespace velm
