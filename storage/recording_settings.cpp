/*
 * Reads, caches and rewrites a small key=value file of recording settings. Parsing keeps every
 * line next to the values found, and formatting walks those lines again, so comments and unknown
 * keys survive a save. The cache remembers the folder it was filled in, since the file name is
 * relative and means another file once the current folder changes. Loading shows no error and
 * falls back to the defaults, while saving reports its failures.
 */
#include "storage/recording_settings.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "storage/file_access.h"
#include "storage/save_guard.h"

namespace velm {

const char RECORDING_SETTINGS_FILE[] = "velm-recording.conf";

namespace {

// A file larger than this is no settings file of ours.
constexpr int32_t kLargestFile = 64 * 1024;

// The keys of the file and the fields they set.
struct Key {
  const char* name;
  int RecordingSettings::*field;
};
// The index of a row also serves the seen and written arrays, so a new key needs only a row here
// and its field. Names must be in lower case, because KeyOfLine lowers the line's name before
// comparing.
const Key kKeys[] = {{"gap", &RecordingSettings::gapSeconds}, {"leader", &RecordingSettings::leaderSeconds}};

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The known key a line sets (its index in kKeys), or -1; its value text into *value.
int KeyOfLine(const std::string& line, std::string* value) {
  // The first equals sign divides the line, so "gap=2=3" has the value "2=3", which SecondsOf
  // refuses.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return -1;
  std::string name = Trimmed(line.substr(0, equals));
  // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
  // accept.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t k = 0; k < std::size(kKeys); ++k) {
    if (name != kKeys[k].name) continue;
    *value = Trimmed(line.substr(equals + 1));
    return static_cast<int>(k);
  }
  return -1;
}

// A whole number of 0 to MAX_SILENCE_SECONDS, or -1.
int SecondsOf(const std::string& text) {
  // At most nine digits, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    // Signs and decimal points are refused too: "-1" and "2.5" both give -1.
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= MAX_SILENCE_SECONDS ? value : -1;
}

struct Cache {
  bool read = false;
  std::string folder;  // the host folder the settings were read in
  RecordingSettings settings;
};
Cache g_cache;

std::string CurrentFolder() {
  std::string folder;
  // Looking up the folder happens on ordinary reads of the settings, so it must not disturb the
  // file error a caller may still want to report.
  const int error = LastFileError();
  if (!FullPath(".", &folder)) folder.clear();
  SetFileError(error);
  return folder;
}

// The file's settings, or the defaults; the file error stays as it was.
RecordingSettings ReadFile() {
  const int error = LastFileError();
  RecordingSettings s;
  int32_t size = 0;
  // If any of these tests fails, an empty file included, the defaults are returned.
  if (FileExists(RECORDING_SETTINGS_FILE) && !ExistsButNotRegular(RECORDING_SETTINGS_FILE) &&
      FileSize(RECORDING_SETTINGS_FILE, &size) == 0 && size > 0 && size <= kLargestFile) {
    std::string text(static_cast<size_t>(size), '\0');
    if (ReadWholeFile(RECORDING_SETTINGS_FILE, text.data(), text.size()) == 0) {
      s = ParseRecordingSettings(text);
      NoteFileKnown(RECORDING_SETTINGS_FILE);
    }
  }
  SetFileError(error);
  return s;
}

}  // namespace

RecordingSettings ParseRecordingSettings(const std::string& text) {
  RecordingSettings s;
  // Returns before any line is stored, so nothing of such a text reaches a later save.
  if (text.find('\0') != std::string::npos) return s;
  bool seen[std::size(kKeys)] = {};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Windows line ends are accepted; a later save writes the line with a plain newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    s.lines.push_back(line);
    std::string value;
    const int k = KeyOfLine(line, &value);
    // The first line with a key decides, even when its value is bad: "gap=x" followed by "gap=5"
    // leaves the gap at 0.
    if (k < 0 || seen[k]) continue;
    seen[k] = true;
    const int seconds = SecondsOf(value);
    if (seconds >= 0) s.*kKeys[k].field = seconds;
  }
  return s;
}

std::string FormatRecordingSettings(const RecordingSettings& s) {
  std::string text;
  bool written[std::size(kKeys)] = {};
  auto write = [&](size_t k) {
    text += std::string(kKeys[k].name) + "=" + std::to_string(s.*kKeys[k].field) + "\n";
    written[k] = true;
  };
  for (const std::string& line : s.lines) {
    std::string value;
    const int k = KeyOfLine(line, &value);
    if (k < 0) {
      text += line + "\n";
    } else if (!written[k]) {
      // The value goes where the key first stood, and later repeats are dropped. With a gap of 5
      // and a leader of 1, the lines "# a", "GAP = 5" and "gap=7" become "# a", "gap=5" and
      // "leader=1".
      write(static_cast<size_t>(k));
    }
  }
  for (size_t k = 0; k < std::size(kKeys); ++k)
    if (!written[k]) write(k);
  return text;
}

const RecordingSettings& CurrentRecordingSettings() {
  // The reference returned is to the cache itself, so its values change with the next reload or
  // save.
  if (!g_cache.read || g_cache.folder != CurrentFolder()) return ReloadRecordingSettings();
  return g_cache.settings;
}

const RecordingSettings& ReloadRecordingSettings() {
  g_cache.settings = ReadFile();
  g_cache.folder = CurrentFolder();
  g_cache.read = true;
  return g_cache.settings;
}

int SaveRecordingSettings(const RecordingSettings& s) {
  // A refused save writes nothing and leaves the cached settings as they were.
  if (ConfirmSave(RECORDING_SETTINGS_FILE) != 0) return -1;
  const std::string text = FormatRecordingSettings(s);
  const int result = WriteWholeFile(RECORDING_SETTINGS_FILE, text.data(), text.size());
  if (result != 0) {
    ShowFileError();
  } else {
    NoteFileKnown(RECORDING_SETTINGS_FILE);
    g_cache.settings = s;
    // Lines are taken from the text just written, so the cache matches the file, including keys
    // that were added and repeats that were dropped.
    g_cache.settings.lines = ParseRecordingSettings(text).lines;
    g_cache.folder = CurrentFolder();
    g_cache.read = true;
  }
  ShowSaveWarnings();
  return result;
}

void ForgetRecordingSettings() { g_cache = Cache{}; }

}  // namespace velm
