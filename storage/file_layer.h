#pragma once
// What the sources of the file layer (storage/file_*.cpp) share: its state and the helpers
// each of them uses. Nothing outside those sources includes this header.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "storage/file_errors.h"
#include "storage/file_streams.h"

namespace velm {
namespace file_layer {

using namespace file_error;

// The widest text of the error box: the screen's 80 columns less its frame.
constexpr int ERROR_BOX_COLUMNS = 76;

// A file being written under a temporary name until it is closed.
struct PendingWrite {
  std::string temporary;
  std::string final;
  bool failed = false;
  std::string ownerLost;  // the warning text when the old file's owner or group could not be kept
};

// A folder flush still to come, for the file of that program path.
struct DeferredSync {
  std::string host;
  std::string path;
};

// The state of the file layer, in one place.
struct FileLayerState {
  int error = 0;
  std::string errorName;
  std::map<std::FILE*, PendingWrite> pending;
  std::vector<std::string> found;  // FindFirstFile results
  size_t foundNext = 0;
  std::string reason;  // why the system refused, in English; empty when it is not known
  std::vector<std::string> backups;  // temporary backups of saves in progress
  // While a save through a backup runs, the folder of the renamed file is flushed once,
  // together with the backup's rename, instead of after each rename.
  bool deferDirectorySync = false;
  std::vector<DeferredSync> deferredSyncs;
  std::vector<SaveWarning> warnings;  // what saves that were done could not do, not yet shown
  uint8_t workArea[WORK_AREA_BYTES];
};
extern FileLayerState g_files;  // the one state of the layer

constexpr int kNotRegular = -1;  // a reason of our own: a device, FIFO or socket in the way

// The English text of a reason (an errno or kNotRegular); "" for 0.
std::string ReasonText(int reason);
// Sets the file error `n`, its reason and (when not null) its name; returns `n`.
int Fail(int n, const char* name, int reason = 0);
// Clears the file error; returns 0.
int Succeed();
// Something a save that was done could not do, for the box after it (once per file and text).
void Warn(const char* path, const char* message, const std::string& reason);
// Whether errno says the disk or the quota is full.
bool DiskFullErrno();

// Whether a byte is the lead byte of a Shift-JIS double-byte character.
bool IsLead(unsigned char c);
// Drive letter dropped, backslashes (not trail bytes) made slashes.
std::string PosixForm(const char* path);
// Whether anything (a link not followed) has the host name.
bool Exists(const std::string& p);
// `name` in the host folder `dir` ("" for the current one).
std::string JoinPath(const std::string& dir, const std::string& name);
// Whether the host name (links followed) is a regular file.
bool IsRegularFile(const std::string& host);
// The folder ("" for none, "/" for the root) and the last name of a host path.
void SplitDirectory(const std::string& host, std::string* dir, std::string* name);
// Name and extension of the last part of a program path ("NAME", ".EXT"), and the path
// without the extension.
void SplitName(const char* path, std::string* dirAndName, std::string* name, std::string* ext);
// The file a write lands in: a symbolic link is followed to its target (also a target
// that does not exist yet), as opening the link for writing would.
std::string WriteTarget(const std::string& host);
// 0 when a save may replace (or create) the host file, else the errno that says why not.
int WriteRefusal(const std::string& host);
// Whether two host paths (links followed) name one file.
bool SameFile(const std::string& a, const std::string& b);
// The packed DOS date and time words of a broken-down time.
uint16_t PackDate(const struct tm& tm);  // (year - 1980) << 9 | month << 5 | day
uint16_t PackTime(const struct tm& tm);  // hour << 11 | minute << 5 | second / 2

// Removes the temporary files of killed saves in a directory (of one file, or all).
void RemoveStaleTemporaries(const std::string& dir, const std::string& forName);
// A file being written is dropped at its close instead of taking its name.
void MarkFailed(std::FILE* handle);
// Flushes the folder of a host file; 0, or the errno of the failure.
int SyncDirectoryOf(const std::string& host);
// The folder of a file just renamed into place flushed; a failure is a save done that may
// not survive a power cut.
void CommitDirectoryOf(const std::string& host, const char* path);

}  // namespace file_layer
}  // namespace velm
