#include "storage/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <locale.h>
#include <map>
#include <vector>

#include "storage/record_store.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/time_values.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const FILE_ERROR_MESSAGES[50] = {
    "正常"_sj, "書き込み禁止です！"_sj, "ドライブ指定が違います！"_sj, "ドライブの準備ができていません！"_sj,
    "無効なコマンドです！"_sj, "データエラーです！"_sj, "要求形式が違います！"_sj, "シークエラーです！"_sj,
    "このディスクは扱えません！"_sj, "セクタが見つかりません！"_sj, "用紙がありません！"_sj,
    "書込みができません！"_sj, "読取りができません！"_sj, "エラーです。(0x0C)"_sj, "エラーです。(0x0D)"_sj,
    "エラーです。(0x0E)"_sj, "不正なデイスクの交換です！"_sj, "その他デイスクのエラーです！"_sj,
    "ファイル追加オープンできません！"_sj, "ファイル読込オープンできません！"_sj,
    "ファイル書込オープンできません！"_sj, "ファイル読書オープンできません！"_sj,
    "ファイル書込オープンできません！(ﾃｷｽﾄ)"_sj, "ファイル追加オープンできません！(ﾃｷｽﾄ)"_sj,
    "ファイル読込オープンできません！(ﾃｷｽﾄ)"_sj, "ファイルクローズエラーです！"_sj,
    "ファイル読み込エラーです！"_sj, "ファイル書込みエラーです！"_sj, "ファイルシークエラーです！"_sj,
    "ファイルが見つかりません！"_sj, "ディレクトリが見つかりません！"_sj, "ディスクがいっぱいです！"_sj,
    "ディレクトリ作成エラーです！"_sj, "ディレクトリ削除エラーです！"_sj, "ファイル削除エラーです！"_sj,
    "ファイル日時取得エラーです！"_sj, "ファイル日時設定エラーです！"_sj, "ファイル属性取得エラーです！"_sj,
    "ファイル属性設定エラーです！"_sj, "ディスク空きエリア取得エラーです！"_sj,
    "ファイル初期化サイズ０エラーです！"_sj, "ファイル名変更エラーです！"_sj,
    "バックアップファイル作成エラーです！"_sj, "バックアップファイルの復活エラーです！"_sj,
    "オリジナルファイル作成エラーです！"_sj, "オリジナルファイルの復活エラーです！"_sj,
    "文字列など作成ワークをオーバしました！"_sj, "ファイルヘッダーが不正です！"_sj,
    "コピー元とコピー先のファイル名が同じです！"_sj, "コピー先ファイルサイズエラーです！"_sj,
};

namespace {

constexpr int kFullPathTooLong = 46;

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
  int64_t failWritesAfter = -1;  // -1: never
  int failDirectorySyncs = 0;    // errno of every folder flush; 0: they run
  uint8_t workArea[WORK_AREA_BYTES];
};
FileLayerState g_files;

constexpr int kNotRegular = -1;  // a reason of our own: a device, FIFO or socket in the way

std::string ReasonText(int reason) {
  if (reason == 0) return "";
  if (reason == kNotRegular) return "Not a regular file";
  return SystemErrorText(reason);
}

int Fail(int n, const char* name, int reason = 0) {
  g_files.error = n;
  g_files.reason = ReasonText(reason);
  if (name) g_files.errorName = name;
  return n;
}

int Succeed() {
  g_files.error = 0;
  return 0;
}

const char* const kNotCommitted = "保存を確定できませんでした。"_sj;
const char* const kNoNewBackup = "ﾊﾞｯｸｱｯﾌﾟを作れませんでした。"_sj;

// Something a save that was done could not do, for the box after it (once per file and text).
void Warn(const char* path, const char* message, const std::string& reason) {
  SaveWarning w{path ? path : "", message};
  if (!reason.empty()) w.text += " (" + reason + ")";
  for (const SaveWarning& seen : g_files.warnings)
    if (seen.name == w.name && seen.text == w.text) return;
  g_files.warnings.push_back(w);
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  struct group gr, *found = nullptr;
  if (getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

// The new file `fd` gets the old file's owner, group and mode, as far as this user may give
// them: only root may give a file away, but a member of the old file's group may give it
// that group. The mode comes last, as a change of owner clears the set-id bits. Returns the
// warning text for what could not be kept, or "".
std::string KeepOwnerGroupAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not a member of the old group either: the file takes this user's group.
  }
  fchmod(fd, old.st_mode & 07777);
  struct stat now;
  if (fstat(fd, &now) != 0) return "";
  const bool ownerKept = now.st_uid == old.st_uid, groupKept = now.st_gid == old.st_gid;
  if (ownerKept && groupKept) return "";
  std::string text = !groupKept && !ownerKept ? "所有者とグループを保つことができませんでした。"_sj
                     : ownerKept              ? "グループを保つことができませんでした。"_sj
                                              : "所有者を保つことができませんでした。"_sj;
  std::string who = ownerKept ? GroupName(old.st_gid)
                    : groupKept ? UserName(old.st_uid)
                                : UserName(old.st_uid) + ":" + GroupName(old.st_gid);
  return text + " (" + who + ")";
}

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Drive letter dropped, backslashes (not trail bytes) made slashes.
std::string PosixForm(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') p.erase(0, 2);
  for (size_t i = 0; i < p.size(); ++i) {
    if (IsLead(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
    } else if (p[i] == '\\') {
      p[i] = '/';
    }
  }
  return p;
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The name in `dir` equal to `name` without regard to ASCII case, or "".
std::string FindWithoutCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string match;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      match = e->d_name;
      break;
    }
  }
  closedir(d);
  return match;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SplitDirectory(const std::string& host, std::string* dir, std::string* name) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) {
    *dir = "";
    *name = host;
  } else {
    *dir = host.substr(0, slash == 0 ? 1 : slash);
    *name = host.substr(slash + 1);
  }
}

// Name and extension of the last part of a program path ("NAME", ".EXT").
void SplitName(const char* path, std::string* dirAndName, std::string* name, std::string* ext) {
  std::string p = path ? path : "";
  size_t start = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (IsLead(c) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
  }
  std::string last = p.substr(start);
  size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = last.size();
  *name = last.substr(0, dot);
  *ext = last.substr(dot);
  *dirAndName = p.substr(0, start) + *name;
}

bool WildcardMatch(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
  if (*name == '\0') return false;
  if (*pattern == '?' || std::toupper(static_cast<unsigned char>(*pattern)) == std::toupper(static_cast<unsigned char>(*name)))
    return WildcardMatch(pattern + 1, name + 1);
  return false;
}

bool DiskFullErrno() { return errno == ENOSPC || errno == EDQUOT; }

// The file a write lands in: a symbolic link is followed to its target (also a target
// that does not exist yet), as opening the link for writing would.
std::string WriteTarget(const std::string& host) {
  std::string target = host;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char link[PATH_MAX];
    ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n <= 0) return target;
    link[n] = '\0';
    std::string dir, name;
    SplitDirectory(target, &dir, &name);
    target = link[0] == '/' ? std::string(link) : JoinPath(dir, link);
  }
  return target;
}

// Temporary files of a save are named ".NAME.velm-PID-XXXXXX" beside the file: a name that
// ends so, for a process that no longer runs, was left by a save that was killed.
bool IsStaleTemporary(const std::string& entry, const std::string& forName) {
  if (entry.size() < 2 || entry[0] != '.') return false;
  const std::string marker = ".velm-";
  size_t at = entry.rfind(marker);
  if (at == std::string::npos || at < 2) return false;
  if (!forName.empty() && entry.compare(1, at - 1, forName) != 0) return false;
  std::string tail = entry.substr(at + marker.size());  // PID-XXXXXX
  size_t dash = tail.find('-');
  if (dash == std::string::npos || dash == 0 || tail.size() - dash - 1 != 6) return false;
  for (size_t i = 0; i < dash; ++i)
    if (tail[i] < '0' || tail[i] > '9') return false;
  long pid = std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
  if (pid <= 0) return false;
  if (pid == getpid()) {
    auto endsWithEntry = [&](const std::string& temporary) {
      return temporary.size() >= entry.size() &&
             temporary.compare(temporary.size() - entry.size(), entry.size(), entry) == 0;
    };
    for (const auto& [handle, pending] : g_files.pending)
      if (endsWithEntry(pending.temporary)) return false;
    for (const std::string& backup : g_files.backups)
      if (endsWithEntry(backup)) return false;
    return true;
  }
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of killed saves in a directory (of one file, or all).
void RemoveStaleTemporaries(const std::string& dir, const std::string& forName) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (struct dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (!IsStaleTemporary(entry, forName)) continue;
    struct stat st;
    std::string full = JoinPath(dir, entry);
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(full);
  }
  closedir(d);
  for (const std::string& full : stale) unlink(full.c_str());
}

// 0 when a save may replace (or create) the host file, else the errno that says why not.
// A directory or device in the file's place, or a file without its owner's write bit (the
// read-only attribute), is not replaced, whoever runs the program; the new file is made
// beside the old one and renamed over it, so the folder must take it.
int WriteRefusal(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    if (!(st.st_mode & S_IWUSR)) return EACCES;
    if (access(host.c_str(), W_OK) != 0) return errno;
  }
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  if (access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

std::FILE* OpenForWriting(const char* path, const char* mode, int error) {
  if (CheckDrive(path, true) != 0) return nullptr;
  const std::string host = WriteTarget(HostPath(path));
  struct stat old;
  const bool exists = stat(host.c_str(), &old) == 0;
  if (int refusal = WriteRefusal(host)) {
    Fail(error, path, refusal);
    return nullptr;
  }
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  RemoveStaleTemporaries(dir, name);
  std::string temporary = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + "-XXXXXX");
  std::vector<char> buffer(temporary.begin(), temporary.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0) {
    Fail(DiskFullErrno() ? 31 : error, path, errno);
    return nullptr;
  }
  // The new file takes the old one's owner, group and permission bits, as far as allowed;
  // a new file gets the usual permissions.
  std::string ownerLost;
  if (exists) {
    ownerLost = KeepOwnerGroupAndMode(fd, old);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    int e = errno;
    close(fd);
    unlink(buffer.data());
    Fail(error, path, e);
    return nullptr;
  }
  g_files.pending[f] = PendingWrite{buffer.data(), host, false, ownerLost};
  Succeed();
  return f;
}

std::FILE* OpenForReading(const char* path, const char* mode, int error) {
  if (CheckDrive(path, false) != 0) return nullptr;
  std::string host = HostPath(path);
  // Opened without waiting (a FIFO in the file's place must not block the program), then
  // looked at: what is not a regular file, or is not there, is error 29; a regular file
  // that cannot be opened is `error`.
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (!IsRegularFile(host)) {
      Fail(29, path);
    } else {
      Fail(error, path, e);
    }
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    Fail(29, path);
    return nullptr;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file's reads.
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    int e = errno;
    close(fd);
    Fail(error, path, e);
    return nullptr;
  }
  Succeed();
  return f;
}

void MarkFailed(std::FILE* handle) {
  auto it = g_files.pending.find(handle);
  if (it != g_files.pending.end()) it->second.failed = true;
}

int SyncDirectoryOf(const std::string& host) {
  if (g_files.failDirectorySyncs != 0) return g_files.failDirectorySyncs;
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return error;
}

// The folder of a file just renamed into place flushed; a failure is a save done that may
// not survive a power cut.
void CommitDirectoryOf(const std::string& host, const char* path) {
  if (int error = SyncDirectoryOf(host)) Warn(path, kNotCommitted, SystemErrorText(error));
}

uint16_t PackDate(const struct tm& tm) {
  return static_cast<uint16_t>((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}
uint16_t PackTime(const struct tm& tm) {
  return static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

}  // namespace

int LastFileError() { return g_files.error; }

int SetFileError(int n) {
  int previous = g_files.error;
  g_files.error = n;
  return previous;
}

void NoteFileName(const char* text) { g_files.errorName = text ? text : ""; }
const char* FileErrorName() { return g_files.errorName.c_str(); }

const char* FileErrorText(int n) {
  if (n < 0 || n > 49) return "ファイルエラー番号エラー！"_sj;
  return FILE_ERROR_MESSAGES[n];
}

const char* FileErrorReason() { return g_files.reason.c_str(); }

std::string WriteTargetOf(const std::string& host) { return WriteTarget(host); }

std::string WriteRefusalText(const std::string& host) { return ReasonText(WriteRefusal(host)); }

std::string SystemErrorText(int error) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c ? strerror_l(error, c) : std::strerror(error);
}

// The widest text of the error box: the screen's 80 columns less its frame.
constexpr int ERROR_BOX_COLUMNS = 76;

void ShowFileError() {
  // The message, and after it the system's reason where there is one, so that a refused
  // permission reads differently from a full disk.
  std::string second = FileErrorText(g_files.error);
  if (g_files.error != 0 && !g_files.reason.empty()) second += " (" + g_files.reason + ")";
  char cut[2 * ERROR_BOX_COLUMNS + 2];
  copy_columns(cut, second.c_str(), ERROR_BOX_COLUMNS);
  ReportError(g_files.errorName.c_str(), cut);
}

void ShowStoreError(int list) {
  char text[128];
  std::snprintf(text, sizeof text, "%s (%2d)", StoreErrorText().c_str(), list);
  ReportError(text, nullptr);
}

int CheckDrive(const char* path, bool forWriting) {
  int drive = 0;  // the current drive
  if (path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
    drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
  int r = drive == 0 ? Succeed() : CheckDriveNumber(drive, forWriting);
  if (r != 0 && path) g_files.errorName = path;
  return r;
}

int CheckDriveNumber(int drive, bool) {
  if (drive < 1 || drive > 26) return Fail(2, "?:");
  return Succeed();  // every drive is this machine's fixed disk
}

std::string HostPath(const char* path) {
  std::string p = PosixForm(path);
  if (p.empty() || Exists(p)) return p;
  std::string resolved = p[0] == '/' ? "/" : "";
  size_t i = p[0] == '/' ? 1 : 0;
  bool lookingUp = true;
  while (i <= p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(i, slash - i);
    i = slash + 1;
    if (part.empty()) continue;
    std::string candidate = JoinPath(resolved, part);
    if (lookingUp && !Exists(candidate)) {
      std::string match = FindWithoutCase(resolved, part);
      if (!match.empty()) {
        candidate = JoinPath(resolved, match);
      } else {
        lookingUp = false;  // the rest does not exist: kept as written
      }
    }
    resolved = candidate;
  }
  return resolved;
}

bool FullPath(const char* path, std::string* out) {
  std::string host = HostPath(path);
  if (host.empty() || host[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return Fail(kFullPathTooLong, path), false;
    host = host.empty() ? std::string(cwd) : JoinPath(cwd, host);
  }
  // Fold "." and ".." so that two spellings of one path compare equal.
  std::vector<std::string> parts;
  size_t i = 1;
  while (i <= host.size()) {
    size_t slash = host.find('/', i);
    if (slash == std::string::npos) slash = host.size();
    std::string part = host.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (const auto& part : parts) full += "/" + part;
  if (full.empty()) full = "/";
  if (full.size() >= PATH_MAX) {
    Fail(kFullPathTooLong, path);
    return false;
  }
  *out = full;
  return true;
}

bool FileExists(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  return IsRegularFile(HostPath(path));
}

bool ExistsButNotRegular(const char* path) {
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool DirectoryExists(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  std::string full;
  if (!FullPath(path, &full)) {
    Fail(kFullPathTooLong, "フルパス作成ワークをオーバしました！！"_sj);
    return false;
  }
  if (full == "/") return true;
  return Exists(full);
}

bool IsDirectory(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  std::string full;
  if (!FullPath(path, &full)) {
    Fail(kFullPathTooLong, "フルパス作成ワークをオーバしました！！"_sj);
    return false;
  }
  struct stat st;
  return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int FindFirstFile(const char* pattern, std::string* name) {
  g_files.found.clear();
  g_files.foundNext = 0;
  if (CheckDrive(pattern, false) != 0) return -1;
  std::string p = PosixForm(pattern);
  std::string dir, mask;
  SplitDirectory(p, &dir, &mask);
  std::string hostDir = dir.empty() ? "." : HostPath(dir.c_str());
  if (mask == "*.*") mask = "*";
  if (DIR* d = opendir(hostDir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      if (!WildcardMatch(mask.c_str(), e->d_name)) continue;
      if (IsRegularFile(JoinPath(hostDir, e->d_name))) g_files.found.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(g_files.found.begin(), g_files.found.end());
  Succeed();
  return FindNextFile(name);
}

int FindNextFile(std::string* name) {
  if (g_files.foundNext >= g_files.found.size()) return -1;
  *name = g_files.found[g_files.foundNext++];
  return 0;
}

int FileSize(const char* path, int32_t* size) {
  if (CheckDrive(path, false) != 0) return g_files.error;
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(29, path);
  *size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  return Succeed();
}

int DiskFreeSpace(int drive, int64_t* bytes, int32_t* clusterBytes) {
  if (drive != 0 && CheckDriveNumber(drive, false) != 0) return g_files.error;
  struct statvfs vfs;
  if (statvfs(".", &vfs) != 0) return Fail(39, "");
  *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  *clusterBytes = static_cast<int32_t>(vfs.f_frsize ? vfs.f_frsize : 512);
  return Succeed();
}

int CheckSpaceFor(const char* path, int64_t size) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path), dir, name;
  SplitDirectory(host, &dir, &name);
  struct statvfs vfs;
  if (statvfs(dir.empty() ? "." : dir.c_str(), &vfs) != 0) return Fail(39, path);
  int64_t cluster = vfs.f_frsize ? static_cast<int64_t>(vfs.f_frsize) : 512;
  int64_t needed = (size + cluster - 1) / cluster;
  int64_t available = static_cast<int64_t>(vfs.f_bavail);
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) available += (st.st_size + cluster - 1) / cluster;
  return available < needed ? Fail(31, path) : Succeed();
}

int DeleteFile(const char* path) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path);
  if (!IsRegularFile(host)) return Fail(29, path);
  if (unlink(host.c_str()) != 0) return Fail(34, path, errno);
  return Succeed();
}

std::FILE* OpenReadBinary(const char* path) { return OpenForReading(path, "rb", 19); }
std::FILE* OpenReadText(const char* path) { return OpenForReading(path, "r", 24); }
std::FILE* OpenWriteBinary(const char* path) { return OpenForWriting(path, "wb", 20); }
std::FILE* OpenWriteText(const char* path) { return OpenForWriting(path, "w", 22); }

std::FILE* OpenAppendText(const char* path) {
  if (CheckDrive(path, true) != 0) return nullptr;
  std::FILE* f = std::fopen(HostPath(path).c_str(), "a");
  if (!f) {
    Fail(23, path);
    return nullptr;
  }
  Succeed();
  return f;
}

int CloseFile(std::FILE* handle, const char* path) {
  if (!handle) return Fail(25, path);
  auto it = g_files.pending.find(handle);
  if (it == g_files.pending.end()) {
    if (std::fclose(handle) != 0) return Fail(DiskFullErrno() ? 31 : 25, path, errno);
    return Succeed();
  }
  PendingWrite pending = it->second;
  g_files.pending.erase(it);
  if (pending.failed) {
    std::fclose(handle);
    unlink(pending.temporary.c_str());
    return g_files.error != 0 ? g_files.error : Fail(27, path);
  }
  // What the buffer still holds is written here: a failure is a write error (31 for a full
  // disk or quota), as it would have been at the write.
  errno = 0;
  bool ok = std::fflush(handle) == 0 && !std::ferror(handle);
  ok = ok && fsync(fileno(handle)) == 0;
  int flushErrno = ok ? 0 : (errno != 0 ? errno : EIO);
  bool closed = std::fclose(handle) == 0;
  if (ok && !closed) flushErrno = errno != 0 ? errno : EIO;
  if (!ok || !closed) {
    unlink(pending.temporary.c_str());
    errno = flushErrno;
    return Fail(DiskFullErrno() ? 31 : 27, path, flushErrno);
  }
  if (rename(pending.temporary.c_str(), pending.final.c_str()) != 0) {
    int e = errno;
    unlink(pending.temporary.c_str());
    return Fail(25, path, e);
  }
  if (!pending.ownerLost.empty()) g_files.warnings.push_back(SaveWarning{path ? path : "", pending.ownerLost});
  if (g_files.deferDirectorySync) {
    g_files.deferredSyncs.push_back(DeferredSync{pending.final, path ? path : ""});
  } else {
    CommitDirectoryOf(pending.final, path);
  }
  return Succeed();
}

int SeekFile(std::FILE* handle, long offset, int origin, const char* path) {
  if (!handle || std::fseek(handle, offset, origin) != 0) return Fail(28, path);
  return Succeed();
}

int ReadBlock(void* buffer, size_t n, std::FILE* handle, const char* path) {
  if (n == 0) return Succeed();
  if (!handle) return Fail(26, path);
  errno = 0;
  if (std::fread(buffer, n, 1, handle) != 1) return Fail(26, path, std::ferror(handle) ? errno : 0);
  return Succeed();
}

int WriteBlock(const void* buffer, size_t n, std::FILE* handle, const char* path) {
  if (n == 0) return Succeed();
  if (!handle) return Fail(27, path);
  if (g_files.failWritesAfter >= 0) {
    if (static_cast<int64_t>(n) > g_files.failWritesAfter) {
      g_files.failWritesAfter = -1;
      MarkFailed(handle);
      return Fail(31, path, ENOSPC);
    }
    g_files.failWritesAfter -= static_cast<int64_t>(n);
  }
  errno = 0;
  if (std::fwrite(buffer, n, 1, handle) != 1) {
    int e = errno != 0 ? errno : EIO;
    MarkFailed(handle);
    errno = e;
    return Fail(DiskFullErrno() ? 31 : 27, path, e);
  }
  return Succeed();
}

int WriteTextLine(const char* text, size_t length, std::FILE* handle, const char* path) {
  std::string line(text, length);
  line += '\n';
  return WriteBlock(line.data(), line.size(), handle, path);
}

int WriteCrLfLine(std::FILE* handle, const char* path, const std::string& line) {
  std::string withEnd = line + "\r\n";
  return WriteBlock(withEnd.data(), withEnd.size(), handle, path);
}

int ReadWholeFile(const char* path, void* buffer, size_t n) {
  std::FILE* f = OpenReadBinary(path);
  if (!f) return g_files.error;
  int r = ReadBlock(buffer, n, f, path);
  if (r != 0) {
    std::fclose(f);
    return r;
  }
  return CloseFile(f, path);
}

int WriteWholeFile(const char* path, const void* buffer, size_t n) {
  // Written under a temporary name: a failure at any step leaves the old file (or no
  // file) as it was, never a partial one.
  std::FILE* f = OpenWriteBinary(path);
  if (!f) return g_files.error;
  WriteBlock(buffer, n, f, path);
  int writeError = g_files.error;
  int closeError = CloseFile(f, path);
  return writeError != 0 ? Fail(writeError, path) : closeError;
}

int ReadAt(const char* path, void* buffer, size_t n, long offset) {
  std::FILE* f = OpenReadBinary(path);
  if (!f) return g_files.error;
  if (SeekFile(f, offset, SEEK_SET, path) != 0 || ReadBlock(buffer, n, f, path) != 0) {
    int r = g_files.error;
    std::fclose(f);
    return r;
  }
  return CloseFile(f, path);
}

int MakeDirectory(const char* path) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  if (mkdir(HostPath(path).c_str(), 0777) != 0) return Fail(32, path, errno);
  return Succeed();
}

int MakeDirectoryPath(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 80) return Fail(32, "文字列が多すぎるぞー！！(80未満)"_sj);
  if (!p.empty() && DirectoryExists(p.c_str())) return Fail(32, path);
  if (p.empty() || p.back() == '\\' || p.back() == '/') return Fail(32, path);
  size_t start = 0;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') start = 2;
  if (start < p.size() && (p[start] == '\\' || p[start] == '/')) ++start;
  for (size_t i = start; i + 1 < p.size(); ++i) {
    if (IsLead(static_cast<unsigned char>(p[i]))) {
      ++i;
      continue;
    }
    if (p[i] != '\\' && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (!DirectoryExists(part.c_str()) && MakeDirectory(part.c_str()) != 0) return g_files.error;
  }
  if (!DirectoryExists(p.c_str()) && MakeDirectory(p.c_str()) != 0) return g_files.error;
  return Succeed();
}

int GetFileTime(const char* path, uint16_t* date, uint16_t* time) {
  if (CheckDrive(path, false) != 0) return g_files.error;
  struct stat st;
  if (stat(HostPath(path).c_str(), &st) != 0) return Fail(29, path);
  struct tm tm {};
  if (!localtime_r(&st.st_mtime, &tm)) return Fail(35, path);
  *date = PackDate(tm);
  *time = PackTime(tm);
  return Succeed();
}

int SetFileTime(const char* path, uint16_t date, uint16_t time) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path);
  if (!Exists(host)) return Fail(29, path);
  struct tm tm {};
  tm.tm_year = (date >> 9) + 1980 - 1900;
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  tm.tm_isdst = -1;
  struct utimbuf times;
  times.actime = times.modtime = mktime(&tm);
  if (utime(host.c_str(), &times) != 0) return Fail(36, path);
  return Succeed();
}

int CopyFile(const char* target, const char* source) {
  if (CheckDrive(target, true) != 0 || CheckDrive(source, false) != 0) return g_files.error;
  std::string fullTarget, fullSource;
  if (!FullPath(target, &fullTarget)) return Fail(kFullPathTooLong, target);
  if (!FullPath(source, &fullSource)) return Fail(kFullPathTooLong, source);
  std::string upperTarget = fullTarget, upperSource = fullSource;
  for (auto* s : {&upperTarget, &upperSource})
    for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct stat ts, ss;
  bool sameFile = stat(fullTarget.c_str(), &ts) == 0 && stat(fullSource.c_str(), &ss) == 0 &&
                  ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino;
  if (upperTarget == upperSource || sameFile) return Fail(48, source);

  int32_t size = 0;
  uint16_t date = 0, time = 0;
  if (FileSize(source, &size) != 0) return g_files.error;
  if (CheckSpaceFor(target, size) != 0) return g_files.error;
  if (GetFileTime(source, &date, &time) != 0) return g_files.error;

  std::FILE* in = OpenReadBinary(source);
  if (!in) return g_files.error;
  std::FILE* out = OpenWriteBinary(target);
  if (!out) {
    std::fclose(in);
    return g_files.error;
  }
  uint8_t* buffer = WorkArea(8192);
  int64_t copied = 0;
  for (;;) {
    size_t n = std::fread(buffer, 1, 8192, in);
    if (std::ferror(in)) {
      Fail(26, source);
      MarkFailed(out);
      break;
    }
    if (n > 0 && WriteBlock(buffer, n, out, target) != 0) break;
    copied += static_cast<int64_t>(n);
    if (n < 8192) break;
  }
  int failure = g_files.error;
  std::fclose(in);
  if (failure != 0) {
    CloseFile(out, target);  // drops the unfinished copy
    return Fail(failure, nullptr);
  }
  if (CloseFile(out, target) != 0) return g_files.error;
  int32_t written = 0;
  if (FileSize(target, &written) != 0 || written != size || copied != size) {
    unlink(HostPath(target).c_str());
    return Fail(49, source);
  }
  if (SetFileTime(target, date, time) != 0) return g_files.error;
  return Succeed();
}

int RenameFile(const char* path, const char* newPath) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string from = HostPath(path);
  if (!Exists(from)) return Fail(29, path);
  if (rename(from.c_str(), HostPath(newPath).c_str()) != 0) return Fail(41, path, errno);
  return Succeed();
}

std::string ShortNameOf(const char* path) {
  std::string dirAndName, name, ext;
  SplitName(path, &dirAndName, &name, &ext);
  char text[64];
  std::snprintf(text, sizeof text, "%-8s%-4s", name.c_str(), ext.c_str());
  return text;
}

std::string BackupName(const char* path) {
  std::string dirAndName, name, ext;
  SplitName(path, &dirAndName, &name, &ext);
  return dirAndName + ".BAK";
}

namespace {

// Copies a host file byte for byte into a new file `to` (which must not exist), with the
// source's permission bits and modification time. 0, or the errno of the failure; a failed
// copy leaves nothing under `to`.
int CopyHostFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int e = errno;
    close(in);
    return e;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  int error = 0;
  uint8_t* buffer = g_files.workArea;
  for (;;) {
    ssize_t n = read(in, buffer, 8192);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += w;
    }
    if (error) break;
  }
  if (!error && fsync(out) != 0) error = errno;
  if (close(out) != 0 && !error) error = errno;
  close(in);
  if (error) {
    unlink(to.c_str());
    return error;
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  return 0;
}

// Whether two host paths (links followed) name one file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

int CheckWritable(const char* path, int error) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  if (int refusal = WriteRefusal(WriteTarget(HostPath(path)))) return Fail(error, path, refusal);
  return Succeed();
}

void RemoveBackupLinkedTo(const char* path) {
  const std::string backup = HostPath(BackupName(path).c_str());
  struct stat st;
  if (lstat(backup.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (SameFile(backup, HostPath(path))) unlink(backup.c_str());
}

void RemoveLinkedBackups(const char* directory) {
  const std::string dir = HostPath(directory && *directory ? directory : ".");
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  auto stemOf = [](const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  };
  for (const std::string& backup : names) {
    std::string stem = stemOf(backup);
    if (stem == backup || strcasecmp(backup.c_str() + stem.size(), ".BAK") != 0) continue;
    const std::string backupPath = JoinPath(dir, backup);
    struct stat st;
    if (lstat(backupPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) continue;
    for (const std::string& file : names) {
      if (file == backup || strcasecmp(stemOf(file).c_str(), stem.c_str()) != 0) continue;
      if (SameFile(backupPath, JoinPath(dir, file))) {
        unlink(backupPath.c_str());
        break;
      }
    }
  }
}

int BeginBackup(const char* path, PendingBackup* backup) {
  backup->temporary.clear();
  backup->final.clear();
  if (!FileExists(path)) return Fail(29, path);
  if (CheckWritable(path, 20) != 0) return g_files.error;
  RemoveBackupLinkedTo(path);
  const std::string source = WriteTarget(HostPath(path));
  const std::string final = HostPath(BackupName(path).c_str());
  std::string dir, name;
  SplitDirectory(final, &dir, &name);
  // The backup is made under a temporary name: the old .BAK stays until the save is done.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06d", (static_cast<int>(getpid()) * 31 + attempt) % 1000000);
    std::string temporary = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + suffix);
    if (Exists(temporary)) continue;
    // A second name for the old file is its backup: the save writes a new file and renames
    // it over the old name, so the backup keeps the old contents without a copy. Where
    // links are refused (another file system, another owner), the file is copied.
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), 0) != 0) {
      if (errno == EEXIST) continue;
      int copyError = CopyHostFile(source, temporary);
      if (copyError == EEXIST) continue;
      if (copyError != 0) {
        errno = copyError;
        return Fail(DiskFullErrno() ? 31 : 42, path, copyError);
      }
    }
    g_files.backups.push_back(temporary);
    backup->temporary = temporary;
    backup->final = final;
    return Succeed();
  }
  return Fail(42, path, EEXIST);
}

int CommitBackup(PendingBackup* backup, const char* path) {
  if (backup->temporary.empty()) return Succeed();
  std::string temporary = backup->temporary;
  auto& list = g_files.backups;
  list.erase(std::remove(list.begin(), list.end(), temporary), list.end());
  backup->temporary.clear();
  if (rename(temporary.c_str(), backup->final.c_str()) != 0) {
    int e = errno;
    unlink(temporary.c_str());
    return Fail(42, path, e);
  }
  CommitDirectoryOf(backup->final, path);
  return Succeed();
}

void DiscardBackup(PendingBackup* backup) {
  if (backup->temporary.empty()) return;
  auto& list = g_files.backups;
  auto it = std::find(list.begin(), list.end(), backup->temporary);
  if (it != list.end()) {
    list.erase(it);
    if (Exists(backup->temporary)) unlink(backup->temporary.c_str());
  }
  backup->temporary.clear();
}

int SaveThroughBackup(const char* path, const std::function<int()>& save) {
  if (!FileExists(path)) return save();
  PendingBackup backup;
  if (BeginBackup(path, &backup) != 0) return g_files.error;
  g_files.deferDirectorySync = true;
  g_files.deferredSyncs.clear();
  int r = save();
  g_files.deferDirectorySync = false;
  // The file's folder is flushed after the backup's rename (one flush where both share a
  // folder): the save counts as done only then.
  auto syncDeferred = [&](bool backupFlushed) {
    std::string backupDir, name;
    SplitDirectory(backup.final, &backupDir, &name);
    for (const DeferredSync& file : g_files.deferredSyncs) {
      std::string dir;
      SplitDirectory(file.host, &dir, &name);
      if (!backupFlushed || dir != backupDir) CommitDirectoryOf(file.host, file.path.c_str());
    }
    g_files.deferredSyncs.clear();
  };
  if (r != 0) {
    syncDeferred(false);
    // The save never touched the file (it writes a new one and renames it only when it is
    // complete): only the new backup has to go.
    int error = g_files.error;
    DiscardBackup(&backup);
    g_files.error = error;
    return r;
  }
  // The file is saved: a backup that cannot take its name is said after the save, and the
  // earlier .BAK stays.
  const int committed = CommitBackup(&backup, path);
  if (committed != 0) Warn(path, kNoNewBackup, g_files.reason);
  syncDeferred(committed == 0);
  return Succeed();
}

namespace {

// The name a damaged file is kept under: its own name, ".DAMAGED-" and today's date in the
// program's zone, with a number after it where that name is taken.
std::string DamagedName(const std::string& host) {
  CivilTime today;
  if (!CivilFromStamp(StampNow(), &today)) today = CivilTime{1980, 1, 1};
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", today.year, today.month, today.day);
  const std::string base = host + ".DAMAGED-" + date;
  std::string name = base;
  for (int n = 2; Exists(name) && n < 1000; ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

int TakeBackupInstead(const char* path, std::string* aside) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  const std::string backup = HostPath(BackupName(path).c_str());
  const std::string host = WriteTarget(HostPath(path));
  if (!IsRegularFile(backup)) return Fail(29, BackupName(path).c_str());
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  // The copy is made beside the file under a temporary name first, so that the rename
  // below puts it in place in one step.
  std::string temporary;
  for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%06d", (static_cast<int>(getpid()) * 37 + attempt) % 1000000);
    std::string candidate = JoinPath(dir, "." + name + ".velm-" + std::to_string(getpid()) + suffix);
    int error = CopyHostFile(backup, candidate);
    if (error == EEXIST) continue;
    if (error != 0) return Fail(DiskFullErrno() ? 31 : 42, path, error);
    temporary = candidate;
  }
  if (temporary.empty()) return Fail(42, path, EEXIST);
  const std::string kept = DamagedName(host);
  // A second name keeps the damaged file while the copy takes its name; where links are
  // refused the damaged file is moved aside first.
  const bool linked = link(host.c_str(), kept.c_str()) == 0;
  if (!linked && rename(host.c_str(), kept.c_str()) != 0) {
    const int e = errno;
    unlink(temporary.c_str());
    return Fail(41, path, e);
  }
  if (rename(temporary.c_str(), host.c_str()) != 0) {
    const int e = errno;
    unlink(temporary.c_str());
    if (linked) {
      unlink(kept.c_str());
    } else {
      rename(kept.c_str(), host.c_str());
    }
    return Fail(41, path, e);
  }
  SyncDirectoryOf(host);
  *aside = kept;
  return Succeed();
}

int MakeBackup(const char* path) {
  PendingBackup backup;
  if (BeginBackup(path, &backup) != 0) return g_files.error;
  return CommitBackup(&backup, path);
}

int RestoreBackup(const char* path) {
  std::string backup = BackupName(path);
  if (!FileExists(backup.c_str())) return Fail(29, path);
  // rename replaces the main file in one step, so there is no moment without either.
  std::string from = HostPath(backup.c_str());
  std::string to = HostPath(path);
  if (rename(from.c_str(), to.c_str()) != 0) return Fail(43, path, errno);
  SyncDirectoryOf(to);
  return Succeed();
}

uint8_t* WorkArea(size_t size) {
  if (size > WORK_AREA_BYTES) {
    User().Alarm("ワークメモリ取得サイズがでかすぎるぞー！！(max=10K)"_sj);
    return nullptr;
  }
  return g_files.workArea;
}

void FailWritesAfterForTesting(int64_t bytes) { g_files.failWritesAfter = bytes; }

void FailDirectorySyncsForTesting(int error) { g_files.failDirectorySyncs = error; }

void ShowSaveWarnings() {
  std::vector<SaveWarning> warnings;
  warnings.swap(g_files.warnings);
  for (const SaveWarning& w : warnings) {
    char cut[2 * ERROR_BOX_COLUMNS + 2];
    copy_columns(cut, w.text.c_str(), ERROR_BOX_COLUMNS);
    ReportError(w.name.c_str(), cut);
  }
}

void RemoveStaleSaveFiles(const char* directory) {
  RemoveStaleTemporaries(HostPath(directory), "");
}

}  // namespace velm
