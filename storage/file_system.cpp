/*
 * Passes each storage operation straight to its POSIX or C library call, so results and errno come
 * back to the caller unchanged. Callers get their object from TheFileSystem(), which picks between
 * one stateless static instance and a replacement set at run time. Nothing here retries or
 * completes a short read or write; that is left to the caller.
 */
#include "storage/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velm {

int PosixFileSystem::Open(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int PosixFileSystem::Close(int fd) { return close(fd); }
ssize_t PosixFileSystem::Read(int fd, void* buffer, size_t n) { return read(fd, buffer, n); }
ssize_t PosixFileSystem::Write(int fd, const void* buffer, size_t n) { return write(fd, buffer, n); }

ssize_t PosixFileSystem::ReadAtOffset(int fd, void* buffer, size_t n, off_t offset) {
  return pread(fd, buffer, n, offset);
}

ssize_t PosixFileSystem::WriteAtOffset(int fd, const void* buffer, size_t n, off_t offset) {
  return pwrite(fd, buffer, n, offset);
}

int PosixFileSystem::Truncate(int fd, off_t length) { return ftruncate(fd, length); }
int PosixFileSystem::SyncFile(int fd) { return fsync(fd); }
int PosixFileSystem::SyncFolder(int fd) { return fsync(fd); }
int PosixFileSystem::Fstat(int fd, struct stat* st) { return fstat(fd, st); }
int PosixFileSystem::Stat(const char* path, struct stat* st) { return stat(path, st); }
int PosixFileSystem::Lstat(const char* path, struct stat* st) { return lstat(path, st); }
int PosixFileSystem::Fchown(int fd, uid_t owner, gid_t group) { return fchown(fd, owner, group); }
int PosixFileSystem::Fchmod(int fd, mode_t mode) { return fchmod(fd, mode); }
int PosixFileSystem::Lock(int fd, int command, struct flock* lock) { return fcntl(fd, command, lock); }
// The pattern is overwritten with the chosen name, so it must be a writable, zero-ended buffer.
// The file starts with mode 0600, which is why OpenForWriting sets the permissions afterwards.
int PosixFileSystem::MakeTemporary(char* pattern) { return mkstemp(pattern); }
// Replaces an existing target in one step, but only within one file system; so a save's temporary
// file is made beside its target.
int PosixFileSystem::Rename(const char* from, const char* to) { return rename(from, to); }
// Unlike Rename, fails with EEXIST when `to` already exists.
int PosixFileSystem::Link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }
int PosixFileSystem::Unlink(const char* path) { return unlink(path); }
int PosixFileSystem::MakeFolder(const char* path, mode_t mode) { return mkdir(path, mode); }
int PosixFileSystem::Access(const char* path, int mode) { return access(path, mode); }

// A longer target is cut off without an error, so a result equal to `size` may be incomplete.
ssize_t PosixFileSystem::ReadLink(const char* path, char* buffer, size_t size) {
  return readlink(path, buffer, size);
}

int PosixFileSystem::SetTimes(const char* path, const struct timespec times[2]) {
  return utimensat(AT_FDCWD, path, times, 0);
}

int PosixFileSystem::FolderSpace(const char* path, struct statvfs* space) { return statvfs(path, space); }

// Names are appended: what the vector already holds stays.
bool PosixFileSystem::ListFolder(const char* path, std::vector<std::string>* names) {
  DIR* d = opendir(path);
  if (!d) return false;
  while (struct dirent* e = readdir(d)) names->push_back(e->d_name);
  closedir(d);
  return true;
}

char* PosixFileSystem::CurrentFolder(char* buffer, size_t size) { return getcwd(buffer, size); }
// On success the stream owns the descriptor and CloseStream closes it; on failure the caller must
// still close it.
std::FILE* PosixFileSystem::OpenStream(int fd, const char* mode) { return fdopen(fd, mode); }

std::FILE* PosixFileSystem::OpenNamedStream(const char* path, const char* mode) {
  return std::fopen(path, mode);
}

// Counts whole items: with size 8 and count 1, a file with 5 bytes left gives 0.
size_t PosixFileSystem::ReadStream(void* buffer, size_t size, size_t count, std::FILE* stream) {
  return std::fread(buffer, size, count, stream);
}

size_t PosixFileSystem::WriteStream(const void* buffer, size_t size, size_t count, std::FILE* stream) {
  return std::fwrite(buffer, size, count, stream);
}

// Hands the buffered bytes to the system only; CloseFile calls SyncFile next to get them to disk.
int PosixFileSystem::FlushStream(std::FILE* stream) { return std::fflush(stream); }
int PosixFileSystem::SeekStream(std::FILE* stream, long offset, int origin) { return std::fseek(stream, offset, origin); }
// The stream is gone even when this fails, so it must not be closed again.
int PosixFileSystem::CloseStream(std::FILE* stream) { return std::fclose(stream); }

namespace {

PosixFileSystem g_posix;
FileSystem* g_testing = nullptr;  // the file system a test set, or nullptr

}  // namespace

FileSystem& TheFileSystem() { return g_testing ? *g_testing : g_posix; }

// `fs` is not owned and must outlive its use; passing the returned pointer back restores the
// earlier state.
FileSystem* SetFileSystemForTesting(FileSystem* fs) {
  FileSystem* previous = g_testing;
  g_testing = fs;
  return previous;
}

}  // namespace velm
