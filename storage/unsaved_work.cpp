#include "storage/unsaved_work.h"

#include <cstring>

#include "storage/data_file.h"
#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "storage/run_lock.h"
#include "storage/system_control.h"

namespace velm {

const char RECOVERY_SUFFIX[] = ".UNSAVED";
const int RECOVERED_KINDS[5] = {SHUF, DATA, DEL_, NEW_, ADD_};

namespace {

struct UnsavedWorkState {
  std::vector<uint8_t> savedSettings;  // the settings file's image at the last load or save
  std::function<void()> pendingSettings;
};
UnsavedWorkState g_unsaved;

// Writes bytes to a recovery file: crash-safe, so an earlier recovery file stays whole
// until the new one is complete.
bool WriteRecovery(const std::string& file, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  const std::string path = RecoveryPathOf(file);
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size()) == 0;
}

}  // namespace

void MarkSettingsSaved() { g_unsaved.savedSettings = SettingsFileBytes(); }

bool SettingsHaveUnsavedChanges() {
  if (g_unsaved.savedSettings.empty()) return false;  // never read: nothing to keep
  if (g_unsaved.pendingSettings) g_unsaved.pendingSettings();
  return SettingsFileBytes() != g_unsaved.savedSettings;
}

bool ListHasUnsavedChanges(int kind) {
  if (kind < 0 || kind >= DATA_KIND_COUNT || !data_file_state().loaded[kind]) return false;
  return !ListMatchesFile(kind, DataFilePath(kind).c_str());
}

PendingSettingsEdits::PendingSettingsEdits(std::function<void()> apply)
    : previous_(std::move(g_unsaved.pendingSettings)) {
  g_unsaved.pendingSettings = std::move(apply);
}

PendingSettingsEdits::~PendingSettingsEdits() { g_unsaved.pendingSettings = std::move(previous_); }

std::string RecoveryPathOf(const std::string& file) { return file + RECOVERY_SUFFIX; }

int KeepUnsavedWork() {
  // A read-only run writes nothing into folders another run may own.
  if (ReadOnlyRun()) return 0;
  int written = 0;
  if (SettingsHaveUnsavedChanges() && WriteRecovery(SYSTEM_CONTROL_FILE, SettingsFileBytes())) ++written;
  for (int kind : RECOVERED_KINDS)
    if (ListHasUnsavedChanges(kind) && WriteRecovery(DataFilePath(kind), ListFileBytes(kind))) ++written;
  return written;
}

std::vector<RecoveryFile> FindRecoveryFiles(bool settings) {
  std::vector<RecoveryFile> found;
  auto look = [&found](int kind, const std::string& file) {
    const std::string recovery = RecoveryPathOf(file);
    if (FileExists(recovery.c_str()) && !ExistsButNotRegular(recovery.c_str())) found.push_back({kind, file, recovery});
  };
  if (settings) {
    look(SETTINGS_KIND, SYSTEM_CONTROL_FILE);
  } else {
    for (int kind : RECOVERED_KINDS) look(kind, DataFilePath(kind));
  }
  return found;
}

int RestoreRecoveryFile(const RecoveryFile& r) {
  // Only a whole file of the right kind takes the file's place.
  const int header = r.kind == SETTINGS_KIND ? CheckSettingsHeader(r.recovery.c_str())
                                             : ReadDataFileHeader(r.recovery.c_str(), r.kind + 1);
  if (header != 0) return header;
  int32_t size = 0;
  if (FileSize(r.recovery.c_str(), &size) != 0) {
    ShowFileError();
    return LastFileError();
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (ReadWholeFile(r.recovery.c_str(), bytes.data(), bytes.size()) != 0) {
    ShowFileError();
    return LastFileError();
  }
  const int direct = system_control().backupFiles();
  auto write = [&] { return WriteWholeFile(r.file.c_str(), bytes.data(), bytes.size()); };
  int result = direct == SAVE_DIRECT || !FileExists(r.file.c_str()) ? write() : SaveThroughBackup(r.file.c_str(), write);
  if (result != 0) {
    ShowFileError();
    return result;
  }
  ShowSaveWarnings();  // restored, but perhaps without a new .BAK or a flushed folder
  return DiscardRecoveryFile(r);
}

int DiscardRecoveryFile(const RecoveryFile& r) {
  if (DeleteFile(r.recovery.c_str()) == 0) return 0;
  ShowFileError();
  return LastFileError();
}

void ResetUnsavedWorkForTesting() { g_unsaved = UnsavedWorkState{}; }

}  // namespace velm
