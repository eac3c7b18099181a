#pragma once
// The file error of the file layer. Operations never throw and show nothing: each sets the
// process-wide file error number (0 = success) and, on failure, the error name (the path or
// text the user should see). ShowFileError shows both.

#include <string>

namespace velm {

// The file error numbers. Each stands for its message in FILE_ERROR_MESSAGES; the numbers
// are those the program has always shown and kept, so they never change.
namespace file_error {
// One file error number.
enum Code : int {
  NONE = 0,                      // no error
  WRITE_PROTECTED = 1,
  BAD_DRIVE = 2,                 // a drive letter outside A to Z
  DRIVE_NOT_READY = 3,
  BAD_COMMAND = 4,
  DATA_ERROR = 5,
  BAD_REQUEST = 6,
  DISK_SEEK_ERROR = 7,
  UNKNOWN_DISK = 8,
  SECTOR_NOT_FOUND = 9,
  OUT_OF_PAPER = 10,
  WRITE_FAULT = 11,
  READ_FAULT = 12,
  ERROR_0C = 13,
  ERROR_0D = 14,
  ERROR_0E = 15,
  BAD_DISK_CHANGE = 16,
  OTHER_DISK_ERROR = 17,
  CANNOT_OPEN_APPEND = 18,
  CANNOT_OPEN_READ = 19,
  CANNOT_OPEN_WRITE = 20,
  CANNOT_OPEN_READ_WRITE = 21,
  CANNOT_OPEN_WRITE_TEXT = 22,
  CANNOT_OPEN_APPEND_TEXT = 23,
  CANNOT_OPEN_READ_TEXT = 24,
  CLOSE_FAILED = 25,
  READ_FAILED = 26,
  WRITE_FAILED = 27,
  SEEK_FAILED = 28,
  NOT_FOUND = 29,                // no such file, or not a regular file
  FOLDER_NOT_FOUND = 30,
  DISK_FULL = 31,                // the disk or the quota is full
  MAKE_FOLDER_FAILED = 32,
  REMOVE_FOLDER_FAILED = 33,
  DELETE_FAILED = 34,
  GET_TIME_FAILED = 35,
  SET_TIME_FAILED = 36,
  GET_ATTRIBUTES_FAILED = 37,
  SET_ATTRIBUTES_FAILED = 38,
  FREE_SPACE_FAILED = 39,
  ZERO_INITIAL_SIZE = 40,
  RENAME_FAILED = 41,
  BACKUP_FAILED = 42,            // the .BAK could not be made
  RESTORE_BACKUP_FAILED = 43,
  ORIGINAL_FAILED = 44,
  RESTORE_ORIGINAL_FAILED = 45,
  WORK_AREA_OVERFLOW = 46,
  PATH_TOO_LONG = WORK_AREA_OVERFLOW,  // a path longer than the host takes
  BAD_HEADER = 47,               // not a data or settings file of the kind asked for
  COPY_ONTO_ITSELF = 48,
  COPY_SIZE_WRONG = 49,
  COUNT = 50                     // the number of messages
};
}  // namespace file_error

// The message of each file error number.
extern const char* const FILE_ERROR_MESSAGES[file_error::COUNT];

int LastFileError();  // the file error number of the last operation (0: none)
int SetFileError(int n);  // returns the previous number
void NoteFileName(const char* text);  // the error name from now on (nullptr: none)
const char* FileErrorName();  // the path or text of the last error
// Why the system refused the last operation, in English ("Permission denied"); "" when
// the error has no such reason.
const char* FileErrorReason();
// The system's text for an errno in English (the C locale), whatever the user's locale.
std::string SystemErrorText(int error);

// The message of a file error number; "ファイルエラー番号エラー！" for one outside the table.
const char* FileErrorText(int n);
// The error box of the last file error: its name, then its message and reason.
void ShowFileError();
// The error box of the record store's last status, with the list it failed on.
void ShowStoreError(int list);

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

}  // namespace velm
