#pragma once
// Names and paths of files and folders, and what can be asked of or done to a file by its
// name.
//
// Paths are the program's own DOS form (backslash or slash, optional drive letter, no
// case). They map to POSIX paths: the drive letter is dropped (every drive is this
// machine's one file system, a fixed disk), backslashes become slashes, and a name that
// does not exist as written is looked up without regard to case, so that files copied from
// the original platform open.

#include <cstdint>
#include <string>

namespace velm {

// The file a write to a host path lands in: a symbolic link is followed to its target
// (also one that does not exist yet), so that the link stays a link.
std::string WriteTargetOf(const std::string& host);
// Why a file may not be written at a host path (links already followed), in English: a
// directory, device or read-only file in its place, or a folder that takes no files; ""
// when it may.
std::string WriteRefusalText(const std::string& host);

int CheckDrive(const char* path, bool forWriting);
int CheckDriveNumber(int drive, bool forWriting);

// The POSIX path of a program path, resolved without regard to case where the exact name
// does not exist.
std::string HostPath(const char* path);
// The absolute host path; false (PATH_TOO_LONG) when it does not fit the host's path limit.
bool FullPath(const char* path, std::string* out);

bool FileExists(const char* path);
// True when the name (links followed) is a directory, device, FIFO or socket.
bool ExistsButNotRegular(const char* path);
bool DirectoryExists(const char* path);
bool IsDirectory(const char* path);
// Normal files of a directory matching a wildcard pattern ("DIR\*.VLM"), in name order.
// 0 and the name, or -1 when there is none (no more).
int FindFirstFile(const char* pattern, std::string* name);
int FindNextFile(std::string* name);
int FileSize(const char* path, int32_t* size);
int DiskFreeSpace(int drive, int64_t* bytes, int32_t* clusterBytes);
int CheckSpaceFor(const char* path, int64_t size);
int DeleteFile(const char* path);

int MakeDirectory(const char* path);
int MakeDirectoryPath(const char* path);
// Packed DOS words: date (year - 1980) << 9 | month << 5 | day; time h << 11 | m << 5 | s / 2.
int GetFileTime(const char* path, uint16_t* date, uint16_t* time);
int SetFileTime(const char* path, uint16_t date, uint16_t time);
int RenameFile(const char* path, const char* newPath);
std::string ShortNameOf(const char* path);  // "%-8s%-4s" of name and extension
std::string BackupName(const char* path);   // the same name with the extension "BAK"

}  // namespace velm
