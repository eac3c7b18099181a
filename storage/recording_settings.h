#pragma once
// The recording settings: the silence a recording puts between two tracks ("曲間") and
// before the first track of each side ("ﾘｰﾀﾞｰ"), in seconds. They are kept in a small text
// file of their own in the settings folder, one "key=value" line each ("gap=2",
// "leader=1"); the settings file stays as it is. The name is longer than 12 characters,
// so the data-file browser never lists it. A missing or damaged file means the defaults.

#include <string>
#include <vector>

namespace velm {

extern const char RECORDING_SETTINGS_FILE[];  // "velm-recording.conf"
// The most seconds of silence either setting takes.
constexpr int MAX_SILENCE_SECONDS = 30;

struct RecordingSettings {
  int gapSeconds = 0;     // between two tracks of a side, 0-30
  int leaderSeconds = 0;  // before the first track of a side, 0-30
  // The file's lines as read, those this program does not know kept on a rewrite.
  std::vector<std::string> lines;
  // Whether the values are the same (the lines aside).
  bool SameValues(const RecordingSettings& o) const {
    return gapSeconds == o.gapSeconds && leaderSeconds == o.leaderSeconds;
  }
};

// The settings a file's text holds: each known key with a whole number of 0-30 taken, a
// key with any other value left at its default, every line kept. A text with a NUL byte
// is no such file: the defaults, no line kept.
RecordingSettings ParseRecordingSettings(const std::string& text);
// The file's text of `s`: its lines in their order with the known keys' values written
// anew (a key given twice once), then the known keys that were missing.
std::string FormatRecordingSettings(const RecordingSettings& s);

// The settings of the file in the current folder, read on first use and again once the
// folder is another; the defaults when the file is missing or damaged (nothing is shown).
const RecordingSettings& CurrentRecordingSettings();
// The settings read from the file now (the current ones from then on).
const RecordingSettings& ReloadRecordingSettings();
// Writes `s` to the file after the check every save makes (a read-only run is refused
// with its reason), under a temporary name that takes the file's name once complete. 0
// (they are the current settings then), or -1 / the file error after its message.
int SaveRecordingSettings(const RecordingSettings& s);
// Forgets the settings read, so that the next use reads the file again (tests).
void ForgetRecordingSettings();

}  // namespace velm
