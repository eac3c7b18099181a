#pragma once
// The last check before a data or settings file is replaced: a read-only run refuses
// every save, and a file that changed on disk since this run read or wrote it (another
// program, a copy from a backup) is overwritten only when the user says so.

namespace velm {

// 0 when a save of `path` (the program's form) may go ahead; -1 after the refusal's
// message, or when the user would rather keep the file as it is on disk.
int ConfirmSave(const char* path);
// The file at `path` as it is now on disk is the one this run knows (after a load or a
// save of it).
void NoteFileKnown(const char* path);
// Whether the file at `path` changed on disk since NoteFileKnown (false for a file this
// run never read or wrote, and for one that is gone).
bool FileChangedOnDisk(const char* path);
void ForgetKnownFiles();  // no file is known any more (tests, and a fresh start)

}  // namespace velm
