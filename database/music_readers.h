#pragma once
// The music module's readers at work in reader processes: the tags of many audio files
// (the answers in the order of the files) and the contents of one disc or image, each
// handed back as plain records over the reader's pipe. Which driver an image goes to is
// decided here, from its kind alone.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "database/music_sources.h"

namespace velm {

// Why a file (or a track of a disc) gave no track.
enum class ReadFailure {
  NONE,
  MISSING,        // no such file
  NOT_REGULAR,    // a FIFO, a device, a folder: never read
  NOT_AUDIO,      // no audio file the readers know, or its length is unknown
  BAD_LENGTH,     // a length the file does not confirm, or over 99:59
  NO_DATA,        // a track of an image that holds none of its data
  TOO_DEEP,       // a path longer than the system takes
  CRASHED,        // the reader ended abnormally
  TIMED_OUT,      // the reader passed its time limit
  OUT_OF_MEMORY,  // the reader passed its memory limit
  STOPPED,        // the user stopped the reader (ESC)
};

// The time a reader has for one file or image.
constexpr int FILE_READ_MS = 2000;
// The time a reader has for a drive, which spins up first.
constexpr int DRIVE_READ_MS = 30000;

// One file's answer: its tags, or why there are none.
struct TagsRead {
  ReadFailure failure = ReadFailure::NONE;
  TrackTags tags;
};

// Reads the tags of `paths` in reader processes and hands each file's to `take` in the
// order of the paths (false stops); `interrupted` is asked as RunReaders asks it.
void ReadTagsInReaders(const MusicSources& sources, const std::vector<std::string>& paths,
                       const std::function<bool(size_t, const TagsRead&)>& take, const std::function<bool()>& interrupted);

// Reads a disc or an image of `kind` in a reader process. *failure says when the reader
// itself failed (crashed, ran out of time or memory, was stopped); the status is then
// DISC_NOT_OPENED.
DiscStatus ReadDiscInReader(const MusicSources& sources, const std::string& source, DiscKind kind, DiscContents* out,
                            ReadFailure* failure, const std::function<bool()>& interrupted);

// The drive libcdio finds first, asked in a reader process (libcdio probes the drives);
// "" when the reader gives no answer.
std::string DefaultDeviceInReader(const MusicSources& sources);

// The kind of a disc source: a block device is a drive, .cue, .toc and .nrg (only with its
// footer) name their image kind, and a .bin goes through the cue sheet of its name beside
// it (*image becomes the sheet). False for anything else, which no reader is given.
bool DiscKindOf(const std::string& source, DiscKind* kind, std::string* image);

}  // namespace velm
