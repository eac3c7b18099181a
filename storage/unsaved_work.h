#pragma once
// What this run has not saved yet. When the run must end at once (the terminal closed,
// SIGTERM), each list and the settings with changes that are not in their files are
// written to recovery files beside those files, in the files' own formats, never over
// the files themselves; the next start offers each one back.

#include <functional>
#include <string>
#include <vector>

namespace velm {

// Appended to a file's name for its recovery file: the whole name is longer than any data
// file's, so the data-file browser never lists it, and no clean-up takes it for a save's
// temporary file.
extern const char RECOVERY_SUFFIX[];  // ".UNSAVED"
// The lists whose unsaved changes are kept: the working set, the database with its
// deletion and new-registration lists, the addition list.
extern const int RECOVERED_KINDS[5];
constexpr int SETTINGS_KIND = -1;  // the settings record in a RecoveryFile

// The settings record as it is now is the one in its file (after a load or a save).
void MarkSettingsSaved();
// Whether the settings record, with the edits of an open settings form, differs from its
// file.
bool SettingsHaveUnsavedChanges();
// Whether a list that is open (loaded) holds records that its file does not.
bool ListHasUnsavedChanges(int kind);

// While a settings form is open, `apply` puts its edits into the settings record; the
// form is closed when the scope ends.
class PendingSettingsEdits {
 public:
  explicit PendingSettingsEdits(std::function<void()> apply);  // the form opened
  ~PendingSettingsEdits();  // the form closed: the edits of the one around it count again
  PendingSettingsEdits(const PendingSettingsEdits&) = delete;
  PendingSettingsEdits& operator=(const PendingSettingsEdits&) = delete;

 private:
  std::function<void()> previous_;
};

// The recovery file of a file (both in the program's form).
std::string RecoveryPathOf(const std::string& file);
// Writes each list and the settings with unsaved changes to its recovery file (crash-safe)
// and shows nothing: it runs while the program ends. The number of files written.
int KeepUnsavedWork();

// A recovery file found, and what it belongs to.
struct RecoveryFile {
  int kind = SETTINGS_KIND;  // a list kind, or SETTINGS_KIND
  std::string file;          // the file it belongs to
  std::string recovery;      // the recovery file
};
// The recovery files there are: the settings file's, or the lists' (in their data folders).
std::vector<RecoveryFile> FindRecoveryFiles(bool settings);
// The kept version becomes the file (the old one becomes the .BAK when backups are made)
// and the recovery file goes. 0, or the file error after its box.
int RestoreRecoveryFile(const RecoveryFile& r);
// The recovery file removed. 0, or the file error after its box.
int DiscardRecoveryFile(const RecoveryFile& r);

void ResetUnsavedWorkForTesting();  // nothing saved or pending, as at a fresh start

}  // namespace velm
