#pragma once
// The system calls of the storage layer behind one interface, after LevelDB's Env: every
// file, folder and lock call that storage/ makes goes through TheFileSystem(), so that a
// test can make one call fail (a full disk at a chosen write, a folder that cannot be
// flushed, a lock refused) and leave the others to the system. Each method does what the
// call it is named after does, with the same result and errno.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace velm {

// The calls, each as its system call or C library function does it.
class FileSystem {
 public:
  virtual ~FileSystem() = default;  // deletable through the interface

  // open(2): a descriptor, or -1.
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  // close(2).
  virtual int Close(int fd) = 0;
  // read(2): the bytes read, 0 at the end, or -1.
  virtual ssize_t Read(int fd, void* buffer, size_t n) = 0;
  // write(2): the bytes written, or -1.
  virtual ssize_t Write(int fd, const void* buffer, size_t n) = 0;
  // pread(2): read at an offset.
  virtual ssize_t ReadAtOffset(int fd, void* buffer, size_t n, off_t offset) = 0;
  // pwrite(2): written at an offset.
  virtual ssize_t WriteAtOffset(int fd, const void* buffer, size_t n, off_t offset) = 0;
  // ftruncate(2).
  virtual int Truncate(int fd, off_t length) = 0;
  // fsync(2) of a file.
  virtual int SyncFile(int fd) = 0;
  // fsync(2) of a folder opened with O_DIRECTORY: its entries reach the disk.
  virtual int SyncFolder(int fd) = 0;
  // fstat(2).
  virtual int Fstat(int fd, struct stat* st) = 0;
  // stat(2): links followed.
  virtual int Stat(const char* path, struct stat* st) = 0;
  // lstat(2): a link itself.
  virtual int Lstat(const char* path, struct stat* st) = 0;
  // fchown(2).
  virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
  // fchmod(2).
  virtual int Fchmod(int fd, mode_t mode) = 0;
  // fcntl(2) with a lock command (F_OFD_SETLK, F_OFD_GETLK) and its struct flock.
  virtual int Lock(int fd, int command, struct flock* lock) = 0;
  // mkstemp(3): makes and opens a new file from a name ending in "XXXXXX", which it fills
  // in; a descriptor, or -1.
  virtual int MakeTemporary(char* pattern) = 0;
  // rename(2).
  virtual int Rename(const char* from, const char* to) = 0;
  // link(2): a second name for a file (a link given as `from` is not followed).
  virtual int Link(const char* from, const char* to) = 0;
  // unlink(2).
  virtual int Unlink(const char* path) = 0;
  // mkdir(2).
  virtual int MakeFolder(const char* path, mode_t mode) = 0;
  // access(2).
  virtual int Access(const char* path, int mode) = 0;
  // readlink(2): the bytes of the target (not ended with a zero), or -1.
  virtual ssize_t ReadLink(const char* path, char* buffer, size_t size) = 0;
  // utimensat(2) relative to the current folder, links followed: access and modification.
  virtual int SetTimes(const char* path, const struct timespec times[2]) = 0;
  // statvfs(3): the space of the file system holding `path`.
  virtual int FolderSpace(const char* path, struct statvfs* space) = 0;
  // The names of a folder's entries in the order readdir(3) gives them ("." and ".."
  // among them); false when opendir(3) fails.
  virtual bool ListFolder(const char* path, std::vector<std::string>* names) = 0;
  // getcwd(3).
  virtual char* CurrentFolder(char* buffer, size_t size) = 0;
  // fdopen(3): a stream over an open descriptor, or nullptr.
  virtual std::FILE* OpenStream(int fd, const char* mode) = 0;
  // fopen(3): a stream over a file by name, or nullptr.
  virtual std::FILE* OpenNamedStream(const char* path, const char* mode) = 0;
  // fread(3): the items read.
  virtual size_t ReadStream(void* buffer, size_t size, size_t count, std::FILE* stream) = 0;
  // fwrite(3): the items written.
  virtual size_t WriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) = 0;
  // fflush(3).
  virtual int FlushStream(std::FILE* stream) = 0;
  // fseek(3).
  virtual int SeekStream(std::FILE* stream, long offset, int origin) = 0;
  // fclose(3).
  virtual int CloseStream(std::FILE* stream) = 0;
};

// The machine's own calls. Tests derive from it to change one call and keep the rest.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const char* path, int flags, mode_t mode) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, size_t n) override;
  ssize_t Write(int fd, const void* buffer, size_t n) override;
  ssize_t ReadAtOffset(int fd, void* buffer, size_t n, off_t offset) override;
  ssize_t WriteAtOffset(int fd, const void* buffer, size_t n, off_t offset) override;
  int Truncate(int fd, off_t length) override;
  int SyncFile(int fd) override;
  int SyncFolder(int fd) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstat(const char* path, struct stat* st) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Fchmod(int fd, mode_t mode) override;
  int Lock(int fd, int command, struct flock* lock) override;
  int MakeTemporary(char* pattern) override;
  int Rename(const char* from, const char* to) override;
  int Link(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int MakeFolder(const char* path, mode_t mode) override;
  int Access(const char* path, int mode) override;
  ssize_t ReadLink(const char* path, char* buffer, size_t size) override;
  int SetTimes(const char* path, const struct timespec times[2]) override;
  int FolderSpace(const char* path, struct statvfs* space) override;
  bool ListFolder(const char* path, std::vector<std::string>* names) override;
  char* CurrentFolder(char* buffer, size_t size) override;
  std::FILE* OpenStream(int fd, const char* mode) override;
  std::FILE* OpenNamedStream(const char* path, const char* mode) override;
  size_t ReadStream(void* buffer, size_t size, size_t count, std::FILE* stream) override;
  size_t WriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) override;
  int FlushStream(std::FILE* stream) override;
  int SeekStream(std::FILE* stream, long offset, int origin) override;
  int CloseStream(std::FILE* stream) override;
};

// The file system every storage call goes through: the machine's own unless a test set
// another.
FileSystem& TheFileSystem();
// Tests: every storage call goes through `fs` from now on (nullptr: the machine's own
// again). Returns the one set before (nullptr for the machine's own).
FileSystem* SetFileSystemForTesting(FileSystem* fs);

}  // namespace velm
