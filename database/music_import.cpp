#include "database/music_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <map>
#include <set>
#include <sstream>

#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include "core/error_reporter.h"
#include "database/cue_sheet.h"
#include "database/music_readers.h"
#include "database/music_sources.h"
#include "core/time_values.h"
#include "core/sjis/sjis_convert.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// One track as the tags (or the disc) give it, UTF-8.
struct TrackInfo {
  std::string title, artist, album, albumArtist, barcode, date, folder;
  int number = 0, total = 0, seconds = 0;
};

const char* const kAudioExtensions[] = {".flac", ".mp3", ".ogg", ".oga", ".opus", ".m4a",
                                        ".mp4",  ".aac", ".wav", ".aif", ".aiff", ".wma"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

bool IsAudioName(const std::string& path) {
  const std::string ext = Extension(path);
  return std::any_of(std::begin(kAudioExtensions), std::end(kAudioExtensions),
                     [&](const char* e) { return ext == e; });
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

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A date tag ("1997-02-24", "1997/02", "1997", "1997-02-24T10:00") as yyyymmdd, with 0 for
// the parts it lacks; 0 when it reads as no valid date.
CalendarDate DateOfTag(const std::string& text) {
  int parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3 && at < text.size(); ++i) {
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at) break;
    parts[i] = std::atoi(text.substr(at, std::min<size_t>(end - at, 4)).c_str());
    if (end >= text.size() || (text[end] != '-' && text[end] != '/' && text[end] != '.')) break;
    at = end + 1;
  }
  if (parts[0] < 1 || parts[0] > 9999) return 0;
  const CalendarDate d = parts[0] * 10000 + parts[1] * 100 + parts[2];
  return CheckDate(d) == 0 ? d : parts[0] * 10000;
}

// The longest track a record takes: 99:59.
constexpr int kMostSeconds = 99 * 60 + 59;

// The name of the folder a file lies in, as the file system names it ("Music" for a
// file named "song.flac" in the folder velm works in, not ".").
std::string RealFolderName(const std::string& path) {
  const std::string folder = FolderOf(path);
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real)) return BaseName(real);
  return BaseName(folder);
}

// Why a file gave no track, as the counts box says it.
const char* ReasonText(ReadFailure why) {
  switch (why) {
    case ReadFailure::MISSING: return "ﾌｧｲﾙがない"_sj;
    case ReadFailure::NOT_REGULAR: return "通常のﾌｧｲﾙでない"_sj;
    case ReadFailure::NOT_AUDIO: return "音楽ﾌｧｲﾙでない"_sj;
    case ReadFailure::BAD_LENGTH: return "長さが確かでない"_sj;
    case ReadFailure::NO_DATA: return "ｲﾒｰｼﾞにﾃﾞｰﾀがない"_sj;
    case ReadFailure::TOO_DEEP: return "ﾊﾟｽが長すぎる"_sj;
    case ReadFailure::CRASHED: return "読込ﾌﾟﾛｾｽが異常終了"_sj;
    case ReadFailure::TIMED_OUT: return "時間内に読めない"_sj;
    case ReadFailure::OUT_OF_MEMORY: return "ﾒﾓﾘが足りない"_sj;
    case ReadFailure::STOPPED: return "ESCで中止"_sj;
    case ReadFailure::NONE: break;
  }
  return "";
}

void CountUnreadable(MusicImport* out, ReadFailure why) {
  ++out->unreadable;
  if (out->firstReason.empty()) out->firstReason = ReasonText(why);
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

// A file's tags as a track; NONE, or why they give none.
ReadFailure TrackOfTags(const std::string& path, const TrackTags& tags, TrackInfo* t) {
  t->seconds = (tags.milliseconds + 500) / 1000;
  if (t->seconds <= 0) return ReadFailure::NOT_AUDIO;
  if (t->seconds > kMostSeconds) return ReadFailure::BAD_LENGTH;
  t->title = tags.title;
  t->artist = tags.artist;
  t->album = tags.album;
  t->albumArtist = tags.albumArtist;
  t->barcode = tags.barcode;
  t->date = tags.date;
  t->number = tags.number;
  t->total = tags.total;
  if (t->title.empty()) {
    const std::string name = BaseName(path);
    const size_t dot = name.rfind('.');
    t->title = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }
  if (t->artist.empty()) t->artist = t->albumArtist;
  t->folder = RealFolderName(path);
  return ReadFailure::NONE;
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

// Silences the error reporter while records are checked: a record CheckRecord refuses
// is counted, not asked about.
class QuietReports : public ErrorReporter {
 public:
  QuietReports() : previous_(CurrentErrorReporter()) { SetErrorReporter(this); }
  ~QuietReports() override { SetErrorReporter(previous_); }
  void Report(const char*, const char*) override {}

 private:
  ErrorReporter* previous_;
};

void PutField(char* field, size_t size, const std::string& utf8, int columns, int* replaced, bool pad = true) {
  std::string text = FieldText(utf8, columns, replaced);
  if (pad && static_cast<int>(text.size()) < columns) text.append(static_cast<size_t>(columns) - text.size(), ' ');
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string ValidBarcode(const std::string& tag) {
  if (tag.empty() || tag.size() > 14) return "";
  for (char c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
  std::string upper = tag;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The records of one album or disc: its title entry, then its tracks in order.
void AddAlbum(const std::vector<TrackInfo>& tracks, const std::string& barcode, MusicImport* out) {
  if (tracks.empty()) return;
  QuietReports quiet;
  const CalendarDate today = TodayDate();
  int highest = 0, total = 0, seconds = 0;
  for (const TrackInfo& t : tracks) {
    highest = std::max(highest, t.number);
    total = std::max(total, t.total);
    seconds += t.seconds;
  }
  const int trackCount = std::min(99, std::max({total, highest, static_cast<int>(tracks.size())}));
  const TrackInfo& first = tracks.front();
  auto base = [&](const TrackInfo& t) {
    CdRecord r;
    ClearRecord(&r);
    PutField(r.barcode, sizeof r.barcode, barcode, 14, &out->replaced);
    PutField(r.userCode, sizeof r.userCode, "", 14, &out->replaced);
    PutField(r.artistCode, sizeof r.artistCode, "", 30, &out->replaced);
    r.releaseDate = DateOfTag(t.date);
    r.dataRegistrationDate = today;
    r.kind = 1;
    r.inUse = 1;
    return r;
  };
  CdRecord title = base(first);
  const std::string albumArtist = first.albumArtist.empty() ? first.artist : first.albumArtist;
  PutField(title.title, sizeof title.title, first.album.empty() ? first.folder : first.album, 40, &out->replaced);
  PutField(title.artist, sizeof title.artist, albumArtist, 40, &out->replaced);
  title.time = seconds;
  title.trackCount = static_cast<int16_t>(std::max(1, std::min(99, static_cast<int>(tracks.size()))));
  title.trackPosition = 1;
  title.infoAttribute = 1;
  if (CheckRecord(title) == 0) out->records.push_back(title);
  int order = 0;
  for (const TrackInfo& t : tracks) {
    ++order;
    CdRecord r = base(t);
    PutField(r.title, sizeof r.title, t.title, 40, &out->replaced);
    PutField(r.artist, sizeof r.artist, t.artist, 40, &out->replaced);
    r.time = t.seconds;
    r.trackCount = static_cast<int16_t>(trackCount);
    r.trackPosition = static_cast<int16_t>(t.number >= 1 && t.number <= trackCount ? t.number : std::min(order, 99));
    r.infoAttribute = 0;
    if (CheckRecord(r) != 0) {
      ++out->unreadable;
      continue;
    }
    out->records.push_back(r);
    ++out->tracksRead;
  }
}

// Groups tracks by album (album artist and album title, the folder standing in for a
// missing album tag), albums in the order they were first met.
void AddTracks(const std::vector<TrackInfo>& tracks, MusicImport* out) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<TrackInfo>> albums;
  for (const TrackInfo& t : tracks) {
    const std::string artist = t.albumArtist.empty() ? t.artist : t.albumArtist;
    const std::string key = artist + '\x1f' + (t.album.empty() ? t.folder : t.album);
    if (albums.find(key) == albums.end()) order.push_back(key);
    albums[key].push_back(t);
  }
  for (const std::string& key : order) {
    const std::vector<TrackInfo>& album = albums[key];
    std::string barcode;
    for (const TrackInfo& t : album)
      if (barcode.empty()) barcode = ValidBarcode(t.barcode);
    if (barcode.empty()) {
      const TrackInfo& f = album.front();
      barcode = AlbumCode(f.albumArtist.empty() ? f.artist : f.albumArtist, f.album.empty() ? f.folder : f.album);
    }
    AddAlbum(album, barcode, out);
  }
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

// The tracks of a playlist as one album in the playlist's order: each keeps its own
// artist; the title entry has the artist they share, or "Various Artists".
void AddPlaylist(std::vector<TrackInfo> tracks, const std::string& title, MusicImport* out) {
  if (tracks.empty()) return;
  const auto artistOf = [](const TrackInfo& t) { return t.albumArtist.empty() ? t.artist : t.albumArtist; };
  std::string shared = artistOf(tracks.front());
  for (const TrackInfo& t : tracks)
    if (artistOf(t) != shared) shared = "Various Artists";
  int order = 0;
  for (TrackInfo& t : tracks) {
    t.number = std::min(++order, 99);
    t.total = std::min(static_cast<int>(tracks.size()), 99);
    t.album = title;
    t.albumArtist = shared;
  }
  AddAlbum(tracks, AlbumCode("#PLAYLIST", title), out);
}

// An image's message, with its reason for the box's second line.
std::string ImageFailure(const std::string& reason, MusicImport* out) {
  out->messageDetail = reason;
  return "CDｲﾒｰｼﾞが読めません。"_sj;
}

// Why a drive gives no disc, as the kernel says it.
std::string DriveReason(const std::string& device) {
  const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoText(errno);
  const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  const int disc = status == CDS_DISC_OK ? ioctl(fd, CDROM_DISC_STATUS, 0) : -1;
  close(fd);
  switch (status) {
    case CDS_NO_DISC: return "no disc in the drive";
    case CDS_TRAY_OPEN: return "the tray is open";
    case CDS_DRIVE_NOT_READY: return "the drive is not ready";
    case CDS_DISC_OK: return disc == CDS_NO_INFO || disc < 0 ? "no table of contents" : "no audio track read";
    default: break;
  }
  return "not a CD drive";
}

// The message for a source that is neither a drive nor an image velm reads: a missing
// path under /dev (or the default device) is a drive that is not there.
std::string NoDiscSource(const std::string& source, MusicImport* out) {
  struct stat st;
  if (stat(source.c_str(), &st) != 0) {
    const int error = errno;
    if (source.rfind("/dev/", 0) == 0 || source == DefaultCdDevice()) {
      out->messageDetail = source;
      return "CDﾄﾞﾗｲﾌﾞがありません。"_sj;
    }
    return ImageFailure(ErrnoText(error), out);
  }
  if (!S_ISREG(st.st_mode)) return ImageFailure(S_ISDIR(st.st_mode) ? "a folder, not an image" : "not a regular file", out);
  const std::string ext = Extension(source);
  if (ext == ".nrg") return ImageFailure("no NRG footer", out);
  if (ext == ".bin") return ImageFailure("no cue sheet of its name beside it", out);
  return ImageFailure("not a .cue, .toc or .nrg image", out);
}

// The paths of a sheet's FILEs, each a regular file; "" or the reason.
std::string SheetFilePaths(const Sheet& sheet, const std::string& folder, std::vector<std::string>* paths) {
  for (const SheetFile& file : sheet.files) {
    std::string path;
    if (std::string why = FindSheetFile(folder, file.name, &path); !why.empty()) return why;
    if (CheckFile(path) != ReadFailure::NONE) return "FILE is no regular file: " + file.name;
    paths->push_back(path);
  }
  return "";
}

// Reads a cue sheet or a .toc file and the lengths of its files (a BINARY file's size; an
// audio file's length through the reader processes, as the folder import reads it) into
// *disc. False with *message to show, or with "" when a reader failed and the sheet was
// counted.
bool ReadSheetDisc(const MusicSources& sources, const std::string& path, bool toc, DiscContents* disc,
                   MusicImport* out, const MusicPort& port, std::string* message) {
  std::string bytes;
  Sheet sheet;
  std::vector<std::string> paths;
  std::string why = ReadSheetBytes(path, &bytes);
  if (why.empty()) why = toc ? ParseTocFile(bytes, &sheet) : ParseCueSheet(bytes, &sheet);
  if (why.empty()) why = SheetFilePaths(sheet, FolderOf(path), &paths);
  if (!why.empty()) {
    *message = ImageFailure(why, out);
    return false;
  }
  std::vector<long long> lengths(paths.size(), 0);
  std::vector<std::string> audio;
  std::vector<size_t> audioFile;
  for (size_t f = 0; f < paths.size(); ++f) {
    struct stat st;
    if (sheet.files[f].binary) {
      lengths[f] = stat(paths[f].c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    } else {
      audio.push_back(paths[f]);
      audioFile.push_back(f);
    }
  }
  ReadFailure readerFailure = ReadFailure::NONE;
  ReadTagsInReaders(
      sources, audio,
      [&](size_t i, const TagsRead& read) {
        const size_t f = audioFile[i];
        switch (read.failure) {
          case ReadFailure::NONE: lengths[f] = read.tags.milliseconds; return true;
          case ReadFailure::CRASHED:
          case ReadFailure::TIMED_OUT:
          case ReadFailure::OUT_OF_MEMORY:
          case ReadFailure::STOPPED: readerFailure = read.failure; return false;
          default: break;
        }
        if (why.empty()) why = "FILE is no audio file velm reads: " + sheet.files[f].name;
        return true;
      },
      port.stopKey);
  if (readerFailure != ReadFailure::NONE) {
    ++out->filesSeen;
    CountUnreadable(out, readerFailure);
    out->stopped = readerFailure == ReadFailure::STOPPED;
    message->clear();
    return false;
  }
  if (!why.empty()) {
    *message = ImageFailure(why, out);
    return false;
  }
  const std::vector<SheetPlace> places = toc ? PlaceTocTracks(sheet, lengths, &disc->leadOutFrame)
                                             : PlaceSheetTracks(sheet, lengths, &disc->leadOutFrame);
  disc->title = sheet.title;
  disc->performer = sheet.performer;
  disc->catalogue = sheet.catalog;
  disc->date = sheet.date;
  for (size_t k = 0; k < sheet.tracks.size(); ++k) {
    const SheetTrack& t = sheet.tracks[k];
    DiscTrack track;
    track.number = t.number;
    track.title = t.title;
    track.performer = t.performer;
    track.audio = t.audio;
    track.startFrame = places[k].startFrame;
    track.frames = static_cast<int>(std::min<long long>(places[k].ticks / 1000, 1 << 30));
    track.milliseconds = static_cast<int>(std::min<long long>(places[k].ticks / 75, INT_MAX));
    disc->tracks.push_back(track);
  }
  out->replaced += sheet.replaced;
  return true;
}

// The records of a disc read: its title entry and its audio tracks. "" or the message.
std::string AddDisc(const DiscContents& disc, MusicImport* out) {
  std::vector<int> starts;
  std::vector<TrackInfo> tracks;
  for (const DiscTrack& t : disc.tracks) {
    starts.push_back(t.startFrame);
    ++out->filesSeen;
    if (!t.audio) continue;
    // A track is as long as the image data it has; one with none cannot be read.
    TrackInfo info;
    info.seconds = t.milliseconds >= 0 ? (t.milliseconds + 500) / 1000
                                       : static_cast<int>(std::lround(std::max(t.frames, 0) / 75.0));
    info.number = t.number;
    info.total = static_cast<int>(disc.tracks.size());
    info.title = t.title;
    if (info.title.empty()) {
      char name[16];
      std::snprintf(name, sizeof name, "Track %02d", t.number);
      info.title = name;
    }
    info.artist = t.performer.empty() ? disc.performer : t.performer;
    info.albumArtist = disc.performer;
    info.album = disc.title.empty() ? "Audio CD" : disc.title;
    info.date = disc.date;
    if (info.seconds <= 0 || info.seconds > kMostSeconds) {
      CountUnreadable(out, info.seconds <= 0 ? ReadFailure::NO_DATA : ReadFailure::BAD_LENGTH);
      continue;
    }
    tracks.push_back(info);
  }
  std::string barcode = ValidBarcode(disc.catalogue);
  if (barcode.find_first_not_of('0') == std::string::npos) barcode.clear();  // an all-zero catalogue number is none
  if (tracks.empty()) return out->unreadable > 0 ? "" : "音楽ﾄﾗｯｸがありません。"_sj;
  if (barcode.empty()) barcode = DiscIdCode(starts, disc.leadOutFrame);
  AddAlbum(tracks, barcode, out);
  return "";
}

// The cue sheets a folder walk met, taken out of its files: a sheet whose FILEs are all
// audio files that are there stays (its files are read through it, not as files of their
// own); any other sheet is left alone, as before.
std::vector<std::string> TakeFolderSheets(std::vector<std::string>* files) {
  std::vector<std::string> sheets;
  std::set<std::pair<dev_t, ino_t>> named;
  for (const std::string& file : *files) {
    if (Extension(file) != ".cue") continue;
    std::string bytes;
    Sheet sheet;
    std::vector<std::string> paths;
    if (!ReadSheetBytes(file, &bytes).empty() || !ParseCueSheet(bytes, &sheet).empty() ||
        !SheetFilePaths(sheet, FolderOf(file), &paths).empty() ||
        std::any_of(sheet.files.begin(), sheet.files.end(), [](const SheetFile& f) { return f.binary; }))
      continue;
    // A second sheet of the same files (another edit of the rip) does not read them again.
    bool fresh = false;
    for (const std::string& p : paths) {
      struct stat st;
      if (stat(p.c_str(), &st) == 0) fresh |= named.insert({st.st_dev, st.st_ino}).second;
    }
    if (fresh) sheets.push_back(file);
  }
  files->erase(std::remove_if(files->begin(), files->end(),
                              [&](const std::string& f) {
                                struct stat st;
                                return Extension(f) == ".cue" ||
                                       (stat(f.c_str(), &st) == 0 && named.count({st.st_dev, st.st_ino}) > 0);
                              }),
               files->end());
  return sheets;
}

// The discs of the sheets a folder walk met, after the albums of its other files.
void ReadFolderSheets(const MusicSources& sources, const std::vector<std::string>& sheets, MusicImport* out,
                      const MusicPort& port) {
  for (const std::string& path : sheets) {
    DiscContents disc;
    std::string message;
    if (ReadSheetDisc(sources, path, false, &disc, out, port, &message)) {
      AddDisc(disc, out);
    } else if (!message.empty()) {
      ++out->filesSeen;
      CountUnreadable(out, ReadFailure::NOT_AUDIO);
      out->messageDetail.clear();
    }
    if (out->stopped || (port.progress && !port.progress(*out))) {
      out->stopped = true;
      break;
    }
  }
}

}  // namespace

std::string FieldText(const std::string& utf8, int columns, int* replaced) {
  int count = 0;
  std::string sjis = terminal::SjisFromUtf8(utf8, &count);
  // A control byte is never part of a double-byte character (trail bytes start at 0x40).
  for (char& c : sjis)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
      ++count;
    }
  std::vector<char> cut(sjis.size() + static_cast<size_t>(columns) + 2);
  copy_columns(cut.data(), sjis.c_str(), columns);
  std::string text = cut.data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (replaced) *replaced += count;
  return text;
}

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
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.find("://") != std::string::npos) continue;  // a stream, not a file here
    if (line.find('\0') != std::string::npos) continue;
    std::replace(line.begin(), line.end(), '\\', '/');
    entries.push_back(line[0] == '/' ? line : (folder == "/" ? "/" : folder + "/") + line);
  }
  return entries;
}

std::vector<CdTextEntry> DecodeCdText(const std::string& packs, int* replaced) {
  std::vector<CdTextEntry> entries;
  std::string error;
  const MusicSources* sources = LoadMusicSources(&error);
  std::vector<DiscTrack> tracks;
  if (!sources || !sources->decodeCdText(packs, &tracks)) return entries;
  for (const DiscTrack& t : tracks) entries.push_back({FieldText(t.title, 40, replaced), FieldText(t.performer, 40, replaced)});
  return entries;
}

std::string AlbumCode(const std::string& albumArtist, const std::string& album) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a, 64 bits
  for (unsigned char c : albumArtist + '\x1f' + album) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char code[16];
  std::snprintf(code, sizeof code, "AL%012llX", static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFULL));
  return code;
}

std::string DiscIdCode(const std::vector<int>& startFrames, int leadOutFrame) {
  auto digitSum = [](int n) {
    int s = 0;
    for (; n > 0; n /= 10) s += n % 10;
    return s;
  };
  int sum = 0;
  for (int frame : startFrames) sum += digitSum(frame / 75);
  const int first = startFrames.empty() ? 0 : startFrames.front() / 75;
  const int length = leadOutFrame / 75 - first;
  const unsigned id = (static_cast<unsigned>(sum % 0xFF) << 24) | (static_cast<unsigned>(length) << 8) |
                      static_cast<unsigned>(startFrames.size());
  char code[16];
  std::snprintf(code, sizeof code, "CD%08X", id);
  return code;
}

std::string DefaultCdDevice() {
  const MusicSources* sources = LoadMusicSources(nullptr);
  const std::string device = sources ? DefaultDeviceInReader(*sources) : "";
  return device.empty() ? "/dev/cdrom" : device;
}

namespace {

// The module of the readers, or the message to show without it.
const MusicSources* Sources(std::string* message) {
  std::string error;
  const MusicSources* sources = LoadMusicSources(&error);
  if (!sources) *message = "音楽読込ﾓｼﾞｭｰﾙがありません。"_sj;
  return sources;
}

}  // namespace

std::string ReadAudioFiles(const std::string& path, MusicImport* out, const MusicPort& port) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "ファイルが見つかりません！"_sj;
  std::vector<std::string> files;
  std::string playlist;  // the title of a playlist read
  if (S_ISDIR(st.st_mode)) {
    FolderWalk walk(out, port);
    if (!walk.Walk(path, &files)) {
      out->stopped = true;
      return "";
    }
  } else if (IsPlaylistName(path)) {
    std::string text;
    if (std::string failure = ReadPlaylistText(path, &text); !failure.empty()) return failure;
    files = ParsePlaylist(text, FolderOf(path));
    playlist = PlaylistTitle(text, path);
  } else {
    files.push_back(path);
  }
  const std::vector<std::string> sheets = TakeFolderSheets(&files);
  if (files.empty() && sheets.empty() && out->unreadable == 0) return "音楽ﾌｧｲﾙがありません。"_sj;
  std::string message;
  const MusicSources* sources = Sources(&message);
  if (!sources) return message;
  // Only regular files that are there go to a reader.
  std::vector<std::string> readable;
  std::vector<ReadFailure> checked;
  for (const std::string& file : files) {
    checked.push_back(CheckFile(file));
    if (checked.back() == ReadFailure::NONE) readable.push_back(file);
  }
  std::vector<TrackInfo> tracks;
  size_t next = 0;  // the next of `files` to count
  auto counted = [&](ReadFailure why, const TrackInfo* t) {
    ++out->filesSeen;
    if (why == ReadFailure::NONE) {
      tracks.push_back(*t);
    } else {
      CountUnreadable(out, why);
    }
    ++next;
    if (port.progress && !port.progress(*out)) {
      out->stopped = true;
      return false;
    }
    return true;
  };
  // The files no reader is given, up to the next one that is.
  auto countChecked = [&] {
    while (next < files.size() && checked[next] != ReadFailure::NONE)
      if (!counted(checked[next], nullptr)) return false;
    return true;
  };
  if (countChecked()) {
    ReadTagsInReaders(
        *sources, readable,
        [&](size_t i, const TagsRead& read) {
          TrackInfo t;
          const ReadFailure why = read.failure != ReadFailure::NONE ? read.failure : TrackOfTags(readable[i], read.tags, &t);
          return counted(why, &t) && countChecked();
        },
        port.stopKey);
  }
  if (playlist.empty())
    AddTracks(tracks, out);
  else
    AddPlaylist(tracks, playlist, out);
  if (!out->stopped) ReadFolderSheets(*sources, sheets, out, port);
  if (out->tracksRead == 0 && out->unreadable == 0 && !out->stopped) return "音楽ﾌｧｲﾙがありません。"_sj;
  return "";
}

std::string ReadDisc(const std::string& source, MusicImport* out, const MusicPort& port) {
  std::string message;
  const MusicSources* sources = Sources(&message);
  if (!sources) return message;
  DiscKind kind = DISC_DRIVE;
  std::string image;
  if (!DiscKindOf(source, &kind, &image)) return NoDiscSource(source, out);
  DiscContents disc;
  if (kind == DISC_CUE || kind == DISC_TOC) {
    if (!ReadSheetDisc(*sources, image, kind == DISC_TOC, &disc, out, port, &message)) return message;
    return AddDisc(disc, out);
  }
  ReadFailure failure = ReadFailure::NONE;
  if (ReadDiscInReader(*sources, image, kind, &disc, &failure, port.stopKey) != DISC_READ) {
    if (failure == ReadFailure::NONE) {
      if (kind != DISC_DRIVE) return ImageFailure("libcdio cannot read the image", out);
      out->messageDetail = DriveReason(source);
      return "CDがありません。"_sj;
    }
    // The reader itself failed: the image is counted, and velm goes on.
    ++out->filesSeen;
    CountUnreadable(out, failure);
    out->stopped = failure == ReadFailure::STOPPED;
    return "";
  }
  return AddDisc(disc, out);
}

}  // namespace velm
