// Feeds one input through the music import, as a user's file: an audio file to TagLib
// (tags_fuzz) and an NRG image to libcdio (nrg_fuzz) in a reader process, a cue sheet or a
// .toc file to velm's own sheet reader and the files it names (cue_fuzz, toc_fuzz). A
// reader that dies or runs out of time is an outcome the import counts, not a crash of the
// target; a crash here is one of velm's own. Built once per kind (READER_KIND). Run as
// `TARGET FILE...`, or `TARGET --make-seeds DIR`.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/music_import.h"
#include "database/music_sources.h"
#include "fuzz/fuzz_main.h"

namespace {

enum Kind { TAGS, CUE, TOC, NRG };
constexpr Kind kKind = static_cast<Kind>(READER_KIND);

// An audio input's first byte picks its name, which decides TagLib's reader.
const char* const kAudioNames[] = {"in.flac", "in.mp3", "in.ogg", "in.opus", "in.m4a", "in.wav", "in.aiff", "in.wma"};
constexpr size_t kAudioKinds = sizeof kAudioNames / sizeof *kAudioNames;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Read(const std::string& path) { return velm::fuzz::ReadInput(path.c_str()); }

// 15 frames (a fifth of a second) of CD audio, the image that the sheets name: small, so
// that the fuzzer's seeds stay small.
std::string CdAudio() {
  std::string b(15 * 2352, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7 % 251);
  return b;
}

void RunOne(const std::string& bytes) {
  velm::MusicImport m;
  if (kKind == TAGS) {
    if (bytes.empty()) return;
    const char* name = kAudioNames[static_cast<unsigned char>(bytes[0]) % kAudioKinds];
    Write(name, bytes.substr(1));
    velm::ReadAudioFiles(name, &m);
    std::filesystem::remove(name);
    return;
  }
  const char* name = kKind == CUE ? "in.cue" : kKind == TOC ? "in.toc" : "in.nrg";
  Write(name, bytes);
  velm::ReadDisc(name, &m);
}

// A 16-bit stereo WAV of one second, the source of the other audio seeds.
std::string Wav() {
  const std::string data = CdAudio();
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  return "RIFF" + le(static_cast<uint32_t>(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
         le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
}

void AudioSeeds(const std::string& dir) {
  const std::string wav = dir + "/source.wav";
  Write(wav, Wav());
  // The encoders of the tests, where they are installed; a seed that cannot be made is left out.
  const struct {
    const char* name;
    std::string command;
  } kMade[] = {
      {"in.flac", "flac -s -f --tag=TITLE=Seed --tag=ARTIST=Fuzz --tag=TRACKNUMBER=1/9 -o OUT " + wav},
      {"in.mp3", "lame --quiet --tt Seed --ta Fuzz --tn 1 " + wav + " OUT"},
      {"in.ogg", "oggenc -Q -t Seed -a Fuzz -o OUT " + wav},
      {"in.opus", "opusenc --quiet --title Seed " + wav + " OUT"},
      {"in.m4a", "ffmpeg -nostdin -y -loglevel quiet -i " + wav + " -c:a aac -metadata title=Seed OUT"},
      {"in.aiff", "sox " + wav + " OUT"},
  };
  for (size_t k = 0; k < kAudioKinds; ++k) {
    const std::string name = kAudioNames[k];
    std::string bytes;
    if (name == "in.wav") bytes = Wav();
    for (const auto& made : kMade) {
      if (name != made.name) continue;
      const std::string out = dir + "/made-" + name;
      std::string command = made.command;
      command.replace(command.find("OUT"), 3, "'" + out + "'");
      if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) bytes = Read(out);
      std::filesystem::remove(out);
    }
    // The seed's first byte picks the name it is read under; the rest is the file.
    if (!bytes.empty()) Write(dir + "/" + name.substr(3) + ".seed", std::string(1, static_cast<char>(k)) + bytes);
  }
  std::filesystem::remove(wav);
}

// An NRG image of version 2: 15 frames of audio, one track (DAOX and ETN2 chunks), and
// its footer.
std::string NrgSeed() {
  auto be = [](uint64_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  const std::string audio = CdAudio();
  std::string chunks = "ETN2" + be(32, 4) + be(0, 8) + be(audio.size(), 8) + be(7, 4) + be(0, 4) + be(0, 4) + "SINF" +
                       be(4, 4) + be(1, 4) + "END!" + be(0, 4);
  return audio + chunks + "NER5" + be(audio.size(), 8);
}

int MakeSeeds(const std::string& dir) {
  std::filesystem::create_directories(dir);
  switch (kKind) {
    case TAGS: AudioSeeds(dir); break;
    case CUE:
      Write(dir + "/disc.cue",
            "CATALOG 4988001234567\nPERFORMER \"Band\"\nTITLE \"Disc\"\nFILE \"in.bin\" BINARY\n  TRACK 01 AUDIO\n"
            "    TITLE \"One\"\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n  TRACK 02 AUDIO\n    PREGAP 00:00:01\n"
            "    INDEX 01 00:00:08\n  TRACK 03 MODE1/2352\n    INDEX 01 00:00:12\n");
      break;
    case TOC:
      Write(dir + "/disc.toc",
            "CD_DA\nCATALOG \"4988001234567\"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } LANGUAGE 0 { TITLE \"Disc\" PERFORMER "
            "\"Band\" } }\nTRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"One\" } }\nFILE \"in.bin\" 0 00:00:08\n"
            "TRACK AUDIO\nPREGAP 00:00:01\nFILE \"in.bin\" 00:00:08 00:00:07\n");
      break;
    case NRG: Write(dir + "/disc.nrg", NrgSeed()); break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) return MakeSeeds(std::filesystem::absolute(argv[2]));
  // The readers are linked in, not loaded as the module: under afl-fuzz, a library loaded
  // after the fork server starts cannot be followed.
  velm::UseMusicSources(velm_music_sources());
  const std::string work = velm::fuzz::WorkFolder("velm-reader-fuzz");
  std::filesystem::create_directories(work);
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) inputs.push_back(std::filesystem::absolute(argv[i]));
  if (chdir(work.c_str()) != 0) return 2;
  Write("in.bin", CdAudio());  // the image the sheets name
  std::vector<char*> args = {argv[0]};
  for (std::string& input : inputs) args.push_back(input.data());
  if (argc == 3 && std::strcmp(argv[1], "--warm-up") == 0) args = {argv[0], argv[1], inputs[1].data()};
  const int status = velm::fuzz::RunInputs(static_cast<int>(args.size()), args.data(), [] {}, RunOne);
  if (chdir("/") == 0) std::filesystem::remove_all(work);
  return status;
}
