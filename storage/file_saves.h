#pragma once
// Saves through backups, copies, and a damaged file's replacement by its backup.

#include <functional>
#include <string>

namespace velm {

// Copies a file (crash-safe) with its modification time. 0; COPY_ONTO_ITSELF for the same
// file, DISK_FULL when it would not fit, COPY_SIZE_WRONG when the copy came out short, or
// the error of the failing step.
int CopyFile(const char* target, const char* source);
// The file's .BAK made now (a second name of it, or a copy). 0, or the error of BeginBackup
// and CommitBackup.
int MakeBackup(const char* path);
// The .BAK takes the file's name in one step. 0; NOT_FOUND, or RESTORE_BACKUP_FAILED.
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
// Checks that the file may be written (CANNOT_OPEN_WRITE) and makes its new backup under a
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
// of the kept file in *aside, or the file error (BACKUP_FAILED for the copy, RENAME_FAILED
// for the names).
int TakeBackupInstead(const char* path, std::string* aside);

}  // namespace velm
