// The readers of the music module: TagLib for audio files, libcdio for discs.
#include "database/music_sources.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "database/mp4_length.h"

namespace velm {
namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string FirstOf(const TagLib::PropertyMap& props, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = props.find(key);
    if (it != props.end() && !it->second.isEmpty()) {
      const std::string value = Trimmed(it->second.front().to8Bit(true));
      if (!value.empty()) return value;
    }
  }
  return "";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsMp4Name(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(path.substr(dot));
  return ext == ".m4a" || ext == ".mp4" || ext == ".aac";
}

// A file opened without blocking (a FIFO would hold open() for ever); -1 when it cannot
// be opened or is no regular file.
int OpenRegular(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// An MP4 length stands only when the sample table gives the same, within a second.
bool Mp4LengthConfirmed(int fd, int milliseconds) {
  const int64_t table = Mp4SampleTableMs(fd);
  return table >= 0 && std::llabs(table - milliseconds) <= 1000;
}

TagStatus ReadTags(const std::string& path, TrackTags* t) {
  const int fd = OpenRegular(path);
  if (fd < 0) return TAGS_NOT_REGULAR;
  TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
  if (file.isNull() || !file.audioProperties()) {
    close(fd);
    return TAGS_NOT_AUDIO;
  }
  t->milliseconds = file.audioProperties()->lengthInMilliseconds();
  const bool confirmed = !IsMp4Name(path) || Mp4LengthConfirmed(fd, t->milliseconds);
  close(fd);
  if (t->milliseconds <= 0) return TAGS_NOT_AUDIO;
  if (!confirmed) return TAGS_BAD_LENGTH;
  const TagLib::PropertyMap props = file.file()->properties();
  t->title = FirstOf(props, {"TITLE"});
  t->artist = FirstOf(props, {"ARTIST"});
  t->album = FirstOf(props, {"ALBUM"});
  t->albumArtist = FirstOf(props, {"ALBUMARTIST", "ALBUM ARTIST"});
  t->barcode = FirstOf(props, {"BARCODE", "UPC", "EAN"});
  t->date = FirstOf(props, {"DATE", "ORIGINALDATE", "YEAR"});
  const std::string number = FirstOf(props, {"TRACKNUMBER"});
  t->number = std::atoi(number.c_str());
  const size_t slash = number.find('/');
  if (slash != std::string::npos) t->total = std::atoi(number.c_str() + slash + 1);
  t->total = std::max(t->total, std::atoi(FirstOf(props, {"TRACKTOTAL", "TOTALTRACKS"}).c_str()));
  return TAGS_READ;
}

// libcdio's own log lines would land on the screen: they are dropped.
void QuietCdio(cdio_log_level_t, const char*) {}

std::string CdText(cdtext_t* text, cdtext_field_t field, track_t track) {
  const char* value = text ? cdtext_get_const(text, field, track) : nullptr;
  return value ? Trimmed(value) : "";
}

// Whether an image is a regular file: libcdio opens it itself, blocking, and a FIFO there
// would hold the reader until its time ran out.
bool ImageIsRegular(const std::string& source) {
  const int fd = OpenRegular(source);
  if (fd < 0) return false;
  close(fd);
  return true;
}

driver_id_t DriverOf(DiscKind kind) { return kind == DISC_NRG ? DRIVER_NRG : DRIVER_DEVICE; }

bool Readable(CdIo_t* cd, lsn_t lsn) {
  static char frame[CDIO_CD_FRAMESIZE_RAW];
  return cdio_read_audio_sectors(cd, frame, lsn, 1) == DRIVER_OP_SUCCESS;
}

// The frames of a track that the image really holds: a table of contents can name more
// than its .bin has (a cut download, an INDEX past the end).
int FramesPresent(CdIo_t* cd, lsn_t start, int frames) {
  if (frames <= 0 || !Readable(cd, start)) return 0;
  if (Readable(cd, start + frames - 1)) return frames;
  int have = 1, lack = frames;  // the frame at have-1 reads, the one at lack-1 does not
  while (lack - have > 1) {
    const int mid = have + (lack - have) / 2;
    if (Readable(cd, start + mid - 1)) {
      have = mid;
    } else {
      lack = mid;
    }
  }
  return have;
}

DiscStatus ReadDisc(const std::string& source, DiscKind kind, DiscContents* out) {
  cdio_log_set_handler(QuietCdio);
  // Cue sheets and .toc files are read by velm's own sheet reader, never by libcdio here.
  if (kind == DISC_CUE || kind == DISC_TOC) return DISC_NOT_OPENED;
  if (kind != DISC_DRIVE && !ImageIsRegular(source)) return DISC_NOT_OPENED;
  CdIo_t* cd = cdio_open(source.c_str(), DriverOf(kind));
  if (!cd) return DISC_NOT_OPENED;
  const track_t first = cdio_get_first_track_num(cd);
  const track_t count = cdio_get_num_tracks(cd);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    cdio_destroy(cd);
    return DISC_NOT_OPENED;
  }
  cdtext_t* text = cdio_get_cdtext(cd);
  out->title = CdText(text, CDTEXT_FIELD_TITLE, 0);
  out->performer = CdText(text, CDTEXT_FIELD_PERFORMER, 0);
  for (track_t t = first; t < first + count; ++t) {
    DiscTrack track;
    track.number = t;
    track.startFrame = cdio_get_track_lsn(cd, t) + 150;
    track.frames = static_cast<int>(std::min<unsigned>(cdio_get_track_sec_count(cd, t), 1u << 30));
    track.audio = cdio_get_track_format(cd, t) == TRACK_FORMAT_AUDIO;
    if (kind != DISC_DRIVE && track.audio) track.frames = FramesPresent(cd, cdio_get_track_lsn(cd, t), track.frames);
    track.title = CdText(text, CDTEXT_FIELD_TITLE, t);
    track.performer = CdText(text, CDTEXT_FIELD_PERFORMER, t);
    out->tracks.push_back(track);
  }
  out->leadOutFrame = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK) + 150;
  char* mcn = cdio_get_mcn(cd);
  out->catalogue = mcn ? Trimmed(mcn) : "";
  cdio_free(mcn);
  cdio_destroy(cd);
  return DISC_READ;
}

bool DecodeCdText(const std::string& packs, std::vector<DiscTrack>* out) {
  cdio_log_set_handler(QuietCdio);
  cdtext_t* text = cdtext_init();
  if (!text) return false;
  std::vector<uint8_t> data(packs.begin(), packs.end());
  const bool ok = !data.empty() && cdtext_data_init(text, data.data(), data.size()) == 0;
  if (ok) {
    const int last = std::min<int>(cdtext_get_last_track(text), 99);
    for (int t = 0; t <= last; ++t) {
      DiscTrack track;
      track.number = t;
      track.title = CdText(text, CDTEXT_FIELD_TITLE, static_cast<track_t>(t));
      track.performer = CdText(text, CDTEXT_FIELD_PERFORMER, static_cast<track_t>(t));
      out->push_back(track);
    }
  }
  cdtext_destroy(text);
  return ok;
}

std::string DefaultCdDevice() {
  cdio_log_set_handler(QuietCdio);
  char* device = cdio_get_default_device(nullptr);
  std::string name = device ? device : "/dev/cdrom";
  cdio_free(device);
  return name;
}

const MusicSources kSources = {ReadTags, ReadDisc, DecodeCdText, DefaultCdDevice};

}  // namespace
}  // namespace velm

extern "C" __attribute__((visibility("default"))) const velm::MusicSources* velm_music_sources() {
  return &velm::kSources;
}
