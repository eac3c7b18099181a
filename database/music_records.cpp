// Tags to records: a file's tags as a track, and tracks as the records of their albums.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <map>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
#include "core/time_values.h"
#include "database/music_import_parts.h"
using velm::operator""_sj;

namespace velm::music {
namespace {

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

}  // namespace

void CountUnreadable(MusicImport* out, ReadFailure why) {
  ++out->unreadable;
  if (out->firstReason.empty()) out->firstReason = ReasonText(why);
}

// A file's tags as a track; NONE, or why they give none.
ReadFailure TrackOfTags(const std::string& path, const TrackTags& tags, TrackInfo* t) {
  t->seconds = (tags.milliseconds + 500) / 1000;
  if (t->seconds <= 0) return ReadFailure::NOT_AUDIO;
  if (t->seconds > MOST_TRACK_SECONDS) return ReadFailure::BAD_LENGTH;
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

}  // namespace velm::music
