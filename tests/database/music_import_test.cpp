// Tracks read from audio files and disc images made here with Debian's tools (sox, flac,
// lame, oggenc, opusenc): every field of the records, the counts, and the bad cases.
#include "database/music_import.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <climits>

#include "core/time_values.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_convert.h"
#include "core/sjis/sjis_literal.h"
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
  ASSERT_EQ(ReadAudioFiles(music, &m, Progress([&](const MusicImport& now) { return (progressCalls += !now.walking) >= 0; })), "");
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

TEST_F(MusicImportTest, APlaylistIsOneTitleEntryWithItsTracksInItsOrder) {
  const std::string d = dir.path() + "/mixes";
  fs::create_directories(d);
  const char* const tags[3][4] = {{"z.flac", "Zebra", "Alpha", "First Album"},
                                  {"a.flac", "Apple", "Beta", "Second Album"},
                                  {"m.flac", "Mango", "Alpha", "First Album"}};
  for (const auto& t : tags)
    ASSERT_EQ(Shell("flac -s -f --tag=TITLE=" + std::string(t[1]) + " --tag=ARTIST=" + t[2] + " --tag='ALBUM=" + t[3] +
                    "' --tag=TRACKNUMBER=7 -o '" + d + "/" + t[0] + "' " + Tone(src, 2.0)),
              0);
  struct Case {
    const char* name;
    std::string header;
    std::string title;
  };
  const Case cases[] = {
      {"named by its #PLAYLIST line", "#EXTM3U\n#PLAYLIST: " + Utf8("夜のドライブ"_sj) + "\n", "夜のドライブ"_sj},
      {"named by its file", "#EXTM3U\n", "drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(d + "/drive.m3u8", c.header + "z.flac\na.flac\nm.flac\n");
    MusicImport m;
    ASSERT_EQ(ReadAudioFiles(d + "/drive.m3u8", &m), "");
    ASSERT_EQ(m.records.size(), 4u);
    EXPECT_EQ(Field(m.records[0].title, 42), Padded(c.title, 40));
    EXPECT_EQ(Field(m.records[0].artist, 42), Padded("Various Artists", 40));
    EXPECT_EQ(m.records[0].infoAttribute, 1);
    EXPECT_EQ(m.records[0].trackCount, 3);
    const std::vector<std::pair<std::string, std::string>> tracks = {{"Zebra", "Alpha"}, {"Apple", "Beta"}, {"Mango", "Alpha"}};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(Field(m.records[i].title, 42), Padded(tracks[i - 1].first, 40)) << i;
      EXPECT_EQ(Field(m.records[i].artist, 42), Padded(tracks[i - 1].second, 40)) << i;
      EXPECT_EQ(m.records[i].trackPosition, i);
      EXPECT_STREQ(m.records[i].barcode, m.records[0].barcode);
    }
  }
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
  EXPECT_EQ(ReadAudioFiles(two, &stopped, Progress([](const MusicImport& now) { return now.walking; })), "");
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


// Raw CD audio of `seconds` for a .bin.
std::string RawAudio(const std::string& dir, const std::string& name, double seconds) {
  const std::string raw = dir + "/" + name;
  Shell("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw '" + raw + "' synth " + std::to_string(seconds) + " sine 440");
  return raw;
}

// Bytes of a fixed random sequence, the last 12 an NRG footer pointing inside them.
std::string RandomNrg(uint32_t seed, size_t size) {
  std::string b(size, '\0');
  for (char& c : b) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const uint32_t offset = (seed >> 8) % static_cast<uint32_t>(size - 12);
  std::string footer = "NER5";
  for (int i = 7; i >= 0; --i) footer += static_cast<char>(i < 4 ? offset >> (8 * i) : 0);
  return b.replace(size - 12, 12, footer);
}

const std::string kCrashed = "読込ﾌﾟﾛｾｽが異常終了"_sj;

// Images that once crashed velm: small random files to every driver, random NRG images
// with their footer. Each goes only to the reader its kind names; a reader that dies costs
// that image, and the test process lives on.
TEST_F(MusicImportTest, ADamagedImageCostsOnlyItsReader) {
  const std::string d = dir.path();
  const struct {
    const char* name;
    size_t size;
  } kSmall[] = {{"a.nrg", 36}, {"b.nrg", 60}, {"c.img", 36}, {"d.bin", 60}, {"e.iso", 2352}};
  for (const auto& c : kSmall) {
    Write(d + "/" + c.name, RandomNrg(7, c.size).substr(0, c.size - 12) + std::string(12, 'x'));
    MusicImport m;
    EXPECT_EQ(ReadDisc(d + "/" + c.name, &m), "CDｲﾒｰｼﾞが読めません。"_sj) << c.name;
  }
  int crashed = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const std::string image = d + "/random" + std::to_string(seed) + ".nrg";
    Write(image, RandomNrg(seed, seed % 2 ? 36 : 400));
    MusicImport m;
    const std::string message = ReadDisc(image, &m);
    if (message.empty() && m.tracksRead == 0) {
      EXPECT_EQ(m.unreadable, 1);
      crashed += m.firstReason == kCrashed;
    }
  }
  EXPECT_GT(crashed, 0);  // libcdio's NRG reader dies on some of them
}

// A FIFO never blocks an import, and a hanging reader is ended at its time limit: a
// zero-filled .mp3 keeps TagLib scanning for a minute.
TEST_F(MusicImportTest, FifosAreNeverOpenedAndAHangingReaderIsEnded) {
  const std::string d = dir.path();
  ASSERT_EQ(mkfifo((d + "/list.m3u").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((d + "/disc.bin").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((d + "/pipe.flac").c_str(), 0600), 0);
  Write(d + "/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  fs::create_directories(d + "/hang");
  { std::ofstream(d + "/hang/zero.mp3"); }
  ASSERT_EQ(truncate((d + "/hang/zero.mp3").c_str(), 500 << 20), 0);
  fs::copy_file(Tone(src, 2.0), d + "/hang/tone.wav");
  fs::create_symlink("/dev/zero", d + "/zero.m3u");
  const auto start = std::chrono::steady_clock::now();
  MusicImport m;
  EXPECT_EQ(ReadAudioFiles(d + "/list.m3u", &m), "ﾌﾟﾚｲﾘｽﾄが読めません。"_sj);
  EXPECT_EQ(ReadAudioFiles(d + "/zero.m3u", &m), "ﾌﾟﾚｲﾘｽﾄが読めません。"_sj);
  EXPECT_EQ(ReadDisc(d + "/disc.cue", &m), "CDｲﾒｰｼﾞが読めません。"_sj);
  EXPECT_EQ(ReadDisc(d + "/disc.bin", &m), "CDｲﾒｰｼﾞが読めません。"_sj);
  MusicImport pipe;
  EXPECT_EQ(ReadAudioFiles(d + "/pipe.flac", &pipe), "");
  EXPECT_EQ(pipe.unreadable, 1);
  EXPECT_EQ(pipe.firstReason, "通常のﾌｧｲﾙでない"_sj);
  MusicImport hang;
  EXPECT_EQ(ReadAudioFiles(d + "/hang", &hang), "");
  EXPECT_EQ(hang.filesSeen, 2);
  EXPECT_EQ(hang.tracksRead, 1);  // the records come back in the order of the files
  EXPECT_EQ(hang.unreadable, 1);
  EXPECT_EQ(hang.firstReason, "時間内に読めない"_sj);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST_F(MusicImportTest, TheStopKeyEndsTheReaderAtWork) {
  const std::string d = dir.path() + "/hang";
  fs::create_directories(d);
  { std::ofstream(d + "/a.mp3"); }
  ASSERT_EQ(truncate((d + "/a.mp3").c_str(), 500 << 20), 0);
  fs::copy_file(Tone(src, 2.0), d + "/b.wav");
  int asked = 0, shown = 0;
  MusicPort port;
  const auto start = std::chrono::steady_clock::now();
  port.stopKey = [&] { return ++asked == 4; };  // ESC after some 150 ms
  port.progress = [&](const MusicImport&) { ++shown;
    return true;
  };
  MusicImport m;
  EXPECT_EQ(ReadAudioFiles(d, &m, port), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(m.unreadable, 1);
  EXPECT_EQ(m.firstReason, "ESCで中止"_sj);
  EXPECT_EQ(m.tracksRead, 1);  // the import went on with the next file
  // A stop said during the walk ends the import before any file is read.
  MusicPort walkStop;
  walkStop.progress = [](const MusicImport& now) { return !now.walking; };
  fs::create_directories(dir.path() + "/many");
  for (int i = 0; i < 3000; ++i) Write(dir.path() + "/many/" + std::to_string(i) + ".flac", "");
  MusicImport walked;
  EXPECT_EQ(ReadAudioFiles(dir.path() + "/many", &walked, walkStop), "");
  EXPECT_TRUE(walked.stopped);
  EXPECT_EQ(walked.filesSeen, 0);
}

TEST_F(MusicImportTest, APlaylistOverOneMegabyteIsRefusedWithItsSize) {
  std::string big;
  while (big.size() <= static_cast<size_t>(MOST_PLAYLIST_BYTES)) big += "some/long/folder/name/track.flac\n";
  Write(dir.path() + "/big.m3u", big);
  MusicImport m;
  EXPECT_EQ(ReadAudioFiles(dir.path() + "/big.m3u", &m),
            "ﾌﾟﾚｲﾘｽﾄが大きすぎます。("_sj + std::to_string(big.size()) + " ﾊﾞｲﾄ)"_sj);
}

// A track is as long as the image data it has: an INDEX past the end of the .bin, a .bin
// cut short. Tracks of 3 s and 4 s in a 7 s image.
TEST_F(MusicImportTest, ATrackIsAsLongAsItsImageData) {
  const std::string d = dir.path();
  const std::string raw = RawAudio(d, "full.raw", 7.0);
  const struct {
    const char* cue;
    size_t binBytes;
    int tracks, unreadable, first, second;
  } kCases[] = {
      {"INDEX 01 00:03:00", 7 * 176400, 2, 0, 3, 4},   // the whole image
      {"INDEX 01 90:00:00", 7 * 176400, 1, 1, 7, 0},   // the second INDEX past the end
      {"INDEX 01 00:03:00", 2 * 176400, 1, 1, 2, 0},   // the .bin cut within the first track
      {"INDEX 01 00:03:00", 5 * 176400, 2, 0, 3, 2},   // cut within the second
  };
  int n = 0;
  for (const auto& c : kCases) {
    const std::string sub = d + "/case" + std::to_string(++n);
    fs::create_directories(sub);
    fs::copy_file(raw, sub + "/disc.bin");
    fs::resize_file(sub + "/disc.bin", c.binBytes);
    Write(sub + "/disc.cue", std::string("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    ") + c.cue + "\n");
    MusicImport m;
    ASSERT_EQ(ReadDisc(sub + "/disc.cue", &m), "") << n;
    EXPECT_EQ(m.tracksRead, c.tracks) << n;
    EXPECT_EQ(m.unreadable, c.unreadable) << n;
    ASSERT_GE(m.records.size(), 2u) << n;
    EXPECT_EQ(m.records[1].time, c.first) << n;
    if (c.second > 0) {
      ASSERT_EQ(m.records.size(), 3u) << n;
      EXPECT_EQ(m.records[2].time, c.second) << n;
    } else {
      EXPECT_EQ(m.firstReason, "ｲﾒｰｼﾞにﾃﾞｰﾀがない"_sj) << n;
    }
  }
  // A .bin is read through the cue sheet of its name.
  MusicImport bin;
  EXPECT_EQ(ReadDisc(d + "/case1/disc.bin", &bin), "");
  EXPECT_EQ(bin.tracksRead, 2);
}

void Patch32(const std::string& path, size_t at, uint32_t value) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  const char b[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                     static_cast<char>(value)};
  f.write(b, 4);
}

// A length from a damaged header: an M4A's media header that its sample table does not
// confirm, a FLAC stream header of 100 minutes. Each file is unreadable.
TEST_F(MusicImportTest, ALengthTheFileDoesNotConfirmMakesItUnreadable) {
  const std::string d = dir.path() + "/m4a";
  fs::create_directories(d);
  ASSERT_EQ(Shell("ffmpeg -nostdin -y -i " + Tone(src, 3.0) + " -c:a aac -b:a 64k '" + d + "/good.m4a'"), 0);
  fs::copy_file(d + "/good.m4a", d + "/hours.m4a");
  std::ifstream in(d + "/hours.m4a", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (const char* box : {"mvhd", "mdhd"}) {
    const size_t at = bytes.find(box);
    ASSERT_NE(at, std::string::npos);
    const size_t body = at + 4;
    const uint32_t scale = static_cast<uint32_t>(static_cast<unsigned char>(bytes[body + 12]) << 24 |
                                                 static_cast<unsigned char>(bytes[body + 13]) << 16 |
                                                 static_cast<unsigned char>(bytes[body + 14]) << 8 |
                                                 static_cast<unsigned char>(bytes[body + 15]));
    Patch32(d + "/hours.m4a", body + 16, scale * 7 * 3600);  // version 0: the duration
  }
  ASSERT_EQ(Shell("flac -s -f -o '" + d + "/long.flac' " + Tone(src, 2.0)), 0);
  Patch32(d + "/long.flac", 22, 44100u * 6001);  // STREAMINFO's total samples: 100:01
  MusicImport m;
  ASSERT_EQ(ReadAudioFiles(d, &m), "");
  EXPECT_EQ(m.filesSeen, 3);
  EXPECT_EQ(m.tracksRead, 1);
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(m.records[1].time, 3);
  EXPECT_EQ(m.unreadable, 2);
  EXPECT_EQ(m.firstReason, "長さが確かでない"_sj);
}

// A single file named by a relative path takes its real folder's name as album title;
// control bytes in tags become "?" and are counted.
TEST_F(MusicImportTest, ARelativeFileTakesItsFolderNameAndControlBytesAreCounted) {
  const std::string album = dir.path() + "/Quiet Songs";
  fs::create_directories(album);
  ASSERT_EQ(Shell("flac -s -f --tag=ARTIST=\"$(printf 'A\\001B\\tC')\" -o '" + album + "/one.flac' " + Tone(src, 2.0)), 0);
  ASSERT_EQ(chdir(album.c_str()), 0);
  MusicImport m;
  ASSERT_EQ(ReadAudioFiles("one.flac", &m), "");
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(Field(m.records[0].title, 42), Padded("Quiet Songs", 40));
  EXPECT_EQ(Field(m.records[1].artist, 42), Padded("A?B?C", 40));
  EXPECT_EQ(m.replaced, 4);  // twice: in the title entry's artist and the track's
  int replaced = 0;
  EXPECT_EQ(FieldText("x\x1b[2Jy\x7f", 40, &replaced), "x?[2Jy?");
  EXPECT_EQ(replaced, 2);
}

// Files below the length of path the system takes are counted, not dropped.
TEST_F(MusicImportTest, FilesDeeperThanThePathLimitAreCountedUnreadable) {
  const std::string top = dir.path() + "/deep";
  fs::create_directories(top);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  for (size_t depth = 0; depth * 201 < PATH_MAX + 400; ++depth) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  const int file = openat(fd, "lost.flac", O_WRONLY | O_CREAT, 0600);
  close(file);
  close(fd);
  fs::copy_file(Tone(src, 2.0), top + "/near.wav");
  MusicImport m;
  EXPECT_EQ(ReadAudioFiles(top, &m), "");
  EXPECT_EQ(m.filesSeen, 2);
  EXPECT_EQ(m.tracksRead, 1);
  EXPECT_EQ(m.unreadable, 1);
  EXPECT_EQ(m.firstReason, "ﾊﾟｽが長すぎる"_sj);
  Shell("rm -rf '" + top + "'");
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
