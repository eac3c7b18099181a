// The readers of the music module: TagLib for audio files, libcdio for discs.
#include "database/music_sources.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cstdlib>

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

bool ReadTags(const std::string& path, TrackTags* t) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
  if (file.isNull() || !file.audioProperties()) return false;
  t->milliseconds = file.audioProperties()->lengthInMilliseconds();
  if (t->milliseconds <= 0) return false;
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
  return true;
}

// libcdio's own log lines would land on the screen: they are dropped.
void QuietCdio(cdio_log_level_t, const char*) {}

std::string CdText(cdtext_t* text, cdtext_field_t field, track_t track) {
  const char* value = text ? cdtext_get_const(text, field, track) : nullptr;
  return value ? Trimmed(value) : "";
}

DiscStatus ReadDisc(const std::string& source, DiscContents* out) {
  cdio_log_set_handler(QuietCdio);
  CdIo_t* cd = cdio_open(source.c_str(), DRIVER_UNKNOWN);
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
