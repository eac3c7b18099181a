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

// 0 when the path's drive letter (if any) names a drive, else BAD_DRIVE with the path as
// the error name. Every drive is this machine's fixed disk, ready for reading and writing.
int CheckDrive(const char* path, bool forWriting);
// 0 for a drive number from 1 (A) to 26 (Z), else BAD_DRIVE.
int CheckDriveNumber(int drive, bool forWriting);

// The POSIX path of a program path, resolved without regard to case where the exact name
// does not exist.
std::string HostPath(const char* path);
// The absolute host path; false (PATH_TOO_LONG) when it does not fit the host's path limit.
bool FullPath(const char* path, std::string* out);

// Whether the path (links followed) is a regular file.
bool FileExists(const char* path);
// True when the name (links followed) is a directory, device, FIFO or socket.
bool ExistsButNotRegular(const char* path);
// Whether anything is at the full path (the root always is): a folder, or a file in its
// place, which a folder cannot then be made over.
bool DirectoryExists(const char* path);
// Whether the path (links followed) is a directory.
bool IsDirectory(const char* path);
// Normal files of a directory matching a wildcard pattern ("DIR\*.VLM"), in name order.
// 0 and the name, or -1 when there is none (no more).
int FindFirstFile(const char* pattern, std::string* name);
int FindNextFile(std::string* name);  // the next name of FindFirstFile's list, or -1
// 0 and the size of a regular file (at most INT32_MAX), or NOT_FOUND.
int FileSize(const char* path, int32_t* size);
// 0 with the bytes free for this user on the current folder's disk and its block size, or
// FREE_SPACE_FAILED. Drive 0 is the current one.
int DiskFreeSpace(int drive, int64_t* bytes, int32_t* clusterBytes);
// 0 when a file of `size` bytes fits where the path is (the blocks of a file it replaces
// count as free), else DISK_FULL.
int CheckSpaceFor(const char* path, int64_t size);
// 0 when the regular file is removed; NOT_FOUND, or DELETE_FAILED with the reason.
int DeleteFile(const char* path);

// 0 when the folder is made; MAKE_FOLDER_FAILED with the reason.
int MakeDirectory(const char* path);
// Makes each missing folder of a path shorter than 80 characters. 0, or MAKE_FOLDER_FAILED
// for a path too long, empty, ending in a separator or already there.
int MakeDirectoryPath(const char* path);
// Packed DOS words: date (year - 1980) << 9 | month << 5 | day; time h << 11 | m << 5 | s / 2.
// 0 and the modification time in local time, or NOT_FOUND / GET_TIME_FAILED.
int GetFileTime(const char* path, uint16_t* date, uint16_t* time);
// 0 when the file's access and modification times are set; NOT_FOUND / SET_TIME_FAILED.
int SetFileTime(const char* path, uint16_t date, uint16_t time);
// 0 when the file has the new name; NOT_FOUND, or RENAME_FAILED with the reason.
int RenameFile(const char* path, const char* newPath);
std::string ShortNameOf(const char* path);  // "%-8s%-4s" of name and extension
std::string BackupName(const char* path);   // the same name with the extension "BAK"

}  // namespace velm
