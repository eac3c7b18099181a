#pragma once
// The choice of a data file from the list of a directory: the file list (in the record
// store's list 9), its sorting, the browser screen and the view of a file's first records.

#include <cstdint>
#include <string>

namespace velm {

// The record store list that holds the file list.
constexpr int FILE_LIST_STORE = 9;
// The memo shown for velm's own files, which have none (Shift-JIS).
extern const char* const SYSTEM_FILE_COMMENT;

// One file of the list: its header and information blocks and its shown name.
struct FileListEntry {
  uint8_t header[128] = {};
  uint8_t info[256] = {};  // unscrambled; offset 108 holds the file-date key
  int16_t valid = 0;
  char displayName[13] = {};
};
// An entry as the 512 bytes of its record-store slot.
void EncodeFileListEntry(const FileListEntry& e, uint8_t out[512]);
// An entry from the 512 bytes of its record-store slot.
void DecodeFileListEntry(const uint8_t in[512], FileListEntry* e);

// A file's DOS date and time as one number that sorts as they do.
int32_t FileDateKey(uint16_t date, uint16_t time);

// The data files of `kind` in `directory` listed (newest first), *count of them; 0, or
// the error shown.
int BuildFileList(const std::string& directory, int kind, int* count);
// What the file list is sorted by: the name, the creation stamp or the file's date.
enum FileSortKey { SORT_BY_NAME = 0, SORT_BY_STAMP = 1, SORT_BY_FILE_DATE = 2 };
// The file list sorted by `by`, descending or ascending.
void SortFileList(FileSortKey by, bool descending);
// The entries in the file list.
int file_list_count();
// An entry of the file list; 0, or -1 after the record store's error.
int GetFileListEntry(int index, FileListEntry* e);

// How the file browser was left.
enum class FileChoice {
  CHOSEN = 0,     // an entry was chosen (its index in *outIndex)
  TYPE_NAME = 1,  // f･9: the user types a name
  CANCELLED = 2,
};
// The browser over the file list of `directory` (kind's files) at (column, row); 0, with
// *outChoice how it was left.
int ChooseDataFile(int kind, const std::string& directory, int column, int row, int* outIndex, FileChoice* outChoice);
// The first records of the data file at `path` with its memo; key::RETURN when the user
// chose the file, key::ESC when back to the list (or the file did not read).
int ShowFileContents(const std::string& path, int kind, const char* comment);

}  // namespace velm
