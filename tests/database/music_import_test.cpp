// Tracks read from audio files and disc images made here with Debian's tools (sox, flac,
// lame, oggenc, opusenc): every field of the records, the counts, and the bad cases.
#include "database/music_import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/time_values.h"
#include "tests/support/temp_dir.h"
#include "core/sjis_convert.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

namespace fs = std::filesystem;

// The literals of this file are Shift-JIS; tags are written in UTF-8.
std::string Utf8(const char* sjis) { return terminal::Utf8FromSjis(sjis); }

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A tone of `seconds` as WAV, the source of the other formats.
std::string Tone(const std::string& dir, double seconds) {
  const std::string wav = dir + "/tone-" + std::to_string(seconds) + ".wav";
  if (!fs::exists(wav)) Shell("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth " + std::to_string(seconds) + " sine 440");
  return wav;
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

MusicPort Progress(std::function<bool(const MusicImport&)> progress) {
  MusicPort port;
  port.progress = std::move(progress);
  return port;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string Padded(const std::string& sjis, size_t n) { return sjis + std::string(n - sjis.size(), ' '); }

class MusicImportTest : public ::testing::Test {
 protected:
  test::TempWorkDir dir;
  std::string src = dir.path() + "/src";
  void SetUp() override { fs::create_directories(src); }
};

TEST_F(MusicImportTest, AFolderOfTaggedAndUntaggedFilesGivesAlbumsWithTheirTracks) {
  const std::string music = dir.path() + "/Music";
  const std::string album = music + "/Blue Album";
  fs::create_directories(album);
  // Natural order: "2 ..." before "10 ...".
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=" + Utf8("'夏の歌'"_sj) + " --tag=ARTIST=" + Utf8("'青空バンド'"_sj) +
                    " --tag=ALBUM=Blue --tag=ALBUMARTIST=" + Utf8("'青空バンド'"_sj) +
                    " --tag=TRACKNUMBER=2 --tag=TRACKTOTAL=12 --tag=DATE=1997-02-24 --tag=BARCODE=4988001234567 -o '" +
                    album + "/2 - summer.flac' " + Tone(src, 4.0)),
            0);
  ASSERT_EQ(Shell("oggenc -Q -t 'Neon Rain' -a 'The Night Owls' -l Blue -N 10 -d 1997 -c ALBUMARTIST=" +
                    Utf8("'青空バンド'"_sj) + " -o '" + album + "/10 - neon.ogg' " + Tone(src, 2.6)),
            0);
  ASSERT_EQ(Shell("lame --quiet --tt 'Midnight' --ta 'The Night Owls' --tl 'Other' --ty 2001 " + Tone(src, 5.0) + " '" +
                    music + "/midnight.mp3'"),
            0);
  fs::copy_file(Tone(src, 3.0), music + "/Untitled Take.wav");  // no tags at all
  ASSERT_EQ(Shell("opusenc --quiet --title Opus --artist Solo " + Tone(src, 1.4) + " '" + music + "/z.opus'"), 0);
  ASSERT_EQ(Shell("sox " + Tone(src, 2.0) + " '" + music + "/zz.aiff'"), 0);
  Write(music + "/broken.mp3", "this is not audio");
  Write(music + "/.hidden.flac", "skipped");
  Write(music + "/cover.jpg", "not a track");
  fs::create_directory_symlink(music, album + "/loop");  // walked once

  MusicImport m;
  int progressCalls = 0;
  ASSERT_EQ(ReadAudioFiles(music, &m, Progress([&](const MusicImport&) { return ++progressCalls > 0; })), "");
  EXPECT_EQ(m.filesSeen, 7);
  EXPECT_EQ(progressCalls, 7);
  EXPECT_EQ(m.unreadable, 1);  // broken.mp3
  EXPECT_EQ(m.tracksRead, 6);
  EXPECT_EQ(m.replaced, 0);
  // Albums in the order first met: Blue (two tracks), then the loose files of Music by
  // their own album or folder.
  ASSERT_GE(m.records.size(), 3u);
  const CdRecord& title = m.records[0];
  EXPECT_EQ(title.infoAttribute, 1);
  EXPECT_EQ(Field(title.barcode, sizeof title.barcode), Padded("4988001234567", 14));
  EXPECT_EQ(Field(title.title, sizeof title.title), Padded("Blue", 40));
  EXPECT_EQ(Field(title.artist, sizeof title.artist), Padded("青空バンド"_sj, 40));
  EXPECT_EQ(title.time, 4 + 3);  // 4.0 s and 2.6 s rounded
  EXPECT_EQ(title.trackCount, 2);
  EXPECT_EQ(title.trackPosition, 1);
  EXPECT_EQ(title.kind, 1);
  EXPECT_EQ(title.releaseDate, 19970224);
  EXPECT_EQ(title.dataRegistrationDate, TodayDate());

  const CdRecord& summer = m.records[1];
  EXPECT_EQ(Field(summer.title, sizeof summer.title), Padded("夏の歌"_sj, 40));
  EXPECT_EQ(Field(summer.artist, sizeof summer.artist), Padded("青空バンド"_sj, 40));
  EXPECT_EQ(Field(summer.barcode, sizeof summer.barcode), Padded("4988001234567", 14));
  EXPECT_EQ(Field(summer.userCode, sizeof summer.userCode), Padded("", 14));
  EXPECT_EQ(summer.time, 4);
  EXPECT_EQ(summer.trackPosition, 2);
  EXPECT_EQ(summer.trackCount, 12);  // the tag's total
  EXPECT_EQ(summer.kind, 1);
  EXPECT_EQ(summer.infoAttribute, 0);
  EXPECT_EQ(summer.releaseDate, 19970224);
  EXPECT_EQ(summer.inUse, 1);

  const CdRecord& neon = m.records[2];
  EXPECT_EQ(Field(neon.title, sizeof neon.title), Padded("Neon Rain", 40));
  EXPECT_EQ(neon.time, 3);
  EXPECT_EQ(neon.trackPosition, 10);
  EXPECT_EQ(neon.trackCount, 12);
  EXPECT_EQ(neon.releaseDate, 19970000);  // a year alone
  EXPECT_EQ(Field(neon.barcode, sizeof neon.barcode), Padded("4988001234567", 14));  // the album's code

  // The untagged WAV: its file name as title, the folder as its album, a code of its own.
  bool untitled = false;
  for (const CdRecord& r : m.records) {
    if (Field(r.title, sizeof r.title) != Padded("Untitled Take", 40)) continue;
    untitled = true;
    EXPECT_EQ(r.time, 3);
    EXPECT_EQ(r.trackPosition, 1);
    EXPECT_EQ(Field(r.barcode, sizeof r.barcode), AlbumCode("", "Music"));
  }
  EXPECT_TRUE(untitled);
  const std::string mp3Code = AlbumCode("The Night Owls", "Other");
  int mp3 = 0;
  for (const CdRecord& r : m.records)
    if (Field(r.barcode, sizeof r.barcode) == mp3Code && r.infoAttribute == 0) {
      ++mp3;
      EXPECT_NEAR(r.time, 5, 1);  // an MP3's length is within a second
      EXPECT_EQ(r.releaseDate, 20010000);
    }
  EXPECT_EQ(mp3, 1);
}

TEST_F(MusicImportTest, APlaylistReadsItsEntriesRelativeToItsFolder) {
  const std::string lists = dir.path() + "/lists";
  fs::create_directories(lists + "/songs");
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=One --tag=ALBUM=Mix -o '" + lists + "/songs/one.flac' " + Tone(src, 2.0)), 0);
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=Two --tag=ALBUM=Mix -o '" + lists + "/two.flac' " + Tone(src, 3.0)), 0);
  Write(lists + "/mix.m3u8", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:2,One\nsongs/one.flac\n\nhttp://radio.example/stream\n" +
                                 lists + "/two.flac\r\nmissing.flac\n");
  MusicImport m;
  ASSERT_EQ(ReadAudioFiles(lists + "/mix.m3u8", &m), "");
  EXPECT_EQ(m.filesSeen, 3);
  EXPECT_EQ(m.unreadable, 1);
  ASSERT_EQ(m.records.size(), 3u);
  EXPECT_EQ(Field(m.records[1].title, 42), Padded("One", 40));
  EXPECT_EQ(Field(m.records[2].title, 42), Padded("Two", 40));
  EXPECT_EQ(m.records[1].trackPosition, 1);  // no track numbers: the order in this import
  EXPECT_EQ(m.records[2].trackPosition, 2);
  EXPECT_EQ(ParsePlaylist("a.mp3\n# c\n/abs/b.mp3\nsub\\c.mp3\n", "/base"),
            (std::vector<std::string>{"/base/a.mp3", "/abs/b.mp3", "/base/sub/c.mp3"}));
}

TEST_F(MusicImportTest, NothingToReadSaysSo) {
  fs::create_directories(dir.path() + "/empty/sub");
  Write(dir.path() + "/empty/notes.txt", "no music here");
  MusicImport m;
  EXPECT_EQ(ReadAudioFiles(dir.path() + "/empty", &m), "音楽ﾌｧｲﾙがありません。"_sj);
  EXPECT_EQ(ReadAudioFiles(dir.path() + "/nowhere", &m), "ファイルが見つかりません！"_sj);
  // A file that is no audio, named alone: counted, nothing read.
  Write(dir.path() + "/fake.flac", std::string(1000, 'x'));
  MusicImport fake;
  EXPECT_EQ(ReadAudioFiles(dir.path() + "/fake.flac", &fake), "");
  EXPECT_EQ(fake.unreadable, 1);
  EXPECT_TRUE(fake.records.empty());
  // Stopping after the first file keeps what was read.
  const std::string two = dir.path() + "/two";
  fs::create_directories(two);
  fs::copy_file(Tone(src, 2.0), two + "/a.wav");
  fs::copy_file(Tone(src, 3.0), two + "/b.wav");
  MusicImport stopped;
  EXPECT_EQ(ReadAudioFiles(two, &stopped, Progress([](const MusicImport&) { return false; })), "");
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.tracksRead, 1);
}

// A .cue/.bin image with a catalogue number and CD-TEXT, and one with neither.
TEST_F(MusicImportTest, ADiscImageGivesItsTracksFromTheTableOfContents) {
  const std::string d = dir.path();
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw " + d + "/t1.raw synth 3.0 sine 440"), 0);
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw " + d + "/t2.raw synth 5.6 sine 660"), 0);
  {
    std::ofstream bin(d + "/disc.bin", std::ios::binary);
    for (const char* part : {"/t1.raw", "/t2.raw"}) bin << std::ifstream(d + part, std::ios::binary).rdbuf();
  }
  Write(d + "/disc.cue",
        "CATALOG 4988001234567\nPERFORMER \"Disc Artist\"\nTITLE \"Disc Title\"\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    TITLE \"First Song\"\n    PERFORMER \"Someone\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:03:00\n");
  MusicImport m;
  ASSERT_EQ(ReadDisc(d + "/disc.cue", &m), "");
  ASSERT_EQ(m.records.size(), 3u);
  EXPECT_EQ(m.tracksRead, 2);
  const CdRecord& title = m.records[0];
  EXPECT_EQ(title.infoAttribute, 1);
  EXPECT_EQ(Field(title.barcode, 16), Padded("4988001234567", 14));
  EXPECT_EQ(Field(title.title, 42), Padded("Disc Title", 40));
  EXPECT_EQ(Field(title.artist, 42), Padded("Disc Artist", 40));
  EXPECT_EQ(title.time, 9);
  EXPECT_EQ(title.trackCount, 2);
  EXPECT_EQ(Field(m.records[1].title, 42), Padded("First Song", 40));
  EXPECT_EQ(Field(m.records[1].artist, 42), Padded("Someone", 40));
  EXPECT_EQ(m.records[1].time, 3);
  EXPECT_EQ(m.records[1].trackPosition, 1);
  EXPECT_EQ(m.records[1].trackCount, 2);
  EXPECT_EQ(Field(m.records[2].artist, 42), Padded("Disc Artist", 40));  // the disc's performer
  EXPECT_EQ(m.records[2].time, 6);  // 5.6 s of frames, rounded
  EXPECT_EQ(m.records[2].trackPosition, 2);

  // libcdio takes the image beside the sheet by its name: the plain sheet is disc.cue of
  // another folder.
  fs::create_directories(d + "/plain");
  fs::copy_file(d + "/disc.bin", d + "/plain/disc.bin");
  Write(d + "/plain/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n");
  MusicImport plain;
  ASSERT_EQ(ReadDisc(d + "/plain/disc.cue", &plain), "");
  ASSERT_EQ(plain.records.size(), 3u);
  EXPECT_EQ(Field(plain.records[1].title, 42), Padded("Track 01", 40));
  // The disc id of its table of contents: tracks at 0 s and 3 s (with the 2 s lead-in),
  // 645 frames of audio.
  EXPECT_EQ(Field(plain.records[0].barcode, 16), Padded(DiscIdCode({150, 375}, 150 + 645), 14));
  // Start seconds 2 and 5 (digit sum 7), 8 s from the first track to the lead-out, 2 tracks.
  EXPECT_EQ(DiscIdCode({150, 375}, 796), "CD07000802");

  MusicImport missing;
  EXPECT_EQ(ReadDisc(d + "/nothing.cue", &missing), "CDｲﾒｰｼﾞが読めません。"_sj);
  Write(d + "/garbage.cue", "this is no cue sheet");
  EXPECT_EQ(ReadDisc(d + "/garbage.cue", &missing), "CDｲﾒｰｼﾞが読めません。"_sj);
}

// One CD-TEXT pack with its CRC (CRC-16/CCITT over the first 16 bytes, inverted).
std::string Pack(int type, int track, int sequence, const std::string& text12) {
  std::string p = {static_cast<char>(type), static_cast<char>(track), static_cast<char>(sequence), 0};
  p += text12.substr(0, 12);
  p.append(16 - p.size(), '\0');
  unsigned crc = 0;
  for (unsigned char c : p) {
    crc ^= static_cast<unsigned>(c) << 8;
    for (int b = 0; b < 8; ++b) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
  }
  crc = ~crc & 0xFFFF;
  p += static_cast<char>(crc >> 8);
  p += static_cast<char>(crc & 0xFF);
  return p;
}

// Raw packs as a disc carries them: titles run on from pack to pack, NUL-separated;
// ISO 8859-1 is the default character code.
TEST(MusicImportTextTest, CdTextPacksGiveTheTitlesAndPerformers) {
  const std::string titles = std::string("Caf\xE9 Disc") + '\0' + "First" + '\0' + "Second" + '\0';
  const std::string performers = std::string("Band") + '\0' + "Solo" + '\0' + "Guest";
  std::string packs;
  int sequence = 0;
  for (size_t at = 0, track = 0; at < titles.size(); at += 12) {
    packs += Pack(0x80, static_cast<int>(track), sequence++, titles.substr(at, 12) + std::string(12, '\0'));
    track = std::count(titles.begin(), titles.begin() + static_cast<long>(std::min(at + 12, titles.size())), '\0');
  }
  packs += Pack(0x81, 0, sequence++, performers.substr(0, 12));
  packs += Pack(0x81, 2, sequence++, performers.substr(12) + std::string(12, '\0'));
  // The block's size information: ISO 8859-1, tracks 1 to 2, the pack counts per type,
  // the last sequence number and the language (English).
  std::string info(36, '\0');
  info[0] = 0x00;
  info[1] = 1;
  info[2] = 2;
  info[4] = static_cast<char>(sequence - 1);  // packs of type 0x80
  info[5] = 2;                                // of 0x81
  info[4 + 15] = 3;                           // of 0x8F
  info[20] = static_cast<char>(sequence + 2);
  info[28] = 0x09;
  for (int i = 0; i < 3; ++i) packs += Pack(0x8F, i, sequence++, info.substr(static_cast<size_t>(12 * i), 12));
  int replaced = 0;
  const std::vector<CdTextEntry> entries = DecodeCdText(packs, &replaced);
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].title, "Caf? Disc");  // é is not in Shift-JIS
  EXPECT_EQ(entries[1].title, "First");
  EXPECT_EQ(entries[2].title, "Second");
  EXPECT_EQ(entries[0].performer, "Band");
  EXPECT_EQ(entries[1].performer, "Solo");
  EXPECT_EQ(entries[2].performer, "Guest");
  EXPECT_EQ(replaced, 1);
  EXPECT_TRUE(DecodeCdText("short", &replaced).empty());
}

TEST(MusicImportTextTest, OrderCodesAndFieldTexts) {
  std::vector<std::string> names = {"10 b", "2 a", "1 c", "02 d", "Track 9", "track 10"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"1 c", "2 a", "02 d", "10 b", "Track 9", "track 10"}));
  EXPECT_EQ(AlbumCode("A", "B"), AlbumCode("A", "B"));
  EXPECT_NE(AlbumCode("A", "B"), AlbumCode("A", "C"));
  EXPECT_EQ(AlbumCode("A", "B").size(), 14u);
  int replaced = 0;
  EXPECT_EQ(FieldText(Utf8("漢字漢字"_sj), 7, &replaced), "漢字漢"_sj);  // never half a character
  EXPECT_EQ(FieldText("\xF0\x9F\x98\x80 smile", 40, &replaced), "? smile");
  EXPECT_EQ(replaced, 1);
}

}  // namespace
}  // namespace velm
