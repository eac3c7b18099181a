#pragma once
// The choice of a data file from the list of a directory: the file list (in the record
// store's list 9), its sorting, the browser screen and the view of a file's first records.

#include <cstdint>
#include <string>

namespace velm {

constexpr int FILE_LIST_STORE = 9;
extern const char* const SYSTEM_FILE_COMMENT;

struct FileListEntry {
  uint8_t header[128] = {};
  uint8_t info[256] = {};  // unscrambled; offset 108 holds the file-date key
  int16_t valid = 0;
  char displayName[13] = {};
};
void EncodeFileListEntry(const FileListEntry& e, uint8_t out[512]);
void DecodeFileListEntry(const uint8_t in[512], FileListEntry* e);

int32_t FileDateKey(uint16_t date, uint16_t time);

int BuildFileList(const std::string& directory, int kind, int* count);
enum FileSortKey { SORT_BY_NAME = 0, SORT_BY_STAMP = 1, SORT_BY_FILE_DATE = 2 };
void SortFileList(FileSortKey by, bool descending);
int file_list_count();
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
