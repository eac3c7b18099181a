#pragma once
// One run of velm per folder. A run holds an advisory lock on a lock file in the settings
// folder and in each data folder: an open-file-description lock, which the kernel drops
// when the process ends, so a crashed run never leaves a stale lock behind. The lock file
// names the run that holds it (process number and terminal) for the message a second run
// shows. A run that is told to (-r), or cannot make a lock file, runs read-only: every
// save of a data or settings file is refused with the reason.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velm {

extern const char RUN_LOCK_FILE[];  // "velm-run.lock": longer than a data-file name

// What LockFolder found: the lock is this run's, another run holds it, or no lock can be had.
enum class LockOutcome { LOCKED, HELD, CANNOT_LOCK };

// The run that holds a lock, as its lock file says.
struct LockHolder {
  long pid = 0;
  std::string terminal;  // "/dev/pts/3", or "-" when it has none
};

// The locks this run holds and whether it is read-only, in one place.
struct RunLockState {
  std::vector<int> fds;                              // the lock files held, kept open
  std::vector<std::pair<dev_t, ino_t>> folders;      // the folders they lock
  std::vector<std::string> created;                  // lock files this run made
  bool readOnly = false;
  std::string readOnlyLine1, readOnlyLine2;          // why saves are refused (Shift-JIS)
};
RunLockState& run_lock_state();  // the one state of the run
// Drops every lock and the read-only state (tests, and a run that ends).
void ReleaseRunLocks();

// Locks the host folder `dir` for this run; a folder this run has locked already (under
// any name) counts as locked. HELD fills *holder; CANNOT_LOCK fills *reason with the
// system's text. The lock file is opened close-on-exec.
LockOutcome LockFolder(const std::string& dir, LockHolder* holder, std::string* reason);
// The lock file of `dir` removed again when this run made it: a first start that created
// nothing else leaves the folder as it found it. The lock is held until the run ends.
void RemoveLockFileMadeHere(const std::string& dir);
// Whether another run holds the lock of `dir` (without taking it), and who.
bool FolderLockHolder(const std::string& dir, LockHolder* holder);

// Read-only from now on: every save is refused with these two lines (the latest reason).
void SetReadOnlyRun(const std::string& line1, const std::string& line2);
bool ReadOnlyRun();  // whether saves are refused

// The lines of the message about a lock another run holds: the folder, the run.
std::string LockHolderText(const std::string& dir, const LockHolder& holder);

}  // namespace velm
