#pragma once
// The parts of the music import that its files share: the paths and the folder walk
// (music_files.cpp), tags to records (music_records.cpp) and discs and cue sheets
// (music_discs.cpp). Only the import's own files include this.

#include <string>
#include <vector>

#include "database/music_import.h"
#include "database/music_readers.h"
#include "database/music_sources.h"

namespace velm::music {

// One track as the tags (or the disc) give it, UTF-8.
struct TrackInfo {
  std::string title, artist, album, albumArtist, barcode, date, folder;
  int number = 0, total = 0, seconds = 0;
};

// The longest track a record takes: 99:59.
constexpr int MOST_TRACK_SECONDS = 99 * 60 + 59;

// Paths and files (music_files.cpp).

// A path's extension in lower case with its dot (".flac"), "" when it has none.
std::string Extension(const std::string& path);
// Whether a path names an M3U or M3U8 playlist.
bool IsPlaylistName(const std::string& path);
// The last name of a path, trailing slashes aside.
std::string BaseName(const std::string& path);
// The folder a path lies in ("." for a bare name, "/" at the root).
std::string FolderOf(const std::string& path);
// A file as the import may open it: without blocking, and only a regular file; NONE or why not.
ReadFailure CheckFile(const std::string& path);
// The audio files and cue sheets under `folder` in natural name order into *files, the
// counts shown through `port` as the walk goes on; false when the user stopped it.
bool WalkFolder(const std::string& folder, MusicImport* out, const MusicPort& port, std::vector<std::string>* files);
// A playlist's text: opened without blocking, read only when it is a regular file of at
// most MOST_PLAYLIST_BYTES. "" or the message to show.
std::string ReadPlaylistText(const std::string& path, std::string* text);
// The title entry's name of a playlist: its "#PLAYLIST:" line, else its file name
// without the extension.
std::string PlaylistTitle(const std::string& text, const std::string& path);

// Tags to records (music_records.cpp).

// A file or track counted unreadable, the first one's reason kept for the counts box.
void CountUnreadable(MusicImport* out, ReadFailure why);
// A file's tags as a track; NONE, or why they give none.
ReadFailure TrackOfTags(const std::string& path, const TrackTags& tags, TrackInfo* t);
// A barcode tag in upper case when it can be one (1 to 14 letters and digits), else "".
std::string ValidBarcode(const std::string& tag);
// The records of one album or disc: its title entry, then its tracks in order.
void AddAlbum(const std::vector<TrackInfo>& tracks, const std::string& barcode, MusicImport* out);
// The records of tracks grouped by album, albums in the order they were first met.
void AddTracks(const std::vector<TrackInfo>& tracks, MusicImport* out);
// The records of a playlist's tracks as one album named `title`, in the playlist's order.
void AddPlaylist(std::vector<TrackInfo> tracks, const std::string& title, MusicImport* out);

// Discs and cue sheets (music_discs.cpp).

// An image's message, with its reason for the box's second line.
std::string ImageFailure(const std::string& reason, MusicImport* out);
// Why a drive gives no disc, as the kernel says it.
std::string DriveReason(const std::string& device);
// The message for a source that is neither a drive nor an image velm reads.
std::string NoDiscSource(const std::string& source, MusicImport* out);
// Reads a cue sheet (or a .toc file when `toc`) and the lengths of its files into *disc.
// False with *message to show, or with "" when a reader failed and the sheet was counted.
bool ReadSheetDisc(const MusicSources& sources, const std::string& path, bool toc, DiscContents* disc,
                   MusicImport* out, const MusicPort& port, std::string* message);
// The records of a disc read: its title entry and its audio tracks. "" or the message.
std::string AddDisc(const DiscContents& disc, MusicImport* out);
// The cue sheets a folder walk met that are read as discs, taken out of *files with the
// audio files they name.
std::vector<std::string> TakeFolderSheets(std::vector<std::string>* files);
// The discs of the sheets a folder walk met, after the albums of its other files.
void ReadFolderSheets(const MusicSources& sources, const std::vector<std::string>& sheets, MusicImport* out,
                      const MusicPort& port);

}  // namespace velm::music
