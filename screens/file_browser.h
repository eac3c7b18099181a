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
void SortFileList(int by, bool descending);
int file_list_count();
int GetFileListEntry(int index, FileListEntry* e);

// outKey: 0 an entry was selected (outIndex), 1 type a name (f･9), 2 cancelled.
int ChooseDataFile(int kind, const std::string& directory, int column, int row, int* outIndex, int* outKey);
int ShowFileContents(const std::string& path, int kind, const char* comment);

}  // namespace velm
