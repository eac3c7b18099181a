#pragma once
// What the music import reads from outside, and nothing more: the tags and length of an
// audio file (TagLib), the table of contents, catalogue number and CD-TEXT of a disc or a
// disc image (libcdio), and raw CD-TEXT packs. The readers live in a module of their own
// that velm loads the first time an import runs, so that a start of velm does not load
// TagLib and libcdio. Texts are UTF-8.

#include <string>
#include <vector>

namespace velm {

// The tags and length of one audio file.
struct TrackTags {
  std::string title, artist, album, albumArtist, barcode, date;
  int number = 0, total = 0, milliseconds = 0;
};

// One track of a disc or an image.
struct DiscTrack {
  std::string title, performer;  // CD-TEXT, "" where the disc has none
  int number = 0, frames = 0, startFrame = 0;  // start with the 150-frame lead-in
  bool audio = true;
  int milliseconds = -1;  // the length when known more finely than frames (a track of an audio file)
};

// A disc's texts, catalogue number, tracks and where it ends.
struct DiscContents {
  std::string title, performer, catalogue;
  std::string date;  // a cue sheet's REM DATE
  std::vector<DiscTrack> tracks;
  int leadOutFrame = 0;
};

// Whether a disc or an image was read.
enum DiscStatus { DISC_READ = 0, DISC_NOT_OPENED = 1 };

// The one libcdio driver an image or a drive is given to.
enum DiscKind { DISC_DRIVE = 0, DISC_CUE = 1, DISC_TOC = 2, DISC_NRG = 3 };

// Whether a file's tags were read, or why not.
enum TagStatus {
  TAGS_READ = 0,
  TAGS_NOT_AUDIO = 1,    // no audio file the reader knows, or its length is unknown
  TAGS_NOT_REGULAR = 2,  // a FIFO, a device, a folder: never opened for reading
  TAGS_BAD_LENGTH = 3,   // a length the file's own sample table does not confirm
};

// The module's readers.
struct MusicSources {
  TagStatus (*readTags)(const std::string& path, TrackTags* out);
  // An image's tracks are as long as the image data they really have.
  DiscStatus (*readDisc)(const std::string& source, DiscKind kind, DiscContents* out);
  // The title and performer of the disc (index 0) and of each track; false when the packs
  // do not read.
  bool (*decodeCdText)(const std::string& packs, std::vector<DiscTrack>* out);
  std::string (*defaultCdDevice)();
};

// The readers, loaded on first use; nullptr (and *error, for the user) when the module
// cannot be loaded.
const MusicSources* LoadMusicSources(std::string* error);
// The readers to use instead of the module: a program that links them itself (the fuzz
// target, which must not load an instrumented library late).
void UseMusicSources(const MusicSources* sources);

}  // namespace velm

// The module's one entry point.
extern "C" const velm::MusicSources* velm_music_sources();
