// Discs and cue sheets as records: a drive or an image read in a reader process, a cue
// sheet or a .toc file read by velm's own sheet reader, and the sheets a folder walk met.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <set>

#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
#include "database/cue_sheet.h"
#include "database/music_import_parts.h"
using velm::operator""_sj;

namespace velm::music {
namespace {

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

}  // namespace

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
    if (info.seconds <= 0 || info.seconds > MOST_TRACK_SECONDS) {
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

}  // namespace velm::music
