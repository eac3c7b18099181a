/*
 * Lets one run at a time hold a folder by means of a lock on a small file inside it. The lock
 * belongs to the open file, so g_locks keeps each descriptor open for as long as the folder is
 * held, and the system drops the lock when the process ends. The holder writes its process number
 * and terminal into the file, where a refused run reads them for its message. The same state
 * records whether the run is read-only and why.
 */
#include "storage/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "storage/file_access.h"
#include "storage/file_system.h"

namespace velm {

const char RUN_LOCK_FILE[] = "velm-run.lock";

namespace {

RunLockState g_locks;

std::string LockPath(const std::string& dir) {
  const std::string folder = dir.empty() ? "." : dir;
  // An empty name gives "./velm-run.lock", and "/data/" does not get a second slash.
  return folder.back() == '/' ? folder + RUN_LOCK_FILE : folder + "/" + RUN_LOCK_FILE;
}

struct flock WholeFile(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  // Length 0 reaches to the end of the file however long it grows, so a file still empty can be
  // locked. The fields left at zero matter too: F_OFD locks require l_pid to be 0.
  l.l_len = 0;
  return l;
}

// "1234 /dev/pts/3" as the holder wrote it.
LockHolder ReadHolder(int fd) {
  char text[256] = {};
  const ssize_t n = TheFileSystem().ReadAtOffset(fd, text, sizeof text - 1, 0);
  LockHolder h;
  // The file can be empty for a moment, between the holder's lock and its WriteHolder.
  if (n <= 0) return h;
  char* end = nullptr;
  h.pid = std::strtol(text, &end, 10);
  while (end && *end == ' ') ++end;
  if (end) {
    h.terminal = end;
    const size_t stop = h.terminal.find_first_of("\r\n");
    if (stop != std::string::npos) h.terminal.resize(stop);
  }
  if (h.terminal.empty()) h.terminal = "-";
  return h;
}

void WriteHolder(int fd) {
  const char* tty = ttyname(STDIN_FILENO);
  const std::string text = std::to_string(getpid()) + " " + (tty ? tty : "-") + "\n";
  FileSystem& fs = TheFileSystem();
  // Emptied first, so a shorter line leaves no tail of an older one. A failed write is let pass,
  // because the lock and not the text is what holds the folder.
  if (fs.Truncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t n = fs.WriteAtOffset(fd, text.data(), text.size(), 0);
  }
}

bool AlreadyLocked(const struct stat& folder) {
  // Device and inode identify the folder whatever path leads to it. Without this test, a data
  // folder that is also the settings folder would be opened a second time and refused by this
  // run's own lock.
  for (const auto& [dev, ino] : g_locks.folders)
    if (dev == folder.st_dev && ino == folder.st_ino) return true;
  return false;
}

}  // namespace

RunLockState& run_lock_state() { return g_locks; }

void ReleaseRunLocks() {
  // Closing the descriptor is what gives up the lock.
  for (int fd : g_locks.fds) TheFileSystem().Close(fd);
  g_locks = RunLockState{};
}

LockOutcome LockFolder(const std::string& dir, LockHolder* holder, std::string* reason) {
  FileSystem& fs = TheFileSystem();
  struct stat folder;
  if (fs.Stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) {
    *reason = SystemErrorText(errno);
    return LockOutcome::CANNOT_LOCK;
  }
  if (AlreadyLocked(folder)) return LockOutcome::LOCKED;
  const std::string path = LockPath(dir);
  // O_CLOEXEC keeps programs started from here from inheriting the lock, O_NOFOLLOW refuses a
  // symbolic link in the file's place, and O_NONBLOCK keeps the open from waiting on a pipe.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool made = true;
  // O_EXCL tells a file made here from one already there, which RemoveLockFileMadeHere needs to
  // know.
  int fd = fs.Open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = fs.Open(path.c_str(), flags, 0);
  }
  if (fd < 0) {
    // Saved at once, since the probe for a holder makes system calls that can change errno.
    const int error = errno;
    // Another user's folder or a read-only disk: whoever holds a lock there is still told.
    if (FolderLockHolder(dir, holder)) return LockOutcome::HELD;
    *reason = SystemErrorText(error);
    return LockOutcome::CANNOT_LOCK;
  }
  struct stat file;
  if (fs.Fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    fs.Close(fd);
    *reason = SystemErrorText(EINVAL);
    return LockOutcome::CANNOT_LOCK;
  }
  struct flock l = WholeFile(F_WRLCK);
  // F_OFD_SETLK does not wait: a lock held elsewhere fails at once with EAGAIN or EACCES.
  if (fs.Lock(fd, F_OFD_SETLK, &l) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      *holder = ReadHolder(fd);
      fs.Close(fd);
      return LockOutcome::HELD;
    }
    fs.Close(fd);
    *reason = SystemErrorText(error);
    return LockOutcome::CANNOT_LOCK;
  }
  // Written only once the lock is ours, so the text of a running holder is never overwritten.
  WriteHolder(fd);
  if (made) g_locks.created.push_back(path);
  g_locks.fds.push_back(fd);
  g_locks.folders.push_back({folder.st_dev, folder.st_ino});
  return LockOutcome::LOCKED;
}

void RemoveLockFileMadeHere(const std::string& dir) {
  const std::string path = LockPath(dir);
  // Paths are compared as text, so the folder must be spelled as it was for LockFolder.
  for (const std::string& made : g_locks.created)
    if (made == path) TheFileSystem().Unlink(path.c_str());
}

bool FolderLockHolder(const std::string& dir, LockHolder* holder) {
  FileSystem& fs = TheFileSystem();
  // Reading is enough to ask about a lock, so this works in folders where the run may not write.
  const int fd = fs.Open(LockPath(dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return false;
  struct stat file;
  bool held = false;
  if (fs.Fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
    struct flock l = WholeFile(F_WRLCK);
    // F_OFD_GETLK takes no lock; it sets l_type to F_UNLCK when a write lock would be possible.
    held = fs.Lock(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    if (held) *holder = ReadHolder(fd);
  }
  fs.Close(fd);
  return held;
}

void SetReadOnlyRun(const std::string& line1, const std::string& line2) {
  // A later call replaces both lines, and ReleaseRunLocks clears the mode again.
  g_locks.readOnly = true;
  g_locks.readOnlyLine1 = line1;
  g_locks.readOnlyLine2 = line2;
}

bool ReadOnlyRun() { return g_locks.readOnly; }

std::string LockHolderText(const std::string& dir, const LockHolder& holder) {
  return (dir.empty() ? std::string(".") : dir) + "  PID " + std::to_string(holder.pid) + "  " + holder.terminal;
}

}  // namespace velm
