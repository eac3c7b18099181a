#pragma once
// The record lists of the program and their data files: the table of kinds, loading and
// saving a list (optionally scrambled, optionally under a backup copy), creating an empty
// file, the start-up test of the data directories and the test of a chosen file name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cd_record.h"

namespace velm {

enum DataKind { DATA = 0, SHUF = 1, BAGR = 2, DEL_ = 3, ADD_ = 4, NEW_ = 5, REF_ = 6, TVCD = 7, TVAT = 8, FGET = 9 };
constexpr int DATA_KIND_COUNT = 10;
// The largest database count (-d): each unit holds the same number of records.
constexpr int MOST_DATABASE_COUNT = 20;

struct DataFileKind {
  const char* kind;
  const char* identifier;
  const char* defaultFile;
  const char* title;  // nullptr for the kinds without a record list
  int directory;      // data directory 1, 2 or 3
  int fixedCapacity;  // 0: from databaseCount
  int capacityPerUnit;
};
extern const DataFileKind DATA_FILE_KINDS[DATA_KIND_COUNT];
extern const char* const SYSTEM_FILE_NAMES[11];

// The data-file layer's state, in one place.
struct DataFileState {
  int databaseCount = 1;
  bool scramble = true;    // off for the run with -NOTCIPHER
  bool kindTest = true;    // off for the next header read only
  bool commentFlag = false;
  std::string comment;     // the one file memo text of the run
  int loaded[DATA_KIND_COUNT] = {};
  std::string namedFilePath[DATA_KIND_COUNT + 1];
};
DataFileState& data_file_state();
void ResetDataFileStateForTesting();

int ListCapacity(int kind);
std::string DataDirectory(int n);  // data directory 1, 2 or 3 from the settings
std::string DataFilePath(int kind);
std::string& NamedFilePath(int kind);

int GetListRecord(int kind, int index, CdRecord* record);
int PutListRecord(int kind, int index, const CdRecord& record);
// Slot `index` of list `kind` emptied (a cleared record written into it).
int ClearListSlot(int kind, int index);
int CountInUse(int kind, int* count);
int ClearListFrom(int kind, int start);
int CompactList(int kind);

// path nullptr: the kind's default file. A file that fails its checks, with a whole .BAK
// beside it, comes with the offer to open the .BAK instead (OfferBackupInstead).
int LoadList(int kind, const char* path, int* loaded);
int SaveList(int kind, const char* path);
// The bytes SaveList would write for a list now, without a question (the memo of the
// run, a new creation stamp); empty when the list cannot be read.
std::vector<uint8_t> ListFileBytes(int kind);
// Whether the list holds exactly the records of the file at `path` (its records in use,
// in order, as a save would write them); a missing or unreadable file matches only an
// empty list. Shows nothing.
bool ListMatchesFile(int kind, const char* path);
int CreateDataFile(int kind);
int SaveListWithBackup(int kind, int direct);
int LoadDefaultList(int kind, int* loaded);
int CheckDataDirectories();
int ReadDataFileHeader(const char* path, int expectedKindWord);
// The settings file's header test: no kind test, and both the mark and the version
// message when both are wrong.
int CheckSettingsHeader(const char* path);
int CheckUserFileName(const char* name, bool askOverwrite, bool showMessages);

// What a data or settings file looks like, without loading it or showing anything.
enum class FileState {
  Whole,
  Damaged,     // it fails its header, mark, version, kind, count or length checks
  Unreadable,  // missing, not a regular file, or refused
};
// expectedKindWord 0: any kind.
FileState ExamineDataFile(const char* path, int expectedKindWord);
// After a file failed to load: when `examine` finds it damaged and its .BAK whole, asks
// whether to open the .BAK instead; yes keeps the damaged file aside and makes the .BAK's
// contents the file (TakeBackupInstead), and says where the damaged file went. True when
// the file was replaced and may be read again; no changes nothing.
bool OfferBackupInstead(const char* path, const std::function<FileState(const char*)>& examine);

// A record image read from a file: every text slot ends inside itself.
void TerminateRecordTexts(CdRecord* r);

}  // namespace velm
