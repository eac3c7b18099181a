// The paths and files of the music import: audio and playlist names, the folder walk and
// the playlists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>

#include "core/sjis/sjis_literal.h"
#include "database/music_import_parts.h"
using velm::operator""_sj;

namespace velm::music {
namespace {

const char* const kAudioExtensions[] = {".flac", ".mp3", ".ogg", ".oga", ".opus", ".m4a",
                                        ".mp4",  ".aac", ".wav", ".aif", ".aiff", ".wma"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsAudioName(const std::string& path) {
  const std::string ext = Extension(path);
  return std::any_of(std::begin(kAudioExtensions), std::end(kAudioExtensions),
                     [&](const char* e) { return ext == e; });
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The folder walk: the audio files under a folder in natural name order; hidden names are
// skipped and a folder already walked (through a link) is not walked again. Folders are
// opened from their parent's descriptor, so that the walk goes on below the length of
// path the system takes; files there are counted unreadable.
class FolderWalk {
 public:
  // The first entry shows the walk at once.
  FolderWalk(MusicImport* out, const MusicPort& port) : out_(out), port_(port), polled_(NowMs() - 50) {}

  // The files under `folder`; false when the user stopped the walk.
  bool Walk(const std::string& folder, std::vector<std::string>* files) {
    files_ = files;
    out_->walking = true;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) WalkFolder(fd, folder, 0);
    out_->walking = false;
    return !stopped_;
  }

 private:
  static constexpr int kMostDepth = 256;

  // Every 50 ms the caller shows the counts and hears the keys.
  void Poll() {
    if (NowMs() - polled_ < 50) return;
    polled_ = NowMs();
    if (port_.progress && !port_.progress(*out_)) stopped_ = true;
  }

  // Walks the open folder `fd` (closed here) named `folder`.
  void WalkFolder(int fd, const std::string& folder, int depth) {
    struct stat st;
    DIR* d = fstat(fd, &st) == 0 && seen_.insert({st.st_dev, st.st_ino}).second ? fdopendir(fd) : nullptr;
    if (!d) {
      close(fd);
      return;
    }
    ++out_->foldersWalked;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) {
      Poll();
      if (stopped_) break;
      const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
      if (fstatat(dirfd(d), name.c_str(), &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode) && depth < kMostDepth) {
        const int sub = openat(dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (sub >= 0) WalkFolder(sub, path, depth + 1);
      } else if (S_ISREG(st.st_mode) && (IsAudioName(name) || Extension(name) == ".cue")) {
        if (IsAudioName(name)) ++out_->filesFound;
        if (path.size() < PATH_MAX) {
          files_->push_back(path);
        } else {
          ++out_->filesSeen;
          CountUnreadable(out_, ReadFailure::TOO_DEEP);
        }
      }
    }
    closedir(d);
  }

  MusicImport* out_;
  const MusicPort& port_;
  int64_t polled_;
  bool stopped_ = false;
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::vector<std::string>* files_ = nullptr;
};

}  // namespace

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

bool IsPlaylistName(const std::string& path) {
  const std::string ext = Extension(path);
  return ext == ".m3u" || ext == ".m3u8";
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file as the import may open it: without blocking, and only a regular file.
ReadFailure CheckFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadFailure::MISSING : ReadFailure::NOT_REGULAR;
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular ? ReadFailure::NONE : ReadFailure::NOT_REGULAR;
}

bool WalkFolder(const std::string& folder, MusicImport* out, const MusicPort& port, std::vector<std::string>* files) {
  FolderWalk walk(out, port);
  return walk.Walk(folder, files);
}

// A playlist's text: opened without blocking, read only when it is a regular file of at
// most MOST_PLAYLIST_BYTES. "" or the message to show.
std::string ReadPlaylistText(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "ファイルが見つかりません！"_sj;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "ﾌﾟﾚｲﾘｽﾄが読めません。"_sj;
  }
  if (st.st_size > MOST_PLAYLIST_BYTES) {
    close(fd);
    char message[80];
    std::snprintf(message, sizeof message, "ﾌﾟﾚｲﾘｽﾄが大きすぎます。(%lld ﾊﾞｲﾄ)"_sj, static_cast<long long>(st.st_size));
    return message;
  }
  text->resize(static_cast<size_t>(MOST_PLAYLIST_BYTES));
  size_t have = 0;
  for (ssize_t n; have < text->size() && (n = read(fd, text->data() + have, text->size() - have)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  text->resize(have);
  return "";
}

// A playlist is one title entry: named after its "#PLAYLIST:" line, else its file name
// without the extension.
std::string PlaylistTitle(const std::string& text, const std::string& path) {
  std::istringstream lines(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (line.rfind("#PLAYLIST:", 0) == 0 && !Trimmed(line.substr(10)).empty()) return Trimmed(line.substr(10));
  }
  const std::string name = BaseName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace velm::music

namespace velm {

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])), db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      na.erase(0, std::min(na.find_first_not_of('0'), na.size() - 1));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size() - 1));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const unsigned char ca = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
    const unsigned char cb = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[j])));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;
}

std::vector<std::string> ParsePlaylist(const std::string& text, const std::string& folder) {
  std::vector<std::string> entries;
  std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
  std::istringstream lines(body);
  std::string line;
  while (std::getline(lines, line)) {
    line = music::Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.find("://") != std::string::npos) continue;  // a stream, not a file here
    if (line.find('\0') != std::string::npos) continue;
    std::replace(line.begin(), line.end(), '\\', '/');
    entries.push_back(line[0] == '/' ? line : (folder == "/" ? "/" : folder + "/") + line);
  }
  return entries;
}

}  // namespace velm
