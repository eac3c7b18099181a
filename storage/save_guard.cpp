#include "storage/save_guard.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include "core/user_port.h"
#include "storage/file_access.h"
#include "storage/file_system.h"
#include "storage/run_lock.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// What identifies one version of a file: replacing it (a rename over it) changes the
// inode, writing into it the time of the change or the size.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::map<std::string, FileStamp> g_known;  // by the host path a write lands in

std::string KeyOf(const char* path) { return WriteTargetOf(HostPath(path)); }

bool StampOf(const std::string& host, FileStamp* stamp) {
  struct stat st;
  if (TheFileSystem().Stat(host.c_str(), &st) != 0) return false;
  *stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

}  // namespace

void NoteFileKnown(const char* path) {
  const std::string key = KeyOf(path);
  FileStamp stamp;
  if (StampOf(key, &stamp)) g_known[key] = stamp;
  else g_known.erase(key);
}

bool FileChangedOnDisk(const char* path) {
  const std::string key = KeyOf(path);
  const auto known = g_known.find(key);
  FileStamp now;
  return known != g_known.end() && StampOf(key, &now) && !(now == known->second);
}

void ForgetKnownFiles() { g_known.clear(); }

int ConfirmSave(const char* path) {
  if (ReadOnlyRun()) {
    const RunLockState& s = run_lock_state();
    ReportError(s.readOnlyLine1.c_str(), s.readOnlyLine2.c_str());
    return -1;
  }
  if (FileChangedOnDisk(path) &&
      User().Ask(Question::YesNo, 10, "ﾌｧｲﾙが他で変更されています。上書きしますか？"_sj, path) != ANSWER_YES)
    return -1;
  return 0;
}

}  // namespace velm
