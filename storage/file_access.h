#pragma once
// Every file and directory operation of the program. Operations never throw and show
// nothing: each sets the process-wide file error number (0 = success) and, on failure,
// the error name (the path or text the user should see). ShowFileError shows both.
//
// Paths are the program's own DOS form (backslash or slash, optional drive letter, no
// case). They map to POSIX paths: the drive letter is dropped (every drive is this
// machine's one file system, a fixed disk), backslashes become slashes, and a name that
// does not exist as written is looked up without regard to case, so that files copied from
// the original platform open. New files are written crash-safe: into a temporary file in
// the same directory that takes the name only when it is complete.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace velm {

extern const char* const FILE_ERROR_MESSAGES[50];

int LastFileError();
int SetFileError(int n);  // returns the previous number
void NoteFileName(const char* text);
const char* FileErrorName();
// Why the system refused the last operation, in English ("Permission denied"); "" when
// the error has no such reason.
const char* FileErrorReason();
// The system's text for an errno in English (the C locale), whatever the user's locale.
std::string SystemErrorText(int error);

// The file a write to a host path lands in: a symbolic link is followed to its target
// (also one that does not exist yet), so that the link stays a link.
std::string WriteTargetOf(const std::string& host);
// Why a file may not be written at a host path (links already followed), in English: a
// directory, device or read-only file in its place, or a folder that takes no files; ""
// when it may.
std::string WriteRefusalText(const std::string& host);
const char* FileErrorText(int n);
void ShowFileError();
void ShowStoreError(int list);

int CheckDrive(const char* path, bool forWriting);
int CheckDriveNumber(int drive, bool forWriting);

// The POSIX path of a program path, resolved without regard to case where the exact name
// does not exist.
std::string HostPath(const char* path);
// The absolute host path; false (error 46) when it does not fit the host's path limit.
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

std::FILE* OpenReadBinary(const char* path);
std::FILE* OpenWriteBinary(const char* path);
std::FILE* OpenWriteText(const char* path);
std::FILE* OpenReadText(const char* path);
std::FILE* OpenAppendText(const char* path);
// Closes; a file opened for writing takes its name here, unless a write to it failed, in
// which case it is dropped and the old file (if any) stays as it was.
int CloseFile(std::FILE* handle, const char* path);
int SeekFile(std::FILE* handle, long offset, int origin, const char* path);
int ReadBlock(void* buffer, size_t n, std::FILE* handle, const char* path);
int WriteBlock(const void* buffer, size_t n, std::FILE* handle, const char* path);
int WriteTextLine(const char* text, size_t length, std::FILE* handle, const char* path);
// A line of the text exports, ended with CR LF whatever the file's mode.
int WriteCrLfLine(std::FILE* handle, const char* path, const std::string& line);

int ReadWholeFile(const char* path, void* buffer, size_t n);
int WriteWholeFile(const char* path, const void* buffer, size_t n);
int ReadAt(const char* path, void* buffer, size_t n, long offset);

int MakeDirectory(const char* path);
int MakeDirectoryPath(const char* path);
// Packed DOS words: date (year - 1980) << 9 | month << 5 | day; time h << 11 | m << 5 | s / 2.
int GetFileTime(const char* path, uint16_t* date, uint16_t* time);
int SetFileTime(const char* path, uint16_t date, uint16_t time);
int CopyFile(const char* target, const char* source);
int RenameFile(const char* path, const char* newPath);
std::string ShortNameOf(const char* path);  // "%-8s%-4s" of name and extension
std::string BackupName(const char* path);   // the same name with the extension "BAK"
int MakeBackup(const char* path);
int RestoreBackup(const char* path);

// 0 when a save may replace (or create) the file, else `error` with the reason: a
// directory, device or read-only file in its place, or a folder that does not take files.
int CheckWritable(const char* path, int error);
// Removes a .BAK that is only a second name of its file (left by an interrupted save of an
// earlier version): rewriting the file in place would change that "backup" too.
void RemoveBackupLinkedTo(const char* path);
// Every .BAK of a directory that is the same file as its data file, removed.
void RemoveLinkedBackups(const char* directory);

// A backup being made for a save: it takes the .BAK name only once the save is complete.
struct PendingBackup {
  std::string temporary;
  std::string final;
};
// Checks that the file may be written (error 20) and makes its new backup under a
// temporary name; the old .BAK stays as it is.
int BeginBackup(const char* path, PendingBackup* backup);
// The new backup replaces the old .BAK; the folder is flushed.
int CommitBackup(PendingBackup* backup, const char* path);
// The new backup is removed; the old .BAK stays.
void DiscardBackup(PendingBackup* backup);
// Saves a file through a backup: `save` writes the file (crash-safe, so a failure leaves
// it untouched); on success the old file becomes the .BAK, on failure the file and the old
// .BAK stay as they were. A missing file is saved without a backup. Once the file is saved
// the save is done (0): an old file that cannot become the .BAK is a warning, and the
// earlier .BAK stays.
int SaveThroughBackup(const char* path, const std::function<int()>& save);

// A damaged file replaced by a copy of its .BAK: the file is kept aside under its name
// plus ".DAMAGED-" and the date (with "-2", "-3"... when that name is taken; longer than
// 12 characters, so the data-file browser never lists it), and the .BAK's contents take
// the file's name, so that the next save's backup never copies the damaged file over the
// .BAK, which stays as it is. The file's name is never without a file. 0 and the host path
// of the kept file in *aside, or the file error (42 for the copy, 41 for the names).
int TakeBackupInstead(const char* path, std::string* aside);

constexpr size_t WORK_AREA_BYTES = 10240;
// The one shared 10 KB work area; nullptr (after a notice) for a larger request.
uint8_t* WorkArea(size_t size);

// Tests: the write that goes past so many more bytes fails as on a full disk (-1: never).
void FailWritesAfterForTesting(int64_t bytes);
// What a save that was done could not do as well: the folder not flushed (the save may not
// survive a power cut), no new .BAK, the old owner or group not kept. `name` is the file's
// path, `text` the message with its reason, for the error box's two lines.
struct SaveWarning {
  std::string name;
  std::string text;
};
// Shows each warning in the error box (the file, then the text) and forgets them. Every
// caller of a save calls it once the save is over.
void ShowSaveWarnings();
// Tests: every flush of a folder fails with this errno from now on (0: they succeed).
void FailDirectorySyncsForTesting(int error);

// Removes the temporary files that saves killed part-way left in a directory.
void RemoveStaleSaveFiles(const char* directory);

}  // namespace velm
