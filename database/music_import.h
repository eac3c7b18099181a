#pragma once
// Tracks from the user's own collection as records for the addition list: audio files (a
// folder walked in natural name order, one file, or an M3U/M3U8 playlist) read with
// TagLib, and an audio CD or its image: a drive or an .nrg read with libcdio, a cue sheet
// or a .toc file read by our own sheet reader (database/cue_sheet.h), the audio files a
// sheet names with TagLib. Each album or disc gives one disc-title entry followed by its
// tracks. Nothing here draws: the caller shows progress and the final counts.

#include <functional>
#include <string>
#include <vector>

#include "core/cd_record.h"

namespace velm {

// What an import read and counted, for the list and for the counts box.
struct MusicImport {
  std::vector<CdRecord> records;  // title entries and tracks, in the order they go into the list
  int filesSeen = 0;   // audio files and playlist entries looked at
  int tracksRead = 0;  // tracks that became records
  int unreadable = 0;  // files or tracks that could not be read or gave no valid record
  int replaced = 0;    // characters that Shift-JIS lacks and control bytes, stored as "?"
  std::string firstReason;  // why the first unreadable file was (Shift-JIS), "" when none
  int foldersWalked = 0;    // during the folder walk: folders looked into
  int filesFound = 0;       // and audio files found
  bool walking = false;     // the folder walk is going on
  bool stopped = false;
  std::string messageDetail;  // the second line of the message an import returns (ASCII), "" when none
};

// The caller's side of an import.
struct MusicPort {
  // After each file, and every 50 ms of the folder walk: shows the counts; false stops
  // the import (what was read is kept).
  std::function<bool(const MusicImport&)> progress;
  // Asked every 50 ms while a file is read: true when the user pressed the stop key. The
  // file then costs its reader (counted unreadable) and `progress` follows at once.
  std::function<bool()> stopKey;
};

// Reads a folder, an audio file or a playlist (a host path, UTF-8). "" when tracks were
// read, else the message to show (Shift-JIS): "音楽ﾌｧｲﾙがありません。" and the like.
std::string ReadAudioFiles(const std::string& path, MusicImport* out, const MusicPort& port = {});

// Reads the audio tracks of a CD drive or a CD image. "" or the message to show.
std::string ReadDisc(const std::string& source, MusicImport* out, const MusicPort& port = {});

// The largest playlist an import reads.
constexpr long long MOST_PLAYLIST_BYTES = 1 << 20;

// The entries of an M3U/M3U8 playlist as host paths, relative ones taken from `folder`;
// comment lines, blank lines and URLs are left out.
std::vector<std::string> ParsePlaylist(const std::string& text, const std::string& folder);

// The disc's (index 0) and each track's title and performer in raw CD-TEXT packs, as
// Shift-JIS fields of 40 columns; empty when the packs do not read.
struct CdTextEntry {
  std::string title, performer;
};
// The entries of `packs`; *replaced counts the characters stored as "?".
std::vector<CdTextEntry> DecodeCdText(const std::string& packs, int* replaced);

// The code an album gets when it has no barcode tag: the same album artist and title give
// the same code, "AL" and 12 hex digits.
std::string AlbumCode(const std::string& albumArtist, const std::string& album);

// The CDDB disc id of a table of contents ("CD" and 8 hex digits): track start frames
// (with the 150-frame lead-in) and the lead-out frame.
std::string DiscIdCode(const std::vector<int>& startFrames, int leadOutFrame);

// A UTF-8 text of a tag as a Shift-JIS field of at most `columns` columns, never ending in
// half a character; characters Shift-JIS lacks and control bytes become "?" and count
// into *replaced.
std::string FieldText(const std::string& utf8, int columns, int* replaced);

// Names compared as people sort them: runs of digits by their value ("2" before "10").
bool NaturalLess(const std::string& a, const std::string& b);

// The CD drive a user most likely has.
std::string DefaultCdDevice();

}  // namespace velm
