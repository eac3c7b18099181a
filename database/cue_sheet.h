#pragma once
// Cue sheets and cdrdao .toc files, read by our own reader: no outside library, so the
// text may run in velm's process. The encoding is decided as the CSV import decides it
// (a byte-order mark; else mostly valid UTF-8; else Shift-JIS) and the whole text is made
// UTF-8 before it is split into words, so a Shift-JIS trail byte 0x5C ("ソ", "表") is never
// taken for a backslash. A cue sheet's quotes have no escape; a .toc file's strings keep
// cdrdao's escapes (\" \\ \ooo).

#include <string>
#include <vector>

namespace velm {

// The largest sheet read: a real one is a few kilobytes.
constexpr long long MOST_SHEET_BYTES = 1 << 20;

// A FILE of a sheet.
struct SheetFile {
  std::string name;     // as the sheet writes it, '\' made '/'
  bool binary = true;   // BINARY / MOTOROLA raw CD data, else an audio file (WAVE, MP3, FLAC...)
};

// A piece of a .toc track: a stretch of a file, or silence the files do not hold.
struct SheetPiece {
  int file = -1;             // -1 for silence
  long long offsetBytes = 0; // where it starts in its file
  int frames = -1;           // its length; -1 for the rest of its file
};

// A TRACK of a sheet, where it lies and what it is.
struct SheetTrack {
  int number = 0;
  std::string title, performer;  // UTF-8, "" where the sheet has none
  int file = -1;                 // the FILE it lies in (cue sheets)
  int index01 = -1;              // its INDEX 01, in frames from the start of its file
  int pregap = 0, postgap = 0;   // silence the files do not hold, in frames
  int blockBytes = 2352;         // bytes of a frame in a BINARY file
  bool audio = true;
  std::vector<SheetPiece> pieces;  // a .toc track's pieces, in order
  int start = 0;                   // where a .toc track's INDEX 01 lies in its pieces, in frames
};

// A sheet as read: the disc's texts, its FILEs and its TRACKs.
struct Sheet {
  std::string title, performer, catalog, date;  // disc CD-TEXT, CATALOG, REM DATE
  std::vector<SheetFile> files;
  std::vector<SheetTrack> tracks;
  int replaced = 0;  // bytes of a Shift-JIS sheet that are no character, made "?"
};

// The text of a sheet as UTF-8 (a byte-order mark dropped); *replaced counts the bytes of
// a Shift-JIS text that are no character.
std::string SheetText(const std::string& bytes, int* replaced);

// Reads a cue sheet or a .toc file; "" or the reason it does not read ("not a cue sheet:
// line 7").
std::string ParseCueSheet(const std::string& bytes, Sheet* out);
// The same for a .toc file.
std::string ParseTocFile(const std::string& bytes, Sheet* out);

// A sheet file's bytes: opened without blocking, read only when it is a regular file of at
// most MOST_SHEET_BYTES. "" or the reason ("No such file or directory").
std::string ReadSheetBytes(const std::string& path, std::string* bytes);

// The path of a FILE the sheet in `folder` names: relative names are taken from the
// sheet's folder; a name that is missing is matched by a file of another case, or of the
// same name with another audio or image extension, when exactly one fits. "" or the
// reason ("FILE not found: disc.bin", or the candidates when several fit).
std::string FindSheetFile(const std::string& folder, const std::string& name, std::string* path);

// Where each track of a cue sheet lies on the disc and how long it is, from the lengths of
// its files (bytes of a BINARY file, milliseconds of an audio file). A FILE starts where
// the earlier ones end; a track runs from its INDEX 01 to the next track's, the last to
// the end of its file, and never past the data its file holds.
struct SheetPlace {
  int startFrame = 0;   // on the disc, with the 150-frame lead-in
  long long ticks = 0;  // its length in 1/75000 s (a frame is 1000, a millisecond 75)
};
// The places of the tracks of `sheet` in their order; *leadOutFrame where the disc ends.
std::vector<SheetPlace> PlaceSheetTracks(const Sheet& sheet, const std::vector<long long>& fileLengths,
                                         int* leadOutFrame);

// The same for a .toc file, from the sizes of its files: a track runs from its START to
// the next track's, and is as long as the data its files hold.
std::vector<SheetPlace> PlaceTocTracks(const Sheet& sheet, const std::vector<long long>& fileBytes, int* leadOutFrame);

// Whole seconds of a length in ticks, rounded as audio files are (half a second up).
int SecondsOfTicks(long long ticks);

// The system's reason for an errno value, in English whatever the locale.
std::string ErrnoText(int error);

}  // namespace velm
