/*
 * Turns the bytes of a cue sheet or a .toc file into a Sheet, finds the files it names, and works
 * out where each track starts on the disc and how long it lasts. ParseCueSheet goes with
 * PlaceSheetTracks and ParseTocFile with PlaceTocTracks, since the two kinds of sheet describe a
 * track differently: by INDEX times or by pieces. Both placing functions also need the lengths of
 * the files, in the order of Sheet::files. Reading, parsing and finding return an empty string on
 * success and the reason otherwise. Positions are in frames of 1/75 second, lengths in ticks of
 * 1/1000 frame.
 */
#include "database/cue_sheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/sjis/sjis_convert.h"

namespace velm {
namespace {

std::string Upper(std::string s) {
  // toupper is defined only for unsigned char values and EOF, so a byte above 0x7F, as in UTF-8
  // names, is cast before the call.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The words of a cue sheet's line: blanks part them, and a quote runs to the next quote
// (the rest of the line when there is none).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      // The quotes are dropped and blanks inside are kept, so "" gives an empty word, which still
      // counts as one. Callers that need a text have to test for that.
      words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? line.size() : end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// "mm:ss:ff" as frames; -1 when it is no such time.
int FramesOf(const std::string& time) {
  int part[3] = {0, 0, 0}, n = 0;
  size_t digits = 0;
  for (char c : time) {
    if (c == ':') {
      // A colon must follow at least one digit, and a third colon is refused before part[n] could
      // be written past its end.
      if (digits == 0 || ++n > 2) return -1;
      digits = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 4) {
      // Four digits at most per part keep the result within an int: 9999:59:74 is 44999999 frames.
      part[n] = part[n] * 10 + (c - '0');
      ++digits;
    } else {
      return -1;
    }
  }
  if (n != 2 || digits == 0 || part[1] > 59 || part[2] > 74) return -1;
  // 03:25:40 is 205 seconds and 40 frames: 205 * 75 + 40 = 15415.
  return (part[0] * 60 + part[1]) * 75 + part[2];
}

// Bytes of a frame in a track of the mode; 0 for a mode no cue sheet has.
int BlockBytesOf(const std::string& mode) {
  static const struct {
    const char* mode;
    int bytes;
  } kModes[] = {{"AUDIO", 2352},      {"CDG", 2448},        {"MODE1/2048", 2048}, {"MODE1/2352", 2352},
                {"MODE2/2048", 2048}, {"MODE2/2324", 2324}, {"MODE2/2336", 2336}, {"MODE2/2352", 2352},
                {"CDI/2336", 2336},   {"CDI/2352", 2352}};
  for (const auto& m : kModes)
    if (mode == m.mode) return m.bytes;
  return 0;
}

// Tells a keyword that may be passed over from a line that is no cue sheet. The caller also wants
// the word unchanged by Upper, so FLAGS is passed over while Flags or <html> ends the parse; the
// keywords it handles itself may be in any case.
bool IsKeywordLike(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string LineError(const char* what, int line) { return std::string(what) + ": line " + std::to_string(line); }

// A .toc string's escapes; bytes given as octal escapes that are no UTF-8 are read as
// Shift-JIS.
std::string Unescaped(const std::string& s) {
  std::string out;
  bool octal = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays as a character.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c >= '0' && c <= '7') {
      int v = 0;
      // Takes up to three octal digits, the first being the one already in c. The loop stops one
      // past the last digit, so i steps back for the ++i of the outer loop.
      for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i) v = v * 8 + (s[i] - '0');
      --i;
      out += static_cast<char>(v & 0xFF);
      octal = true;
    } else {
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
  }
  // The test has to wait for the whole string, as one character may be spread over several
  // escapes: \202\240 gives the bytes 82 A0, which are no UTF-8 but one Shift-JIS character.
  if (octal && !terminal::IsValidUtf8(out)) out = terminal::Utf8FromSjis(terminal::ValidSjis(out, nullptr));
  return out;
}

// The words of a .toc file: strings (with their escapes), braces and colons, and the
// other runs of characters; "//" starts a comment. Each word keeps its line.
struct TocWord {
  std::string text;
  bool string = false;
  int line = 0;
};

bool TocWords(const std::string& text, std::vector<TocWord>* words, int* badLine) {
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      std::string s;
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"' && text[j] != '\n'; ++j) {
        s += text[j];
        // The character after a backslash is copied along with it, so that \" does not end the
        // string. Unescaped decodes the pair afterwards.
        if (text[j] == '\\' && j + 1 < text.size() && text[j + 1] != '\n') s += text[++j];
      }
      // A string has to close on its own line; otherwise the line is handed back for the error
      // message.
      if (j >= text.size() || text[j] != '"') {
        *badLine = line;
        return false;
      }
      words->push_back({Unescaped(s), true, line});
      i = j + 1;
    } else if (c == '{' || c == '}' || c == ',') {
      words->push_back({std::string(1, c), false, line});
      ++i;
    } else {
      // The text must hold no NUL byte: strchr would match it as the end of its list, the word
      // would be empty and i would not advance. ParseTocFile turns such text away first. A colon
      // does not end a word, so a time such as 00:02:00 stays whole.
      size_t j = i;
      while (j < text.size() && !std::strchr(" \t\r\n{},\"", text[j])) ++j;
      words->push_back({text.substr(i, j - i), false, line});
      i = j;
    }
  }
  return true;
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A dot in first place starts no extension: ".flac" stays whole, while "a.b.flac" gives "a.b".
std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The extensions another of which a missing FILE may be found with.
bool IsTrackFileName(const std::string& name) {
  static const char* const kExtensions[] = {".flac", ".wav", ".mp3", ".ogg", ".oga", ".opus", ".m4a", ".aac",
                                            ".aif",  ".aiff", ".wma", ".ape", ".wv",  ".bin",  ".img", ".raw"};
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = Lower(name.substr(dot));
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}


// Bytes of a frame in a .toc track of the mode; 0 for a mode no .toc file has.
int TocBlockBytesOf(const std::string& mode) {
  static const struct {
    const char* mode;
    int bytes;
  } kModes[] = {{"AUDIO", 2352},       {"MODE0", 2336},      {"MODE1", 2048},          {"MODE1_RAW", 2352},
                {"MODE2", 2336},       {"MODE2_FORM1", 2048}, {"MODE2_FORM2", 2324}, {"MODE2_FORM_MIX", 2336},
                {"MODE2_RAW", 2352}};
  for (const auto& m : kModes)
    if (mode == m.mode) return m.bytes;
  return 0;
}

// A .toc start: "#bytes", a time, or (for audio) a count of samples of 4 bytes; -1 when
// it is none of these.
long long TocBytesOf(const std::string& word, int blockBytes) {
  if (word.empty()) return -1;
  if (word.find(':') != std::string::npos) {
    // A time becomes bytes through the block size: 00:02:00 in a track of 2352-byte blocks is 150
    // * 2352 = 352800.
    const int frames = FramesOf(word);
    return frames < 0 ? -1 : static_cast<long long>(frames) * blockBytes;
  }
  const bool bytes = word[0] == '#';
  const std::string digits = bytes ? word.substr(1) : word;
  // Twelve digits at most keep both the number and its fourfold well within a long long.
  if (digits.empty() || digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return -1;
  const long long n = std::atoll(digits.c_str());
  // "#2352" and "588" name the same place, as 588 samples of 4 bytes are 2352 bytes.
  return bytes ? n : n * 4;
}

// The frames of a .toc track's pieces so far, where a START without a time lies.
int TocFramesSoFar(const SheetTrack& t) {
  long long frames = 0;
  // A piece with a negative count adds nothing: the sizes of the files are not known while
  // parsing.
  for (const SheetPiece& p : t.pieces) frames += std::max(p.frames, 0);
  return static_cast<int>(std::min<long long>(frames, 1 << 30));
}

}  // namespace

std::string ErrnoText(int error) {
  // The C locale is made once and kept, so the texts do not follow the language set for the
  // program. strerror steps in only when it could not be made.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c ? strerror_l(error, c) : std::strerror(error);
}

std::string SheetText(const std::string& bytes, int* replaced) {
  switch (terminal::GuessEncoding(bytes)) {
    case terminal::TextEncoding::UTF8:
      // The byte order mark goes, as it would otherwise stick to the first keyword and make it
      // unknown.
      return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    case terminal::TextEncoding::SHIFT_JIS:
      return terminal::Utf8FromSjis(terminal::ValidSjis(bytes, replaced));
    case terminal::TextEncoding::UNDECIDED: break;
  }
  // Bytes whose encoding cannot be told are passed on unchanged.
  return bytes;
}

// Files and tracks are appended to `out`, so it should come in fresh; after an error it may hold
// the part read so far.
std::string ParseCueSheet(const std::string& bytes, Sheet* out) {
  const std::string text = SheetText(bytes, &out->replaced);
  if (text.find('\0') != std::string::npos) return "not a cue sheet: binary data";
  // Points into out->tracks and is set anew after each push_back, which may move the tracks. While
  // it is null, TITLE and PERFORMER belong to the disc.
  SheetTrack* track = nullptr;
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // CR LF counts as one line end, so the line numbers in the messages stay right; a lone CR or
    // LF ends a line too.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++lineNumber;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string key = Upper(words[0]);
    // Holds only the first word after the keyword, so an unquoted text of several words has to be
    // taken from the line itself.
    const std::string arg = words.size() > 1 ? Trimmed(words[1]) : "";
    if (key == "REM") {
      if (words.size() > 2 && Upper(words[1]) == "DATE") out->date = Trimmed(words[2]);
    } else if (key == "CATALOG") {
      out->catalog = arg;
    } else if (key == "TITLE" || key == "PERFORMER") {
      std::string& field = track ? (key == "TITLE" ? track->title : track->performer)
                                 : (key == "TITLE" ? out->title : out->performer);
      // A text without quotes is the rest of the line.
      const std::string rest = Trimmed(line.substr(line.find(words[0]) + words[0].size()));
      field = !rest.empty() && rest[0] != '"' ? rest : arg;
    } else if (key == "FILE") {
      if (words.size() < 2 || arg.empty()) return LineError("not a cue sheet", lineNumber);
      SheetFile file;
      file.name = arg;
      std::replace(file.name.begin(), file.name.end(), '\\', '/');
      // A FILE without a type counts as BINARY. The type matters later: PlaceSheetTracks measures
      // a binary file in bytes and another by its playing time.
      const std::string type = words.size() > 2 ? Upper(words[2]) : "BINARY";
      file.binary = type == "BINARY" || type == "MOTOROLA";
      out->files.push_back(file);
    } else if (key == "TRACK") {
      // atoi gives 0 for a word that is no number, which the range check then refuses.
      const int number = std::atoi(arg.c_str());
      const int block = words.size() > 2 ? BlockBytesOf(Upper(words[2])) : 0;
      if (out->files.empty() || number < 1 || number > 99 || block == 0 || out->tracks.size() >= 99)
        return LineError("not a cue sheet", lineNumber);
      // Each track must have its INDEX 01 before the next begins, since the placing counts from
      // it; the last track is checked after the loop.
      if (!out->tracks.empty() && out->tracks.back().index01 < 0) return LineError("no INDEX 01", lineNumber);
      SheetTrack t;
      t.number = number;
      // The file is provisional: INDEX 01 sets it again. No FILE before the first TRACK is an
      // error, so the number is not negative.
      t.file = static_cast<int>(out->files.size()) - 1;
      t.blockBytes = block;
      t.audio = Upper(words[2]) == "AUDIO";
      out->tracks.push_back(t);
      track = &out->tracks.back();
    } else if (key == "INDEX") {
      // The time of every INDEX is checked, but only that of INDEX 01 is kept.
      const int frames = words.size() > 2 ? FramesOf(words[2]) : -1;
      if (!track || frames < 0) return LineError("not a cue sheet", lineNumber);
      // A track lies in the FILE of its INDEX 01: a sheet with the gaps appended names
      // the next FILE between a track's INDEX 00 and its INDEX 01.
      if (std::atoi(arg.c_str()) == 1) {
        track->index01 = frames;
        track->file = static_cast<int>(out->files.size()) - 1;
      }
    } else if (key == "PREGAP" || key == "POSTGAP") {
      const int frames = FramesOf(arg);
      if (!track || frames < 0) return LineError("not a cue sheet", lineNumber);
      (key == "PREGAP" ? track->pregap : track->postgap) = frames;
    } else if (!IsKeywordLike(key) || key != words[0]) {
      // FLAGS, ISRC, SONGWRITER, CDTEXTFILE and the like are passed over; a line that
      // starts with no keyword at all is no cue sheet.
      return LineError("not a cue sheet", lineNumber);
    }
  }
  if (out->tracks.empty()) return "not a cue sheet: no TRACK";
  if (out->tracks.back().index01 < 0) return "not a cue sheet: no INDEX 01";
  return "";
}

std::string ParseTocFile(const std::string& bytes, Sheet* out) {
  const std::string text = SheetText(bytes, &out->replaced);
  std::vector<TocWord> words;
  int badLine = 0;
  if (text.find('\0') != std::string::npos) return "not a .toc file: binary data";
  if (!TocWords(text, &words, &badLine)) return LineError("not a .toc file", badLine);
  // The depths tell which block is open, -1 meaning none. A block's depth is set at its keyword,
  // before its brace, so it is one more than the current depth.
  int depth = 0, textDepth = -1, languageDepth = -1, language = -1;
  for (size_t i = 0; i < words.size(); ++i) {
    const TocWord& w = words[i];
    const TocWord* next = i + 1 < words.size() ? &words[i + 1] : nullptr;
    // Strings that belong to a statement are taken through `next`, so one met here is left over
    // and is skipped.
    if (w.string) continue;
    if (w.text == "{") {
      ++depth;
      continue;
    }
    if (w.text == "}") {
      if (--depth < 0) return LineError("not a .toc file", w.line);
      if (depth < languageDepth) languageDepth = -1;
      if (depth < textDepth) textDepth = -1;
      continue;
    }
    // Looked up again for each word, as adding a track may move the others. Null means that the
    // words still describe the disc.
    SheetTrack* track = out->tracks.empty() ? nullptr : &out->tracks.back();
    if (depth == 0 && w.text == "TRACK") {
      const int block = next ? TocBlockBytesOf(next->text) : 0;
      if (out->tracks.size() >= 99 || block == 0) return LineError("not a .toc file", w.line);
      SheetTrack t;
      // A TRACK line here carries no number, so the tracks are numbered by their order.
      t.number = static_cast<int>(out->tracks.size()) + 1;
      t.audio = next->text == "AUDIO";
      t.blockBytes = block;
      out->tracks.push_back(t);
    } else if (depth == 0 && w.text == "CATALOG" && next && next->string) {
      out->catalog = Trimmed(next->text);
    } else if (depth == 0 && (w.text == "FILE" || w.text == "AUDIOFILE" || w.text == "DATAFILE") && next &&
               next->string) {
      // A piece of a file: from its start (samples, "#bytes" or a time; a DATAFILE from
      // its beginning when none is given) for its length (the rest of the file when none).
      if (!track) return LineError("not a .toc file", w.line);
      // Each piece adds its own entry, even when a name comes twice, so the sizes given to
      // PlaceTocTracks need one entry per piece and not per name.
      SheetFile file;
      file.name = next->text;
      out->files.push_back(file);
      SheetPiece piece;
      piece.file = static_cast<int>(out->files.size()) - 1;
      size_t k = i + 2;
      const bool data = w.text == "DATAFILE";
      if (!data || (k < words.size() && !words[k].string && !words[k].text.empty() && words[k].text[0] == '#')) {
        piece.offsetBytes = k < words.size() ? TocBytesOf(words[k].text, track->blockBytes) : -1;
        if (piece.offsetBytes < 0) return LineError("not a .toc file", w.line);
        ++k;
      }
      // The length is optional: a word that is no time is left for the main loop, as it may be the
      // next keyword.
      if (k < words.size() && !words[k].string) {
        const int frames = FramesOf(words[k].text);
        if (frames >= 0) {
          piece.frames = frames;
          ++k;
        }
      }
      track->pieces.push_back(piece);
      // k is the first word not used, and the ++i of the loop moves on to it.
      i = k - 1;
    } else if (depth == 0 && track && (w.text == "SILENCE" || w.text == "ZERO" || w.text == "PREGAP") && next) {
      SheetPiece piece;
      piece.frames = FramesOf(next->text);
      if (piece.frames < 0) {
        const long long samples = std::atoll(next->text.c_str());
        // A count of samples becomes whole frames: 44100 samples / 588 = 75 frames, one second.
        piece.frames = static_cast<int>(std::min<long long>(samples / 588, 1 << 24));
      }
      track->pieces.push_back(piece);
      // The silence of a PREGAP comes before the track's start, so the start moves behind it:
      // PREGAP 00:02:00 as the first piece gives start 150.
      if (w.text == "PREGAP") track->start = TocFramesSoFar(*track);
      ++i;
    } else if (depth == 0 && track && w.text == "START") {
      const int at = next ? FramesOf(next->text) : -1;
      track->start = at >= 0 ? at : TocFramesSoFar(*track);
      if (at >= 0) ++i;
    } else if (depth == 0 && w.text == "CD_TEXT") {
      textDepth = depth + 1;
    } else if (textDepth >= 0 && depth == textDepth && w.text == "LANGUAGE" && next && !next->string) {
      // Only the first language's block is read: the disc's own language comes first.
      const int number = std::atoi(next->text.c_str());
      // The first number met holds for the rest of the sheet, so the blocks of the tracks are read
      // in the same language as the disc's.
      if (language < 0) language = number;
      if (number == language) languageDepth = depth + 1;
    } else if (languageDepth >= 0 && depth == languageDepth && next && next->string &&
               (w.text == "TITLE" || w.text == "PERFORMER" || w.text == "UPC_EAN")) {
      const std::string value = Trimmed(next->text);
      if (w.text == "UPC_EAN") {
        // A CATALOG line already read wins over the code in the CD_TEXT block.
        if (!track && out->catalog.empty()) out->catalog = value;
      } else if (w.text == "TITLE") {
        (track ? track->title : out->title) = value;
      } else {
        (track ? track->performer : out->performer) = value;
      }
    }
  }
  if (depth != 0) return "not a .toc file: a brace is not closed";
  if (out->tracks.empty()) return "not a .toc file: no TRACK";
  return "";
}

std::string ReadSheetBytes(const std::string& path, std::string* bytes) {
  // O_NONBLOCK keeps the open from waiting when the path is a named pipe; the check on the open
  // descriptor then turns it away.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoText(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  if (st.st_size > MOST_SHEET_BYTES) {
    close(fd);
    return "over 1 MB (" + std::to_string(static_cast<long long>(st.st_size)) + " bytes)";
  }
  // One byte more than the limit, so that a file which grew after fstat is still noticed as too
  // long.
  bytes->resize(static_cast<size_t>(MOST_SHEET_BYTES) + 1);
  size_t have = 0;
  for (ssize_t n; have < bytes->size() && (n = read(fd, bytes->data() + have, bytes->size() - have)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may change errno.
      const int error = errno;
      close(fd);
      return ErrnoText(error);
    }
    have += static_cast<size_t>(n);
  }
  close(fd);
  if (have > static_cast<size_t>(MOST_SHEET_BYTES)) return "over 1 MB";
  bytes->resize(have);
  return "";
}

std::string FindSheetFile(const std::string& folder, const std::string& name, std::string* path) {
  if (name.empty() || name.find('\0') != std::string::npos) return "FILE not found: " + name;
  *path = name[0] == '/' ? name : (folder == "/" ? "/" : folder + "/") + name;
  // A path that exists but is no regular file also counts as found, and no other name is tried for
  // it.
  if (IsRegular(*path) || access(path->c_str(), F_OK) == 0) return "";
  const size_t slash = path->rfind('/');
  const std::string where = slash == 0 ? "/" : path->substr(0, slash);
  const std::string wanted = path->substr(slash + 1);
  std::vector<std::string> fits;
  if (DIR* d = opendir(where.c_str())) {
    while (struct dirent* e = readdir(d)) {
      const std::string entry = e->d_name;
      const bool sameName = Lower(entry) == Lower(wanted);
      // A sheet that names Album.WAV thus finds album.flac: the stems match without regard to
      // case, and the extension is one of the known ones.
      const bool otherExtension = IsTrackFileName(entry) && Lower(StemOf(entry)) == Lower(StemOf(wanted));
      if ((sameName || otherExtension) && IsRegular(where + "/" + entry)) fits.push_back(entry);
      // Nine names are enough to show that the choice is open, so a large folder is not read to
      // its end.
      if (fits.size() > 8) break;
    }
    closedir(d);
  }
  if (fits.size() == 1) {
    *path = (where == "/" ? "/" : where + "/") + fits[0];
    return "";
  }
  if (fits.empty()) return "FILE not found: " + wanted;
  // readdir gives no fixed order, so the names are sorted to keep the message the same each time.
  std::sort(fits.begin(), fits.end());
  std::string names;
  for (const std::string& f : fits) names += (names.empty() ? "" : ", ") + f;
  return "FILE not found: " + wanted + " (several fit: " + names + ")";
}

std::vector<SheetPlace> PlaceSheetTracks(const Sheet& sheet, const std::vector<long long>& fileLengths,
                                         int* leadOutFrame) {
  const size_t fileCount = sheet.files.size();
  // Each file's length in ticks; a BINARY file's frames follow the block sizes of its
  // tracks (a track's bytes run up to the next track's INDEX 01).
  std::vector<long long> fileTicks(fileCount, 0);
  for (size_t f = 0; f < fileCount; ++f) {
    const long long length = f < fileLengths.size() ? std::max(0LL, fileLengths[f]) : 0;
    if (!sheet.files[f].binary) {
      // The length of such a file is in milliseconds, and 75 ticks make one: 1000 ms give 75000
      // ticks, the 75 frames of a second.
      fileTicks[f] = length * 75;
      continue;
    }
    long long bytes = length, frames = 0;
    std::vector<const SheetTrack*> inFile;
    for (const SheetTrack& t : sheet.tracks)
      if (t.file == static_cast<int>(f)) inFile.push_back(&t);
    for (size_t k = 0; k < inFile.size() && bytes > 0; ++k) {
      const long long block = inFile[k]->blockBytes;
      const long long until = k + 1 < inFile.size() ? inFile[k + 1]->index01 : -1;
      // With 322400 bytes, a 2048-byte track up to frame 100 takes 204800 of them; the 2352-byte
      // track after it gets the other 117600, which is 50 frames, so the file has 150.
      const long long want = until < 0 ? bytes / block : std::max(0LL, until - frames);
      const long long take = std::min(want, bytes / block);
      frames += take;
      bytes -= take * block;
      // The file ends before the next track begins, so the later tracks add no frames.
      if (take < want) break;
    }
    fileTicks[f] = frames * 1000;
  }
  // The files lie end to end. The extra entry makes fileStart[f + 1] the end of file f for the
  // last file too.
  std::vector<long long> fileStart(fileCount + 1, 0);
  for (size_t f = 0; f < fileCount; ++f) fileStart[f + 1] = fileStart[f] + fileTicks[f];
  std::vector<SheetPlace> places;
  long long gaps = 0;  // silence before the track that no file holds, in frames
  for (size_t k = 0; k < sheet.tracks.size(); ++k) {
    const SheetTrack& t = sheet.tracks[k];
    const size_t f = static_cast<size_t>(std::max(t.file, 0));
    const long long start = fileStart[f] + static_cast<long long>(t.index01) * 1000;
    long long end = fileStart[f + 1];
    if (k + 1 < sheet.tracks.size()) {
      const SheetTrack& n = sheet.tracks[k + 1];
      const long long next = fileStart[static_cast<size_t>(std::max(n.file, 0))] + static_cast<long long>(n.index01) * 1000;
      // In the same file the track cannot run past the file's end. When the next track lies in
      // another file, this one also takes what comes before that INDEX 01: at 00:02:00 it gains
      // 150 frames.
      end = n.file == t.file ? std::min(next, end) : next;
    }
    gaps += t.pregap;
    SheetPlace place;
    // Disc positions begin at frame 150, two seconds in. A first track at INDEX 01 00:00:00 starts
    // there, or at 300 with a PREGAP of 00:02:00. The bound keeps the value within an int.
    place.startFrame = static_cast<int>(std::min<long long>(start / 1000 + gaps + 150, 1 << 30));
    place.ticks = std::max(0LL, end - start);
    // Added after the start is set, so a POSTGAP moves only the tracks that follow.
    gaps += t.postgap;
    places.push_back(place);
  }
  *leadOutFrame = places.empty() ? 150
                                 : static_cast<int>(std::min<long long>(
                                       places.back().startFrame + places.back().ticks / 1000 + sheet.tracks.back().postgap,
                                       1 << 30));
  return places;
}

int SecondsOfTicks(long long ticks) {
  // Half a second, 37500 ticks, is added to round to the nearest second: 15415000 ticks are 205.53
  // seconds and give 206. A negative length counts as 0.
  return static_cast<int>(std::min<long long>((std::max(0LL, ticks) + 37500) / 75000, 1 << 30));
}

std::vector<SheetPlace> PlaceTocTracks(const Sheet& sheet, const std::vector<long long>& fileBytes, int* leadOutFrame) {
  // Each track's frames and the frames of them its files hold: a piece without a length
  // runs to the end of its file, and one with a length never past it.
  std::vector<long long> total, present;
  for (const SheetTrack& t : sheet.tracks) {
    long long all = 0, have = 0;
    for (const SheetPiece& p : t.pieces) {
      if (p.file < 0) {
        all += std::max(p.frames, 0);
        have += std::max(p.frames, 0);
        continue;
      }
      const long long size = static_cast<size_t>(p.file) < fileBytes.size() ? fileBytes[static_cast<size_t>(p.file)] : 0;
      // Whole blocks from the offset to the end of the file; an offset past the end gives none.
      // The block size must not be 0, which ParseTocFile sees to by refusing unknown modes.
      const long long there = std::max(0LL, size - p.offsetBytes) / t.blockBytes;
      const long long frames = p.frames >= 0 ? p.frames : there;
      // The sheet's length counts in full for the disc positions, but only what the file holds
      // counts for the playing time.
      all += frames;
      have += std::min(frames, there);
    }
    total.push_back(all);
    present.push_back(have);
  }
  std::vector<SheetPlace> places;
  long long begin = 0;
  for (size_t k = 0; k < sheet.tracks.size(); ++k) {
    const long long start = std::min<long long>(sheet.tracks[k].start, total[k]);
    // What the next track has before its START plays at the end of this one, so it is added here;
    // the last track has nothing to add.
    const long long next = k + 1 < sheet.tracks.size() ? std::min<long long>(sheet.tracks[k + 1].start, present[k + 1]) : 0;
    SheetPlace place;
    place.startFrame = static_cast<int>(std::min<long long>(begin + start + 150, 1 << 30));
    // With 10000 frames present, a start at 150 and 200 frames before the next track's START, the
    // track lasts 10050 frames, or 10050000 ticks.
    place.ticks = std::max(0LL, present[k] - start + next) * 1000;
    places.push_back(place);
    // Moves on by the full length in the sheet, so a file that is too short does not shift the
    // later tracks.
    begin += total[k];
  }
  *leadOutFrame = static_cast<int>(std::min<long long>(begin + 150, 1 << 30));
  return places;
}

}  // namespace velm
