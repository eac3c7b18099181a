// Feeds one input to the readers of a music import's outside bytes: the playlist reader
// (and the field conversion of every entry) and the CD-TEXT decoding. Run as
// `music_fuzz FILE...`, or `music_fuzz --make-seeds DIR`.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/music_import.h"
#include "database/music_sources.h"
#include "fuzz/fuzz_main.h"

namespace {

void RunOne(const std::string& bytes) {
  int replaced = 0;
  for (const std::string& entry : velm::ParsePlaylist(bytes, "/base")) velm::FieldText(entry, 40, &replaced);
  velm::DecodeCdText(bytes, &replaced);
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
    Seed(argv[2], "cdtext.bin",
         Pack(0x80, 0, 0, "Disc Title\0A") + Pack(0x80, 1, 1, "lbum\0First\0\0") + Pack(0x81, 0, 2, "Artist\0\0\0\0\0\0"));
    return 0;
  }
  // The readers are linked in, not loaded as the module: under afl-fuzz, a library loaded
  // after the fork server starts cannot be followed.
  velm::UseMusicSources(velm_music_sources());
  return velm::fuzz::RunInputs(argc, argv, [] {}, RunOne);
}
