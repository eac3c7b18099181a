/*
 * Turns the program's DOS-style paths into host paths, and asks about or changes files by name
 * through TheFileSystem(). A typical public call runs CheckDrive, which clears or sets the file
 * error, converts the name with HostPath, makes its file system call and records the outcome with
 * Fail or Succeed in g_files. The file_layer helpers take host paths, except PosixForm and
 * SplitName, which take program paths. FindFirstFile keeps its list in g_files for FindNextFile,
 * so a new search ends the one before it.
 */
#include "storage/file_paths.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "storage/file_layer.h"
#include "storage/file_system.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace file_layer {

// The gap from 0xA0 to 0xDF is left out because half-width katakana are single bytes there. A
// trail byte can equal a backslash, as in 0x95 0x5C, so code that scans a program path for
// separators must skip the byte after a lead byte.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Drive letter dropped, backslashes (not trail bytes) made slashes.
std::string PosixForm(const char* path) {
  std::string p = path ? path : "";
  // "A:\DIR\X" ends as "/DIR/X", while "A:X" becomes the relative "X". The cast matters because
  // isalpha is undefined for negative char values.
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') p.erase(0, 2);
  for (size_t i = 0; i < p.size(); ++i) {
    // A lead byte at the very end has no trail byte to skip and is kept as it is.
    if (IsLead(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
    } else if (p[i] == '\\') {
      p[i] = '/';
    }
  }
  return p;
}

// Lstat makes a link whose target is missing count as existing, so its name is seen as taken.
bool Exists(const std::string& p) {
  struct stat st;
  return TheFileSystem().Lstat(p.c_str(), &st) == 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // Adding a slash to an empty folder would turn a relative name into one under the root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return TheFileSystem().Stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SplitDirectory(const std::string& host, std::string* dir, std::string* name) {
  // A plain search is enough here, since '/' is below the range of Shift-JIS trail bytes. "d/a"
  // gives "d" and "a"; "/a" gives "/" and "a", so that the root is not mistaken for no folder.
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
    // The colon counts as a separator so that in "A:X.VLM" the name is "X" and the drive stays
    // with the folder part.
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
  }
  std::string last = p.substr(start);
  size_t dot = last.rfind('.');
  // A leading dot does not begin an extension: ".BAK" is all name with an empty extension. "A.B.C"
  // splits into "A.B" and ".C".
  if (dot == std::string::npos || dot == 0) dot = last.size();
  *name = last.substr(0, dot);
  *ext = last.substr(dot);
  *dirAndName = p.substr(0, start) + *name;
}

// The file a write lands in: a symbolic link is followed to its target (also a target
// that does not exist yet), as opening the link for writing would.
std::string WriteTarget(const std::string& host) {
  std::string target = host;
  // The limit ends the walk when links form a circle; the last name reached is then returned.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    // A failing Lstat is a normal end as well: the target does not exist yet, and its name is
    // where the write will create it.
    if (TheFileSystem().Lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char link[PATH_MAX];
    // One byte is held back for the terminator, which readlink does not write.
    ssize_t n = TheFileSystem().ReadLink(target.c_str(), link, sizeof link - 1);
    if (n <= 0) return target;
    link[n] = '\0';
    std::string dir, name;
    SplitDirectory(target, &dir, &name);
    // A relative link counts from the folder of the link itself, not the current one: "d/a"
    // pointing to "b" leads to "d/b".
    target = link[0] == '/' ? std::string(link) : JoinPath(dir, link);
  }
  return target;
}

// 0 when a save may replace (or create) the host file, else the errno that says why not.
// A directory or device in the file's place, or a file without its owner's write bit (the
// read-only attribute), is not replaced, whoever runs the program; the new file is made
// beside the old one and renamed over it, so the folder must take it.
int WriteRefusal(const std::string& host) {
  FileSystem& fs = TheFileSystem();
  struct stat st;
  // When nothing is at the name, only the folder check below decides.
  if (fs.Stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    // The bit is tested by itself because an access check lets the superuser write whatever the
    // mode says.
    if (!(st.st_mode & S_IWUSR)) return EACCES;
    if (fs.Access(host.c_str(), W_OK) != 0) return errno;
  }
  std::string dir, name;
  SplitDirectory(host, &dir, &name);
  // Adding a name to a folder takes both write and search permission on it.
  if (fs.Access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

// tm_year counts from 1900 and tm_mon from 0, hence the corrections. 15 March 2024 packs as 44 <<
// 9 | 3 << 5 | 15, which is 0x586F.
uint16_t PackDate(const struct tm& tm) {
  return static_cast<uint16_t>((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}
// Seconds are halved to fit five bits, so an odd second is lost: 13:45:31 packs as 13 << 11 | 45
// << 5 | 15, or 0x6DAF, and reads back as 13:45:30.
uint16_t PackTime(const struct tm& tm) {
  return static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// Whether two host paths (links followed) name one file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  FileSystem& fs = TheFileSystem();
  // An inode number is unique only within its device, so both must agree. If either path cannot be
  // examined the answer is false.
  return fs.Stat(a.c_str(), &sa) == 0 && fs.Stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace file_layer

namespace {

// The name in `dir` equal to `name` without regard to ASCII case, or "".
std::string FindWithoutCase(const std::string& dir, const std::string& name) {
  std::vector<std::string> entries;
  // With several names that differ only in case, the first in ListFolder's order is taken.
  if (!TheFileSystem().ListFolder(dir.empty() ? "." : dir.c_str(), &entries)) return "";
  for (const std::string& entry : entries)
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
  return "";
}

bool WildcardMatch(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  // A star either stands for nothing, or takes one byte of the name and is tried again. The test
  // of *name stops that second branch at the end of the name.
  if (*pattern == '*') return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
  if (*name == '\0') return false;
  if (*pattern == '?' || std::toupper(static_cast<unsigned char>(*pattern)) == std::toupper(static_cast<unsigned char>(*name)))
    return WildcardMatch(pattern + 1, name + 1);
  return false;
}

}  // namespace

using namespace file_layer;

std::string WriteTargetOf(const std::string& host) { return WriteTarget(host); }

std::string WriteRefusalText(const std::string& host) { return ReasonText(WriteRefusal(host)); }

int CheckDrive(const char* path, bool forWriting) {
  int drive = 0;  // the current drive
  // "C:\X" gives drive 3. A path without a letter keeps 0, which needs no check and only clears
  // the error.
  if (path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
    drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
  int r = drive == 0 ? Succeed() : CheckDriveNumber(drive, forWriting);
  // CheckDriveNumber knows only the number and names the error "?:"; the caller's path takes its
  // place.
  if (r != 0 && path) g_files.errorName = path;
  return r;
}

int CheckDriveNumber(int drive, bool) {
  if (drive < 1 || drive > 26) return Fail(BAD_DRIVE, "?:");
  return Succeed();  // every drive is this machine's fixed disk
}

std::string HostPath(const char* path) {
  std::string p = PosixForm(path);
  // A name that exists exactly as written wins over others differing in case, and saves listing
  // folders.
  if (p.empty() || Exists(p)) return p;
  std::string resolved = p[0] == '/' ? "/" : "";
  size_t i = p[0] == '/' ? 1 : 0;
  bool lookingUp = true;
  // Walks the path part by part, correcting case as it goes. With "/DATA" on disk and nothing like
  // "new" in it, "\data\new\a.vlm" becomes "/DATA/new/a.vlm", so a file yet to be created lands in
  // the existing folder. An empty part, from a doubled or final slash, is dropped.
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
    // The comma drops Fail's number so that the function returns false.
    if (!TheFileSystem().CurrentFolder(cwd, sizeof cwd)) return Fail(PATH_TOO_LONG, path), false;
    host = host.empty() ? std::string(cwd) : JoinPath(cwd, host);
  }
  // Fold "." and ".." so that two spellings of one path compare equal.
  std::vector<std::string> parts;
  // The host path is absolute by now, so the scan starts after its first slash.
  size_t i = 1;
  while (i <= host.size()) {
    size_t slash = host.find('/', i);
    if (slash == std::string::npos) slash = host.size();
    std::string part = host.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root has nothing to remove and is ignored: "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (const auto& part : parts) full += "/" + part;
  // If every part was folded away, the path is the root.
  if (full.empty()) full = "/";
  // PATH_MAX includes the terminating null, so a path of exactly that length is already too long.
  if (full.size() >= PATH_MAX) {
    Fail(PATH_TOO_LONG, path);
    return false;
  }
  *out = full;
  return true;
}

// A missing file is not an error here: the result is false while CheckDrive has left the file
// error cleared.
bool FileExists(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  return IsRegularFile(HostPath(path));
}

// There is no drive check, so the file error stays as the caller had it. A missing name gives
// false too.
bool ExistsButNotRegular(const char* path) {
  struct stat st;
  return TheFileSystem().Stat(HostPath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool DirectoryExists(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  std::string full;
  if (!FullPath(path, &full)) {
    // Sets the error again, so that its name is this message instead of the path FullPath gave.
    Fail(PATH_TOO_LONG, "フルパス作成ワークをオーバしました！！"_sj);
    return false;
  }
  if (full == "/") return true;
  return Exists(full);
}

bool IsDirectory(const char* path) {
  if (CheckDrive(path, false) != 0) return false;
  std::string full;
  if (!FullPath(path, &full)) {
    Fail(PATH_TOO_LONG, "フルパス作成ワークをオーバしました！！"_sj);
    return false;
  }
  struct stat st;
  // Stat follows links, so a link to a folder passes, while a plain file, which DirectoryExists
  // accepts, does not.
  return TheFileSystem().Stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int FindFirstFile(const char* pattern, std::string* name) {
  // Emptied before the drive check, so that after a failed search FindNextFile cannot hand out
  // names from an earlier one.
  g_files.found.clear();
  g_files.foundNext = 0;
  if (CheckDrive(pattern, false) != 0) return -1;
  std::string p = PosixForm(pattern);
  std::string dir, mask;
  SplitDirectory(p, &dir, &mask);
  std::string hostDir = dir.empty() ? "." : HostPath(dir.c_str());
  // In DOS "*.*" means every file. Matched literally it would need a dot and miss a name such as
  // "README".
  if (mask == "*.*") mask = "*";
  std::vector<std::string> entries;
  TheFileSystem().ListFolder(hostDir.c_str(), &entries);
  for (const std::string& entry : entries) {
    // Leaves out "." and "..", hidden files, and the temporary backups of running saves, whose
    // names begin with a dot.
    if (entry[0] == '.') continue;
    if (!WildcardMatch(mask.c_str(), entry.c_str())) continue;
    if (IsRegularFile(JoinPath(hostDir, entry))) g_files.found.push_back(entry);
  }
  std::sort(g_files.found.begin(), g_files.found.end());
  // Finding no match is not an error: -1 is then returned with the file error clear.
  Succeed();
  return FindNextFile(name);
}

int FindNextFile(std::string* name) {
  // At the end of the list the name is left untouched, and further calls keep returning -1.
  if (g_files.foundNext >= g_files.found.size()) return -1;
  *name = g_files.found[g_files.foundNext++];
  return 0;
}

int FileSize(const char* path, int32_t* size) {
  if (CheckDrive(path, false) != 0) return g_files.error;
  struct stat st;
  if (TheFileSystem().Stat(HostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(NOT_FOUND, path);
  *size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  return Succeed();
}

int DiskFreeSpace(int drive, int64_t* bytes, int32_t* clusterBytes) {
  if (drive != 0 && CheckDriveNumber(drive, false) != 0) return g_files.error;
  struct statvfs vfs;
  // The drive number was only checked for range; it does not change which disk is asked.
  if (TheFileSystem().FolderSpace(".", &vfs) != 0) return Fail(FREE_SPACE_FAILED, "");
  *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  *clusterBytes = static_cast<int32_t>(vfs.f_frsize ? vfs.f_frsize : 512);
  return Succeed();
}

int CheckSpaceFor(const char* path, int64_t size) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path), dir, name;
  SplitDirectory(host, &dir, &name);
  struct statvfs vfs;
  if (TheFileSystem().FolderSpace(dir.empty() ? "." : dir.c_str(), &vfs) != 0) return Fail(FREE_SPACE_FAILED, path);
  // The fallback keeps the divisions below from dividing by zero when no block size is reported.
  int64_t cluster = vfs.f_frsize ? static_cast<int64_t>(vfs.f_frsize) : 512;
  // Rounds up to whole blocks: 5000 bytes with 4096-byte blocks need (5000 + 4095) / 4096 = 2. An
  // empty file needs none.
  int64_t needed = (size + cluster - 1) / cluster;
  int64_t available = static_cast<int64_t>(vfs.f_bavail);
  struct stat st;
  if (TheFileSystem().Stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) available += (st.st_size + cluster - 1) / cluster;
  return available < needed ? Fail(DISK_FULL, path) : Succeed();
}

int DeleteFile(const char* path) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path);
  // A folder or device is reported as NOT_FOUND and never reaches Unlink.
  if (!IsRegularFile(host)) return Fail(NOT_FOUND, path);
  if (TheFileSystem().Unlink(host.c_str()) != 0) return Fail(DELETE_FAILED, path, errno);
  return Succeed();
}

int MakeDirectory(const char* path) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  // Makes one level only, so the parent must exist; MakeDirectoryPath calls this for each level.
  // The process's umask reduces the 0777.
  if (TheFileSystem().MakeFolder(HostPath(path).c_str(), 0777) != 0) return Fail(MAKE_FOLDER_FAILED, path, errno);
  return Succeed();
}

int MakeDirectoryPath(const char* path) {
  std::string p = path ? path : "";
  // The limit counts bytes, so a double-byte character uses two of the 79 allowed.
  if (p.size() >= 80) return Fail(MAKE_FOLDER_FAILED, "文字列が多すぎるぞー！！(80未満)"_sj);
  if (!p.empty() && DirectoryExists(p.c_str())) return Fail(MAKE_FOLDER_FAILED, path);
  if (p.empty() || p.back() == '\\' || p.back() == '/') return Fail(MAKE_FOLDER_FAILED, path);
  size_t start = 0;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') start = 2;
  // Steps over the root separator, so that no attempt is made to create "C:" or an empty name.
  if (start < p.size() && (p[start] == '\\' || p[start] == '/')) ++start;
  // Each separator ends a folder to be made. For "C:\A\B" the scan starts at index 3, finds the
  // separator at 4 and makes "C:\A"; the last folder has no separator after it and is made below
  // the loop.
  for (size_t i = start; i + 1 < p.size(); ++i) {
    if (IsLead(static_cast<unsigned char>(p[i]))) {
      ++i;
      continue;
    }
    if (p[i] != '\\' && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    // Folders that are already there are passed over. If a later one fails, those made before it
    // stay.
    if (!DirectoryExists(part.c_str()) && MakeDirectory(part.c_str()) != 0) return g_files.error;
  }
  if (!DirectoryExists(p.c_str()) && MakeDirectory(p.c_str()) != 0) return g_files.error;
  return Succeed();
}

int GetFileTime(const char* path, uint16_t* date, uint16_t* time) {
  if (CheckDrive(path, false) != 0) return g_files.error;
  struct stat st;
  // There is no test for a regular file, so a folder's time can be read too.
  if (TheFileSystem().Stat(HostPath(path).c_str(), &st) != 0) return Fail(NOT_FOUND, path);
  struct tm tm {};
  if (!localtime_r(&st.st_mtime, &tm)) return Fail(GET_TIME_FAILED, path);
  *date = PackDate(tm);
  *time = PackTime(tm);
  return Succeed();
}

int SetFileTime(const char* path, uint16_t date, uint16_t time) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string host = HostPath(path);
  if (!Exists(host)) return Fail(NOT_FOUND, path);
  struct tm tm {};
  // Undoes PackDate: 0x586F gives 44 + 1980 - 1900 = 124, the tm_year of 2024, and the month field
  // 3 becomes 2, which is March in struct tm.
  tm.tm_year = (date >> 9) + 1980 - 1900;
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // Lets mktime work out whether summer time applied on that date; a fixed 0 would shift summer
  // times by an hour.
  tm.tm_isdst = -1;
  const time_t stamp = mktime(&tm);
  const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};  // accessed, modified
  if (TheFileSystem().SetTimes(host.c_str(), times) != 0) return Fail(SET_TIME_FAILED, path);
  return Succeed();
}

int RenameFile(const char* path, const char* newPath) {
  if (CheckDrive(path, true) != 0) return g_files.error;
  std::string from = HostPath(path);
  if (!Exists(from)) return Fail(NOT_FOUND, path);
  // The new name goes through HostPath as well, so if it exists in another case that file is the
  // one replaced, and no second spelling appears beside it.
  if (TheFileSystem().Rename(from.c_str(), HostPath(newPath).c_str()) != 0) return Fail(RENAME_FAILED, path, errno);
  return Succeed();
}

std::string ShortNameOf(const char* path) {
  std::string dirAndName, name, ext;
  SplitName(path, &dirAndName, &name, &ext);
  char text[64];
  // "MEMO.VLM" becomes "MEMO", four spaces and ".VLM". The widths only pad: a longer name is not
  // cut to eight, though the whole text stops at 63 bytes.
  std::snprintf(text, sizeof text, "%-8s%-4s", name.c_str(), ext.c_str());
  return text;
}

std::string BackupName(const char* path) {
  std::string dirAndName, name, ext;
  SplitName(path, &dirAndName, &name, &ext);
  // The result keeps the program's path form, "C:\D\A.VLM" giving "C:\D\A.BAK", so it must go
  // through HostPath before a file system call. A name without an extension gets one.
  return dirAndName + ".BAK";
}

}  // namespace velm
