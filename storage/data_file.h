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

// The kinds of data file, also the record store's lists: the first seven hold CD records.
enum DataKind { DATA = 0, SHUF = 1, BAGR = 2, DEL_ = 3, ADD_ = 4, NEW_ = 5, REF_ = 6, TVCD = 7, TVAT = 8, FGET = 9 };
constexpr int DATA_KIND_COUNT = 10;  // the kinds
// The largest database count (-d): each unit holds the same number of records.
constexpr int MOST_DATABASE_COUNT = 20;

// One kind of data file: its four letters, the name of its file as a chosen file ("DATA0001"),
// its default file, its title and where its records live.
struct DataFileKind {
  const char* kind;
  const char* identifier;
  const char* defaultFile;
  const char* title;  // nullptr for the kinds without a record list
  int directory;      // data directory 1, 2 or 3
  int fixedCapacity;  // 0: from databaseCount
  int capacityPerUnit;
};
extern const DataFileKind DATA_FILE_KINDS[DATA_KIND_COUNT];  // by DataKind
// The settings file and the default data files: names a chosen file may not take.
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
DataFileState& data_file_state();  // the one state of the run
void ResetDataFileStateForTesting();  // the state of a fresh start, no file known

// The slots of a kind's list: fixed, or so many for each database unit; 0 for no kind.
int ListCapacity(int kind);
std::string DataDirectory(int n);  // data directory 1, 2 or 3 from the settings
// The kind's default file in its data directory ("" for no kind).
std::string DataFilePath(int kind);
// The file last chosen for a kind (its identifier's file in its data directory until one
// is), to be read or changed in place.
std::string& NamedFilePath(int kind);

// A record of a list; 0, or -1 (with a cleared record) after the error box.
int GetListRecord(int kind, int index, CdRecord* record);
// A record into a list's slot; 0, or -1 after the error box.
int PutListRecord(int kind, int index, const CdRecord& record);
// Slot `index` of list `kind` emptied (a cleared record written into it).
int ClearListSlot(int kind, int index);
// The records in use of a list in *count; 0, or -1 after the error box.
int CountInUse(int kind, int* count);
// Every slot from `start` on emptied; 0, or -1 after the store's error box.
int ClearListFrom(int kind, int start);
// The records in use moved up, in order, to the first slots (the others keep what they
// held); 0, or -1 after the error box.
int CompactList(int kind);

// path nullptr: the kind's default file. A file that fails its checks, with a whole .BAK
// beside it, comes with the offer to open the .BAK instead (OfferBackupInstead).
// 0 with *loaded 1, or the error after its box (*loaded 0).
int LoadList(int kind, const char* path, int* loaded);
// Writes the list (crash-safe) to `path`, or its default file, after ConfirmSave, the
// creation-stamp question (SHIFT held) and the memo; 0, or -1 / the file error after its
// box.
int SaveList(int kind, const char* path);
// The bytes SaveList would write for a list now, without a question (the memo of the
// run, a new creation stamp); empty when the list cannot be read.
std::vector<uint8_t> ListFileBytes(int kind);
// Whether the list holds exactly the records of the file at `path` (its records in use,
// in order, as a save would write them); a missing or unreadable file matches only an
// empty list. Shows nothing.
bool ListMatchesFile(int kind, const char* path);
// The kind's default file made anew with every slot empty, and the list emptied; 0, or -1
// / the file error after its box.
int CreateDataFile(int kind);
// SaveList to the default file, through a backup unless `direct` is SAVE_DIRECT; the
// save's warnings shown after it. 0, or the error after its box.
int SaveListWithBackup(int kind, int direct);
// The kind's default file loaded, or made when the user agrees; 0, ANSWER_CANCEL from
// CheckDataDirectories, or -1.
int LoadDefaultList(int kind, int* loaded);
// Each data directory tested (retry, ignore or cancel a bad drive) and offered to be made
// when missing; 0, or ANSWER_CANCEL when the user cancels.
int CheckDataDirectories();
// The header test of a data file (the kind test unless it was turned off for this read);
// 0, BAD_HEADER or -1 after the message, or the read's error after its box.
int ReadDataFileHeader(const char* path, int expectedKindWord);
// The settings file's header test: no kind test, and both the mark and the version
// message when both are wrong.
int CheckSettingsHeader(const char* path);
// 0 when a file name typed by the user may be used: an 8.3 name that is no system file
// and, with `askOverwrite`, not an existing file the user would keep; else -1 (after the
// message with `showMessages`).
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
