#pragma once
// The file error of the file layer. Operations never throw and show nothing: each sets the
// process-wide file error number (0 = success) and, on failure, the error name (the path or
// text the user should see). ShowFileError shows both.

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

const char* FileErrorText(int n);
void ShowFileError();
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
