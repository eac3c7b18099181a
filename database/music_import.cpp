/*
 * Turns a path or a disc source into records and counts in a MusicImport. ReadAudioFiles gathers
 * paths from a folder, a playlist or a single name, sets the cue sheets apart, has reader
 * processes read the tags and adds the sheets' discs last. ReadDisc parses a sheet itself or hands
 * a drive or image to a reader, and both ways end in AddDisc. Each returns a message to show, or
 * "" when *out tells the outcome, including a stop by the user.
 */
#include "database/music_import.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "core/sjis/sjis_convert.h"
#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "database/music_import_parts.h"
using velm::operator""_sj;

namespace velm {
using namespace music;

std::string FieldText(const std::string& utf8, int columns, int* replaced) {
  int count = 0;
  std::string sjis = terminal::SjisFromUtf8(utf8, &count);
  // A control byte is never part of a double-byte character (trail bytes start at 0x40).
  for (char& c : sjis)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      // NUL is replaced too, so the c_str() below does not end the text early.
      c = '?';
      ++count;
    }
  std::vector<char> cut(sjis.size() + static_cast<size_t>(columns) + 2);
  copy_columns(cut.data(), sjis.c_str(), columns);
  std::string text = cut.data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Counted before the cut, so characters replaced beyond the last column are included.
  if (replaced) *replaced += count;
  return text;
}

std::vector<CdTextEntry> DecodeCdText(const std::string& packs, int* replaced) {
  std::vector<CdTextEntry> entries;
  std::string error;
  const MusicSources* sources = LoadMusicSources(&error);
  std::vector<DiscTrack> tracks;
  // Without the module, or when decoding fails, the list is empty and *replaced is left as it was.
  if (!sources || !sources->decodeCdText(packs, &tracks)) return entries;
  for (const DiscTrack& t : tracks) entries.push_back({FieldText(t.title, 40, replaced), FieldText(t.performer, 40, replaced)});
  return entries;
}

std::string AlbumCode(const std::string& albumArtist, const std::string& album) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a, 64 bits
  // The separator keeps the pairs "AB", "C" and "A", "BC" from hashing the same text.
  for (unsigned char c : albumArtist + '\x1f' + album) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char code[16];
  // The low 48 bits make 12 hex digits, so the code is 14 characters long.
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
  // The CDDB layout: digit sum, length in seconds, track count. Starts 150 and 15150 are seconds 2
  // and 202, with digit sum 2 + 4 = 6; lead-out 30150 gives 402 - 2 = 400, or 0x190. The code is
  // CD06019002.
  const unsigned id = (static_cast<unsigned>(sum % 0xFF) << 24) | (static_cast<unsigned>(length) << 8) |
                      static_cast<unsigned>(startFrames.size());
  char code[16];
  std::snprintf(code, sizeof code, "CD%08X", id);
  return code;
}

std::string DefaultCdDevice() {
  const MusicSources* sources = LoadMusicSources(nullptr);
  const std::string device = sources ? DefaultDeviceInReader(*sources) : "";
  // The fallback serves both a module that did not load and a reader that named no device.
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
    if (!WalkFolder(path, out, port, &files)) {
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
  // This has to come before the checks below: it removes the sheets and the files they name from
  // `files`, which `checked` and `next` then index.
  const std::vector<std::string> sheets = TakeFolderSheets(&files);
  // Files the walk found too deep are already counted as unreadable, and those counts are shown
  // instead of this message.
  if (files.empty() && sheets.empty() && out->unreadable == 0) return "音楽ﾌｧｲﾙがありません。"_sj;
  std::string message;
  const MusicSources* sources = Sources(&message);
  if (!sources) return message;
  // Only regular files that are there go to a reader.
  std::vector<std::string> readable;
  // Runs parallel to `files`, while `readable` holds just the entries that passed, so the two
  // lists have different indexes.
  std::vector<ReadFailure> checked;
  for (const std::string& file : files) {
    checked.push_back(CheckFile(file));
    if (checked.back() == ReadFailure::NONE) readable.push_back(file);
  }
  std::vector<TrackInfo> tracks;
  size_t next = 0;  // the next of `files` to count
  // `t` may be null unless `why` is NONE. False means the progress callback asked to stop.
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
  // This first call counts the refused files ahead of the first readable one; the callback below
  // counts those after each file read. With A missing, B readable and C missing, A is counted
  // here, then B and C together.
  if (countChecked()) {
    ReadTagsInReaders(
        *sources, readable,
        [&](size_t i, const TagsRead& read) {
          TrackInfo t;
          // A reader's failure comes first; tags that did arrive can still be refused by
          // TrackOfTags.
          const ReadFailure why = read.failure != ReadFailure::NONE ? read.failure : TrackOfTags(readable[i], read.tags, &t);
          return counted(why, &t) && countChecked();
        },
        port.stopKey);
  }
  // PlaylistTitle falls back on the file name, so an empty title means no playlist was read.
  // Tracks gathered before a stop are still added.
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
    // The message is "" when a reader failed, since that failure is already counted in *out.
    if (!ReadSheetDisc(*sources, image, kind == DISC_TOC, &disc, out, port, &message)) return message;
    return AddDisc(disc, out);
  }
  ReadFailure failure = ReadFailure::NONE;
  if (ReadDiscInReader(*sources, image, kind, &disc, &failure, port.stopKey) != DISC_READ) {
    // No failure here means that the reader ran but got no disc, which calls for a message rather
    // than a count.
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
