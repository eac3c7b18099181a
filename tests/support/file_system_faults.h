#pragma once
// File systems for tests that make one storage call fail and leave the others to the
// machine, each in place of the machine's own while it lives.

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "storage/file_system.h"

namespace velm::test {

// Puts a file system in place of the one before while it lives.
class FileSystemInUse {
 public:
  explicit FileSystemInUse(FileSystem* fs) : previous_(SetFileSystemForTesting(fs)) {}
  ~FileSystemInUse() { SetFileSystemForTesting(previous_); }
  FileSystemInUse(const FileSystemInUse&) = delete;
  FileSystemInUse& operator=(const FileSystemInUse&) = delete;

 private:
  FileSystem* previous_;
};

// A disk that fills: once FailWritesAfter(n) is called, the stream write that goes past n
// more bytes fails as on a full disk (ENOSPC, nothing of it written); the writes after it
// succeed again.
class FullDisk : public PosixFileSystem {
 public:
  // The write that goes past `bytes` more bytes fails (-1: none does).
  void FailWritesAfter(int64_t bytes) { left_ = bytes; }
  size_t WriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) override {
    const int64_t n = static_cast<int64_t>(size * count);
    if (left_ >= 0) {
      if (n > left_) {
        left_ = -1;
        errno = ENOSPC;
        return 0;
      }
      left_ -= n;
    }
    return PosixFileSystem::WriteStream(buffer, size, count, stream);
  }

 private:
  int64_t left_ = -1;
  FileSystemInUse inUse_{this};
};

// Every flush of a folder fails with `error` (an errno) while it lives.
class FailingFolderSyncs : public PosixFileSystem {
 public:
  explicit FailingFolderSyncs(int error) : error_(error) {}
  int SyncFolder(int) override {
    errno = error_;
    return -1;
  }

 private:
  int error_;
  FileSystemInUse inUse_{this};
};

}  // namespace velm::test
