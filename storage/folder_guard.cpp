/*
 * Locks the folders a run works in, or makes the run read-only, and offers back work left unsaved.
 * Guard turns the outcome of LockFolder into a GuardStep: a held folder ends the start, one that
 * takes no lock lets it go on read-only. The lines that explain a read-only run live in the
 * run-lock state, and g_guard only remembers whether they must still be shown. ShowReadOnlyNotice
 * and OfferRecoveredWork rely on what the guards decided, so they come after them.
 */
#include "storage/folder_guard.h"

#include <climits>
#include <vector>

#include "core/user_port.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/file_system.h"
#include "storage/run_lock.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kInUse = "このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj;

// The start's state: whether the read-only notice is still to be shown (it is shown once).
struct FolderGuardState {
  bool noticePending = false;
  bool noticeShown = false;
};
FolderGuardState g_guard;

// A folder as the user knows it: the settings folder by its full name.
std::string Shown(const std::string& dir) {
  if (!dir.empty() && dir != ".") return dir;
  char cwd[PATH_MAX];
  return TheFileSystem().CurrentFolder(cwd, sizeof cwd) ? cwd : ".";
}

std::string InUseLine(const std::string& dir, const LockHolder& holder) {
  return std::string("velm: ") + kInUse + " " + LockHolderText(Shown(dir), holder) + "\n" +
         "velm: -r で読み出し専用で起動できます。\n"_sj;
}

// One folder: locked, or why not. END with *message when another run holds it.
GuardStep Guard(const std::string& dir, bool readOnly, std::string* message) {
  LockHolder holder;
  if (readOnly) {
    // With -r no lock is taken; the folder is only probed for a holder, and a held one does not
    // end the run.
    if (FolderLockHolder(dir, &holder)) {
      SetReadOnlyRun(kInUse, LockHolderText(Shown(dir), holder) + "  読み出し専用"_sj);
      g_guard.noticePending = true;
    } else if (!ReadOnlyRun()) {
      // Set only if no reason stands yet, so a free data folder does not wipe out the holder named
      // for the settings folder.
      SetReadOnlyRun("読み出し専用で起動しています (-r)。"_sj, "保存はできません。"_sj);
    }
    return GuardStep::GO_ON;
  }
  std::string reason;
  switch (LockFolder(dir, &holder, &reason)) {
    case LockOutcome::LOCKED: return GuardStep::GO_ON;
    case LockOutcome::HELD: *message = InUseLine(dir, holder); return GuardStep::END;
    case LockOutcome::CANNOT_LOCK:
      SetReadOnlyRun("ﾛｯｸﾌｧｲﾙを作れません。読み出し専用で起動します。"_sj, Shown(dir) + " (" + reason + ")");
      // The run goes on, but the next folder is still tried for a lock and can still end the start
      // if another run holds it.
      g_guard.noticePending = true;
      return GuardStep::GO_ON;
  }
  return GuardStep::GO_ON;
}

// The list a recovery file belongs to, for the question.
std::string WhatWasKept(const RecoveryFile& r) {
  // SETTINGS_KIND is tested first, so it is never used as an index into DATA_FILE_KINDS.
  const char* title = r.kind == SETTINGS_KIND ? "ｼｽﾃﾑ設定"_sj : DATA_FILE_KINDS[r.kind].title;
  return r.file + "  (" + title + ")";
}

}  // namespace

GuardStep GuardSettingsFolder(bool readOnly, const std::function<void(const std::string&)>& printError) {
  std::string message;
  if (Guard(".", readOnly, &message) == GuardStep::GO_ON) return GuardStep::GO_ON;
  printError(message);
  return GuardStep::END;
}

GuardStep GuardDataFolders(bool readOnly, std::string* message) {
  for (int n = 1; n <= 3; ++n) {
    const std::string dir = DataDirectory(n);
    const std::string host = dir.empty() ? "." : HostPath(dir.c_str());
    if (!DirectoryExists(dir.c_str())) continue;  // nothing there to lose
    // Stops at the first held folder; locks already taken on earlier ones stay until
    // ReleaseRunLocks or the end of the process.
    if (Guard(host, readOnly, message) == GuardStep::END) return GuardStep::END;
  }
  return GuardStep::GO_ON;
}

void GuardDataFoldersAfterChange() {
  if (ReadOnlyRun()) return;
  for (int n = 1; n <= 3; ++n) {
    const std::string dir = DataDirectory(n);
    if (!DirectoryExists(dir.c_str())) continue;
    const std::string host = dir.empty() ? "." : HostPath(dir.c_str());
    LockHolder holder;
    std::string reason;
    switch (LockFolder(host, &holder, &reason)) {
      // Also the outcome for a folder this run locked before, so unchanged folders pass silently.
      case LockOutcome::LOCKED: continue;
      case LockOutcome::HELD: SetReadOnlyRun(kInUse, LockHolderText(Shown(host), holder) + "  読み出し専用"_sj); break;
      case LockOutcome::CANNOT_LOCK:
        SetReadOnlyRun("ﾛｯｸﾌｧｲﾙを作れません。読み出し専用で動きます。"_sj, Shown(host) + " (" + reason + ")");
        break;
    }
    const RunLockState& s = run_lock_state();
    User().Inform(s.readOnlyLine1.c_str(), s.readOnlyLine2.c_str());
    // One refusal makes the whole run read-only, so the remaining folders are not tried and the
    // user is told once.
    return;
  }
}

void ShowReadOnlyNotice() {
  // A plain -r start that met no other run leaves noticePending false and shows nothing here.
  if (!g_guard.noticePending || g_guard.noticeShown) return;
  g_guard.noticePending = false;
  g_guard.noticeShown = true;
  const RunLockState& s = run_lock_state();
  User().Inform(s.readOnlyLine1.c_str(), s.readOnlyLine2.c_str());
}

bool OfferRecoveredWork(bool settings) {
  if (ReadOnlyRun()) return false;
  bool settingsRestored = false;
  for (const RecoveryFile& r : FindRecoveryFiles(settings)) {
    const std::string kept = WhatWasKept(r);
    const int answer = User().Ask(Question::RestoreKeepDiscard, 10, "前回保存されなかった変更があります。復元しますか？"_sj,
                                  kept.c_str());
    // Only a settings file restored without error gives true; a restored list does not. An answer
    // other than restore or discard leaves the recovery file where it is.
    if (answer == ANSWER_RESTORE && RestoreRecoveryFile(r) == 0 && r.kind == SETTINGS_KIND) settingsRestored = true;
    if (answer == ANSWER_DISCARD) DiscardRecoveryFile(r);
  }
  return settingsRestored;
}

}  // namespace velm
