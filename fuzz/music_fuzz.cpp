// Feeds one input to the readers of a music import's outside bytes: the playlist reader
// (and the field conversion of every entry), the CD-TEXT decoding, and the cue sheet and
// .toc file reader (with the placing of their tracks and the field conversion of their
// texts). Run as
// `music_fuzz FILE...`, or `music_fuzz --make-seeds DIR`.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/cue_sheet.h"
#include "database/music_import.h"
#include "database/music_sources.h"
#include "fuzz/fuzz_main.h"

namespace {

void RunOne(const std::string& bytes) {
  int replaced = 0;
  for (const std::string& entry : velm::ParsePlaylist(bytes, "/base")) velm::FieldText(entry, 40, &replaced);
  velm::DecodeCdText(bytes, &replaced);
  // The sheet as a cue sheet and as a .toc file, its files of sizes taken from the input.
  for (bool toc : {false, true}) {
    velm::Sheet sheet;
    if (!(toc ? velm::ParseTocFile(bytes, &sheet) : velm::ParseCueSheet(bytes, &sheet)).empty()) continue;
    std::vector<long long> lengths;
    for (size_t i = 0; i < sheet.files.size(); ++i) lengths.push_back(static_cast<long long>(bytes.size() * (i + 1) * 613));
    int leadOut = 0;
    const std::vector<velm::SheetPlace> places =
        toc ? velm::PlaceTocTracks(sheet, lengths, &leadOut) : velm::PlaceSheetTracks(sheet, lengths, &leadOut);
    for (const velm::SheetPlace& p : places) velm::SecondsOfTicks(p.ticks);
    velm::FieldText(sheet.title, 40, &replaced);
    velm::FieldText(sheet.performer, 40, &replaced);
    for (const velm::SheetTrack& t : sheet.tracks) velm::FieldText(t.title, 40, &replaced);
  }
}

void Seed(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// One CD-TEXT pack: type, track, sequence, block and position, 12 text bytes, 2 CRC bytes.
std::string Pack(int type, int track, int sequence, const char (&text)[13]) {
  std::string p = {static_cast<char>(type), static_cast<char>(track), static_cast<char>(sequence), 0};
  p.append(text, 12);
  p.append(2, '\0');
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
    std::filesystem::create_directories(argv[2]);
    Seed(argv[2], "playlist.m3u8",
         "\xEF\xBB\xBF#EXTM3U\n#EXTINF:120,Song\nsongs/01 \xE5\xA4\x8F.flac\r\n/abs/two.mp3\nhttp://x/stream\n");
    // A Shift-JIS sheet whose title ends in a 0x5C trail byte, and a .toc file with CD_TEXT.
    Seed(argv[2], "sheet.cue",
         "REM DATE 1997\r\nCATALOG 4988001234567\r\nTITLE \"\x89\xC4\x83\x5C\"\r\nFILE \"a.flac\" WAVE\r\n"
         "  TRACK 01 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\nFILE \"b.bin\" BINARY\r\n"
         "  TRACK 02 MODE1/2048\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:01:00\r\n");
    Seed(argv[2], "disc.toc",
         "CD_DA\nCATALOG \"4988001234567\"\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n"
         "    TITLE \"T\\303\\251\\\"\"\n  }\n}\nTRACK AUDIO\nFILE \"a.bin\" 0 00:01:00\nTRACK MODE1\n"
         "PREGAP 00:02:00\nDATAFILE \"b.bin\" #100\nSTART\n");
    Seed(argv[2], "cdtext.bin",
         Pack(0x80, 0, 0, "Disc Title\0A") + Pack(0x80, 1, 1, "lbum\0First\0\0") + Pack(0x81, 0, 2, "Artist\0\0\0\0\0\0"));
    return 0;
  }
  // The readers are linked in, not loaded as the module: under afl-fuzz, a library loaded
  // after the fork server starts cannot be followed.
  velm::UseMusicSources(velm_music_sources());
  return velm::fuzz::RunInputs(argc, argv, [] {}, RunOne);
}
