// Cue sheets and .toc files as people keep them: Japanese CD-TEXT in UTF-8 and Shift-JIS,
// sheets that name audio files (one for the disc, one per track), .toc files read from
// another folder, and the reasons an image does not read. Images are made here with sox
// and flac.
#include "database/cue_sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/sjis/sjis_convert.h"
#include "core/sjis/sjis_literal.h"
#include "core/time_values.h"
#include "database/music_import.h"
#include "tests/support/temp_dir.h"
using velm::operator""_sj;

namespace velm {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string Padded(const std::string& sjis, size_t n) { return sjis + std::string(n - sjis.size(), ' '); }
std::string Utf8(const std::string& sjis) { return terminal::Utf8FromSjis(sjis); }

// `seconds` of CD audio as raw frames (a .bin), or as a FLAC or WAV file.
void RawAudio(const std::string& path, double seconds) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw '" + path + "' synth " +
                  std::to_string(seconds) + " sine 440"),
            0);
}
void AudioFile(const std::string& path, double seconds) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth " + std::to_string(seconds) + " sine 440"), 0);
}

class CueSheetTest : public ::testing::Test {
 protected:
  test::TempWorkDir dir;
  const std::string d = dir.path();

  // The titles of the records, Shift-JIS without their padding.
  static std::vector<std::string> Titles(const MusicImport& m) {
    std::vector<std::string> titles;
    for (const CdRecord& r : m.records) {
      std::string t = Field(r.title, sizeof r.title);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      titles.push_back(t);
    }
    return titles;
  }
  static std::vector<int> Times(const MusicImport& m) {
    std::vector<int> times;
    for (const CdRecord& r : m.records) times.push_back(r.time);
    return times;
  }
};

// The CD-TEXT of a sheet arrives as written in each encoding: a Shift-JIS title ending in
// "ソ" (trail byte 0x5C before the quote) does not run on into the next line.
TEST_F(CueSheetTest, JapaneseCdTextReadsInEveryEncoding) {
  const std::string disc = "夏の記録"_sj, artist = "山田 花子"_sj, first = "青いソ"_sj, second = "表\\現"_sj;
  const std::string sheet = "REM GENRE Pop\nREM DATE 1997-02-24\nCATALOG 4988001234567\nPERFORMER \"" + artist +
                            "\"\nTITLE \"" + disc +
                            "\"\nFILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"" + first +
                            "\"\n    PERFORMER \"" + artist + "\"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"" +
                            second + "\"\n    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n";
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"sjis", sheet},
      {"utf8", Utf8(sheet)},
      {"bom", "\xEF\xBB\xBF" + Utf8(sheet)},
  };
  RawAudio(d + "/disc.bin", 7.0);
  for (const auto& c : kCases) {
    Write(d + "/" + c.name + ".cue", c.bytes);
    MusicImport m;
    ASSERT_EQ(ReadDisc(d + "/" + c.name + ".cue", &m), "") << c.name << " " << m.messageDetail;
    EXPECT_EQ(m.replaced, 0) << c.name;
    EXPECT_EQ(Titles(m), (std::vector<std::string>{disc, first, second})) << c.name;
    ASSERT_EQ(m.records.size(), 3u);
    EXPECT_EQ(Field(m.records[0].artist, 42), Padded(artist, 40)) << c.name;
    EXPECT_EQ(Field(m.records[2].artist, 42), Padded(artist, 40)) << c.name;  // the disc's performer
    EXPECT_EQ(Field(m.records[0].barcode, 16), Padded("4988001234567", 14)) << c.name;
    EXPECT_EQ(m.records[1].releaseDate, 19970224) << c.name;
    EXPECT_EQ(Times(m), (std::vector<int>{7, 3, 4})) << c.name;
  }
}

// A .toc file with CD_TEXT whose FILE names are relative, read from another folder.
TEST_F(CueSheetTest, ATocFileGivesItsCdTextAndFindsItsFilesBesideIt) {
  RawAudio(d + "/toc/disc.bin", 8.0);
  const std::string toc = std::string("CD_DA\nCATALOG \"4988001234567\"\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : 9\n  }\n"
                          "  LANGUAGE 0 {\n    TITLE \"") + "夏の記録"_sj + "\"\n    PERFORMER \"" + "山田"_sj +
                          "\"\n  }\n}\n// the tracks\nTRACK AUDIO\nCD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"" +
                          "青いソ"_sj + "\"\n  }\n}\nFILE \"disc.bin\" 0 00:03:00\n"
                          "TRACK AUDIO\nCD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"Two \\\"quoted\\\"\"\n  }\n}\n"
                          "FILE \"disc.bin\" 00:03:00 00:05:00\n";
  Write(d + "/toc/disc.toc", toc);
  MusicImport m;
  ASSERT_EQ(ReadDisc(d + "/toc/disc.toc", &m), "") << m.messageDetail;
  EXPECT_EQ(m.replaced, 0);
  EXPECT_EQ(Titles(m), (std::vector<std::string>{"夏の記録"_sj, "青いソ"_sj, "Two \"quoted\""}));
  EXPECT_EQ(Times(m), (std::vector<int>{8, 3, 5}));
  EXPECT_EQ(Field(m.records[0].barcode, 16), Padded("4988001234567", 14));
  EXPECT_EQ(Field(m.records[1].artist, 42), Padded("山田"_sj, 40));
  Write(d + "/toc/lost.toc", "CD_DA\nTRACK AUDIO\nFILE \"gone.bin\" 0\n");
  MusicImport lost;
  EXPECT_EQ(ReadDisc(d + "/toc/lost.toc", &lost), "CDｲﾒｰｼﾞが読めません。"_sj);
  EXPECT_EQ(lost.messageDetail, "FILE not found: gone.bin");
}

// Sheets that name audio files: one FLAC for the disc (times from the INDEX points, the
// last track to the end of the file), one file per track (each placed after the earlier
// files, a gap at the end of a file kept by the track before it), and names that differ
// from the files in case or extension.
TEST_F(CueSheetTest, ASheetOfAudioFilesPlacesItsTracks) {
  AudioFile(d + "/one/disc.wav", 10.0);
  ASSERT_EQ(Shell("flac -s -f --delete-input-file -o '" + d + "/one/disc.flac' '" + d + "/one/disc.wav'"), 0);
  AudioFile(d + "/per/01.wav", 2.0);
  AudioFile(d + "/per/02.wav", 3.4);
  AudioFile(d + "/per/03.wav", 1.6);
  AudioFile(d + "/two/disc.flac", 4.0);
  AudioFile(d + "/two/disc.ogg", 4.0);
  const std::string three = "TITLE \"Album\"\nFILE \"disc.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    INDEX 01 00:02:60\n  TRACK 03 AUDIO\n    INDEX 01 00:06:30\n";
  const struct {
    const char* sheet;
    std::string text;
    std::vector<int> times;
    std::vector<int> starts;  // with the lead-in, and the lead-out last
  } kCases[] = {
      {"one/disc.cue", three, {11, 3, 4, 4}, {150, 360, 630, 900}},
      {"one/other.cue", "FILE \"DISC.WAV\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", {10, 10}, {150, 900}},
      {"per/disc.cue",
       "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:01:50\n"
       "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\nFILE \"03.wav\" WAVE\n    INDEX 01 00:00:00\n",
       {7, 2, 3, 2}, {150, 300, 555, 675}},
  };
  for (const auto& c : kCases) {
    Write(d + "/" + c.sheet, c.text);
    MusicImport m;
    ASSERT_EQ(ReadDisc(d + "/" + c.sheet, &m), "") << c.sheet << " " << m.messageDetail;
    EXPECT_EQ(Times(m), c.times) << c.sheet;
    EXPECT_EQ(m.tracksRead, static_cast<int>(c.times.size()) - 1) << c.sheet;
    std::vector<int> starts(c.starts.begin(), c.starts.end() - 1);
    EXPECT_EQ(Field(m.records[0].barcode, 16), Padded(DiscIdCode(starts, c.starts.back()), 14)) << c.sheet;
  }
  // A name that two files fit is not guessed: the message names them.
  Write(d + "/two/disc.cue", "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  MusicImport two;
  EXPECT_EQ(ReadDisc(d + "/two/disc.cue", &two), "CDｲﾒｰｼﾞが読めません。"_sj);
  EXPECT_EQ(two.messageDetail, "FILE not found: disc.wav (several fit: disc.flac, disc.ogg)");
}

// A folder of a cue sheet and its FLAC, beside an album of loose files: the FLAC comes in
// once, as the sheet's tracks.
TEST_F(CueSheetTest, AFolderImportReadsAFileThroughItsSheet) {
  AudioFile(d + "/music/a/disc.flac", 10.0);
  Write(d + "/music/a/disc.cue", "PERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"disc.flac\" WAVE\n"
                                 "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:04:00\n");
  AudioFile(d + "/music/b/loose.wav", 3.0);
  MusicImport m;
  ASSERT_EQ(ReadAudioFiles(d + "/music", &m), "");
  EXPECT_EQ(Titles(m), (std::vector<std::string>{"b", "loose", "Live", "One", "Two"}));
  EXPECT_EQ(Times(m), (std::vector<int>{3, 3, 10, 4, 6}));
  EXPECT_EQ(m.tracksRead, 3);
  EXPECT_EQ(m.unreadable, 0);
}

// Why a source does not read, for the message box's second line.
TEST_F(CueSheetTest, AFailureSaysWhy) {
  RawAudio(d + "/album.bin", 3.0);
  Write(d + "/other-name.cue", "FILE \"album.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  Write(d + "/missing.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  Write(d + "/bad.cue", "REM made by hand\nTITLE \"x\"\nFILE \"album.bin\" BINARY\n  TRACK 01 AUDIO\n"
                        "    INDEX 01 00:00:00\n\n  TRACK 02 AUDIO\n    INDEX 01 00:01:99\n");
  Write(d + "/prose.cue", "this is no cue sheet");
  Write(d + "/big.cue", "REM " + std::string(MOST_SHEET_BYTES, 'x') + "\n");
  MusicImport fine;
  EXPECT_EQ(ReadDisc(d + "/other-name.cue", &fine), "");  // a .bin of another base name
  EXPECT_EQ(fine.tracksRead, 1);
  const struct {
    std::string source, message, detail;
  } kCases[] = {
      {"/dev/velm-no-such-drive", "CDﾄﾞﾗｲﾌﾞがありません。"_sj, "/dev/velm-no-such-drive"},
      {d + "/nothing.cue", "CDｲﾒｰｼﾞが読めません。"_sj, "No such file or directory"},
      {d + "/missing.cue", "CDｲﾒｰｼﾞが読めません。"_sj, "FILE not found: disc.bin"},
      {d + "/bad.cue", "CDｲﾒｰｼﾞが読めません。"_sj, "not a cue sheet: line 8"},
      {d + "/prose.cue", "CDｲﾒｰｼﾞが読めません。"_sj, "not a cue sheet: line 1"},
      {d + "/big.cue", "CDｲﾒｰｼﾞが読めません。"_sj, "over 1 MB (1048581 bytes)"},
      {d + "/album.bin", "CDｲﾒｰｼﾞが読めません。"_sj, "no cue sheet of its name beside it"},
  };
  for (const auto& c : kCases) {
    MusicImport m;
    EXPECT_EQ(ReadDisc(c.source, &m), c.message) << c.source;
    EXPECT_EQ(m.messageDetail, c.detail) << c.source;
  }
}

// The sheet reader alone: what it refuses, and that it never reads past a bound.
TEST(CueSheetReaderTest, SheetsAndTocFilesThatDoNotRead) {
  const struct {
    bool toc;
    const char* text;
    const char* reason;
  } kCases[] = {
      {false, "", "not a cue sheet: no TRACK"},
      {false, "TRACK 01 AUDIO\n", "not a cue sheet: line 1"},  // before any FILE
      {false, "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n  TRACK 02 AUDIO\n", "no INDEX 01: line 3"},
      {false, "FILE \"a.bin\" BINARY\n  TRACK 100 AUDIO\n", "not a cue sheet: line 2"},
      {false, "FILE \"a.bin\" BINARY\n  TRACK 01 MODE9/1\n", "not a cue sheet: line 2"},
      {false, "FILE a.bin BINARY\r\n  TRACK 01 AUDIO\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n", ""},
      {true, "CD_DA\n", "not a .toc file: no TRACK"},
      {true, "TRACK AUDIO\nCD_TEXT {\n", "not a .toc file: a brace is not closed"},
      {true, "TRACK AUDIO\nFILE \"a.bin\n", "not a .toc file: line 2"},
      {true, "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"\\303\\251t\\351\" } }\n", ""},
  };
  for (const auto& c : kCases) {
    Sheet sheet;
    EXPECT_EQ(c.toc ? ParseTocFile(c.text, &sheet) : ParseCueSheet(c.text, &sheet), c.reason) << c.text;
  }
  Sheet plain;
  ASSERT_EQ(ParseCueSheet("TITLE Two Words \nFILE a.wav WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", &plain), "");
  EXPECT_EQ(plain.title, "Two Words");
  Sheet octal;
  ASSERT_EQ(ParseTocFile("TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"\\303\\251t\\303\\251\" } }\n", &octal), "");
  EXPECT_EQ(octal.tracks[0].title, "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace velm
