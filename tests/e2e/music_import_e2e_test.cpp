// Audio files and a CD image through the add-file menu, as a user imports their own
// collection: a folder of tagged files, then a .cue/.bin image, then one of the tracks
// registered into the database from the record page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/sjis/sjis_literal.h"
#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

namespace fs = std::filesystem;
using velm::operator""_sj;

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class MusicImportWalk : public VelmWalk {
 protected:
  // A music entry of the add-file menu (open) with a typed path; waits for the counts.
  void ImportFrom(const char* entry, const std::string& path, bool createAdditionFile) {
    ASSERT_TRUE(t->WaitForText("音楽ﾌｧｲﾙ読込"));
    EXPECT_TRUE(Shows("CD 読み込み"));
    Type(entry);
    ASSERT_TRUE(t->WaitForText(entry[0] == '3' ? "ﾌﾟﾚｲﾘｽﾄ" : "CDｲﾒｰｼﾞ"));
    t->Settle();
    for (int i = 0; i < 60; ++i) t->SendKey(VTERM_KEY_BACKSPACE);  // the remembered path or device
    Type(path);
    Enter();
    if (createAdditionFile) {
      ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀﾌｧｲﾙを新規作成します。"));
      Type("y");
    }
    ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀに読み込みました。", 20000));
  }
  // After the counts: the question whether the records go on into the database.
  void AnswerRegister(const char* answer) {
    Enter();
    ASSERT_TRUE(t->WaitForText("ﾃﾞｰﾀﾍﾞｰｽに登録しますか？"));
    Type(answer);
  }

  // The disc entry with a path that does not read: the message box, closed with RETURN.
  void FailingDisc(const std::string& path, const std::string& message, const std::string& reason) {
    ASSERT_TRUE(t->WaitForText("CD 読み込み"));
    t->Settle();
    Type("4");
    ASSERT_TRUE(t->WaitForText("CDｲﾒｰｼﾞ"));
    t->Settle();
    for (int i = 0; i < 60; ++i) t->SendKey(VTERM_KEY_BACKSPACE);
    Type(path);
    Enter();
    ASSERT_TRUE(t->WaitForText(message, 10000)) << t->Screen();
    EXPECT_TRUE(Shows(reason)) << t->Screen();
    Enter();
  }
};

TEST_F(MusicImportWalk, AFolderAndADiscImageComeInAndATrackIsRegistered) {
  std::string dir = MakeVelmFolder("music");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, {});
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  const std::string album = dir + "/My Music/Blue";
  fs::create_directories(album);
  ASSERT_EQ(Shell("sox -n -r 44100 -c 1 '" + dir + "/tone.wav' synth 4 sine 440"), 0);
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=Opening --tag=ARTIST=Band --tag=ALBUM=Blue --tag=TRACKNUMBER=1 -o '" +
                  album + "/01.flac' '" + dir + "/tone.wav'"),
            0);
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=Closing --tag=ARTIST=Band --tag=ALBUM=Blue --tag=TRACKNUMBER=2 -o '" +
                  album + "/02.flac' '" + dir + "/tone.wav'"),
            0);
  std::ofstream(album + "/notes.mp3") << "not audio";
  // The image: two tracks of 3 and 5 seconds with CD-TEXT.
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw '" + dir + "/disc.bin' synth 8 sine 440"), 0);
  std::ofstream(dir + "/disc.cue") << "TITLE \"Live Disc\"\nPERFORMER \"Stage\"\nFILE \"disc.bin\" BINARY\n"
                                      "  TRACK 01 AUDIO\n    TITLE \"Encore\"\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n";
  Launch(dir);
  Type("3");
  ASSERT_NO_FATAL_FAILURE(ImportFrom("3", "My Music", true));  // relative to the data folder
  EXPECT_TRUE(Shows("曲=[   2]  読めないﾌｧｲﾙ=[   1]  置き換えた文字=[   0]")) << t->Screen();
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("n"));
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  t->Settle();
  ASSERT_NO_FATAL_FAILURE(ImportFrom("4", dir + "/disc.cue", false));
  EXPECT_TRUE(Shows("曲=[   2]  読めないﾌｧｲﾙ=[   0]"));
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("n"));
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  // The addition list from the top: the disc (title entry, tracks), then the album.
  Type("1");
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀ"));
  t->Settle();
  const int first = RowOf("Live Disc");
  ASSERT_GT(first, 0);
  EXPECT_NE(t->Row(first + 1).find("Encore"), std::string::npos) << t->Row(first + 1);
  EXPECT_NE(t->Row(first + 2).find("Track 02"), std::string::npos) << t->Row(first + 2);
  EXPECT_NE(t->Row(first + 3).find("Blue"), std::string::npos) << t->Row(first + 3);
  EXPECT_NE(t->Row(first + 4).find("Opening"), std::string::npos) << t->Row(first + 4);
  EXPECT_NE(t->Row(first + 5).find("Closing"), std::string::npos) << t->Row(first + 5);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("s");
  Type("y");
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));

  // The record page takes the top entry of the addition list into the database.
  Type("2");
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  t->Settle();
  Enter();
  ASSERT_TRUE(t->WaitForText("[ ﾊﾞｰｺｰﾄﾞ入力  ]"));
  t->Settle();
  Fn(10);
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀ"));
  Fn(8, VTERM_MOD_SHIFT);  // the disc's title entry into the first free slot
  Key(VTERM_KEY_ESCAPE);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  Key(VTERM_KEY_ESCAPE);
  Type("s");
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();

  auto added = ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM");
  ASSERT_EQ(added.size(), 6u);
  EXPECT_EQ(added[1].title, "Encore" + std::string(34, ' '));
  EXPECT_EQ(added[1].time, 3);
  EXPECT_EQ(added[2].time, 5);
  EXPECT_EQ(added[4].time, 4);
  EXPECT_EQ(added[4].trackPosition, 1);
  EXPECT_EQ(added[5].trackPosition, 2);
  EXPECT_EQ(added[3].barcode, added[4].barcode);  // one code for the album
  auto data = ReadDataFile(dir + "/CD_SYS/CD_DATA.VLM");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].title, "Live Disc" + std::string(31, ' '));
  EXPECT_EQ(data[0].barcode.substr(0, 2), "CD");  // no catalogue number: the disc id
}

// Yes to the question after a folder import puts the album into the database and takes
// it out of the addition list; the same import again finds it registered and leaves it.
TEST_F(MusicImportWalk, AnImportedAlbumGoesStraightIntoTheDatabase) {
  std::string dir = MakeVelmFolder("music-register");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, {});
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  const std::string album = dir + "/Blue";
  fs::create_directories(album);
  ASSERT_EQ(Shell("sox -n -r 44100 -c 1 '" + dir + "/tone.wav' synth 3 sine 440"), 0);
  for (const char* title : {"Blue", "Closing"})  // track 1 has the album's name
    ASSERT_EQ(Shell(std::string("flac -s -f --tag=TITLE=") + title + " --tag=ARTIST=Band --tag=ALBUM=Blue -o '" +
                    album + "/" + title + ".flac' '" + dir + "/tone.wav'"),
              0);
  Launch(dir);
  Type("3");
  ASSERT_NO_FATAL_FAILURE(ImportFrom("3", "Blue", true));
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("y"));
  ASSERT_TRUE(t->WaitForText("ﾃﾞｰﾀﾍﾞｰｽに登録しました。"));
  EXPECT_TRUE(Shows("登録=[   3]  登録済み=[   0]")) << t->Screen();
  Enter();
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  t->Settle();
  ASSERT_NO_FATAL_FAILURE(ImportFrom("3", "Blue", false));
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("y"));
  ASSERT_TRUE(t->WaitForText("ﾃﾞｰﾀﾍﾞｰｽに登録しました。"));
  EXPECT_TRUE(Shows("登録=[   0]  登録済み=[   3]")) << t->Screen();
  Enter();
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  auto data = ReadDataFile(dir + "/CD_SYS/CD_DATA.VLM");
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].title, "Blue" + std::string(36, ' '));  // the title entry
  EXPECT_EQ(data[1].title, "Blue" + std::string(36, ' '));  // and track 1
  EXPECT_EQ(data[2].title, "Closing" + std::string(33, ' '));
  EXPECT_EQ(ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM").size(), 3u);  // the second import stays
  EXPECT_EQ(ReadDataFile(dir + "/CD_SYS/CD_NEW.VLM").size(), 3u);
}

// 36 bytes of a fixed random sequence ending in an NRG footer: libcdio's NRG reader dies
// on it (a crash that once ended velm).
std::string CrashingNrg() {
  uint32_t seed = 3;
  std::string b(36, '\0');
  for (char& c : b) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const uint32_t offset = (seed >> 8) % 24;
  std::string footer = "NER5";
  for (int i = 7; i >= 0; --i) footer += static_cast<char>(i < 4 ? offset >> (8 * i) : 0);
  return b.replace(24, 12, footer);
}

// An image whose reader crashes costs only itself; a folder typed with a character
// Shift-JIS lacks is found; ESC during a file that keeps its reader busy is heard at once.
TEST_F(MusicImportWalk, ACrashingImageAndASlowFileCostOnlyThemselves) {
  std::string dir = MakeVelmFolder("music-faults");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  std::ofstream(dir + "/broken.nrg", std::ios::binary) << CrashingNrg();
  const std::string band = dir + "/Mot\xC3\xB6rhead";
  fs::create_directories(band);
  ASSERT_EQ(Shell("sox -n -r 44100 -c 1 '" + dir + "/tone.wav' synth 3 sine 440"), 0);
  ASSERT_EQ(Shell("flac -s -f --tag=TITLE=Ace -o '" + band + "/01.flac' '" + dir + "/tone.wav'"), 0);
  { std::ofstream(band + "/02 unfinished.mp3"); }  // a download cut off: 500 MB of zeros
  ASSERT_EQ(truncate((band + "/02 unfinished.mp3").c_str(), 500 << 20), 0);
  Launch(dir);
  Type("3");
  ASSERT_NO_FATAL_FAILURE(ImportFrom("4", "broken.nrg", true));
  EXPECT_TRUE(Shows("読込ﾌﾟﾛｾｽが異常終了")) << t->Screen();
  EXPECT_TRUE(Shows("曲=[   0]  読めないﾌｧｲﾙ=[   1]")) << t->Screen();
  Enter();
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));  // velm lives on
  t->Settle();

  ASSERT_TRUE(t->WaitForText("音楽ﾌｧｲﾙ読込"));
  Type("3");
  ASSERT_TRUE(t->WaitForText("ﾌﾟﾚｲﾘｽﾄ"));
  t->Settle();
  Type("Mot\xC3\xB6rhead");
  EXPECT_TRUE(Shows("Mot?rhead")) << t->Screen();  // shown as "?", kept as typed
  Enter();
  const auto pressed = std::chrono::steady_clock::now();
  t->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("処理を中止します。", 1500)) << t->Screen();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1000));
  Type("y");
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀに読み込みました。", 5000)) << t->Screen();
  EXPECT_TRUE(Shows("ESCで中止")) << t->Screen();
  EXPECT_TRUE(Shows("曲=[   1]  読めないﾌｧｲﾙ=[   1]")) << t->Screen();
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("n"));
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  auto added = ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].title, "Mot?rhead" + std::string(31, ' '));  // the album: its folder
  EXPECT_EQ(added[1].title, "Ace" + std::string(37, ' '));
}

// A ripped disc as people keep it: one FLAC and a Shift-JIS cue sheet whose titles end in
// "ソ" (a trail byte 0x5C before the quote). Then a sheet whose FILE is missing and a drive
// that is not there, each with its reason.
TEST_F(MusicImportWalk, AShiftJisCueSheetOfAFlacComesInWithItsTitles) {
  std::string dir = MakeVelmFolder("music-cue");
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  fs::create_directories(dir + "/rip");
  ASSERT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 '" + dir + "/rip/disc.wav' synth 10 sine 440"), 0);
  ASSERT_EQ(Shell("flac -s -f --delete-input-file -o '" + dir + "/rip/disc.flac' '" + dir + "/rip/disc.wav'"), 0);
  std::ofstream(dir + "/rip/disc.cue", std::ios::binary)
      << "REM DATE 1997\r\nPERFORMER \"" + std::string("山田"_sj) + "\"\r\nTITLE \"" + "夏の記録"_sj +
             "\"\r\nFILE \"disc.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"" + "青いソ"_sj +
             "\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"" + "表現"_sj +
             "\"\r\n    INDEX 01 00:02:60\r\n  TRACK 03 AUDIO\r\n    TITLE \"" + "最後のソ"_sj +
             "\"\r\n    INDEX 01 00:06:30\r\n";
  std::ofstream(dir + "/rip/lost.cue") << "FILE \"gone.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  Launch(dir);
  Type("3");
  ASSERT_NO_FATAL_FAILURE(ImportFrom("4", "rip/disc.cue", true));
  EXPECT_TRUE(Shows("曲=[   3]  読めないﾌｧｲﾙ=[   0]  置き換えた文字=[   0]")) << t->Screen();
  ASSERT_NO_FATAL_FAILURE(AnswerRegister("n"));
  ASSERT_NO_FATAL_FAILURE(FailingDisc("rip/lost.cue", "CDｲﾒｰｼﾞが読めません。", "FILE not found: gone.flac"));
  ASSERT_NO_FATAL_FAILURE(FailingDisc("/dev/velm-no-drive", "CDﾄﾞﾗｲﾌﾞがありません。", "/dev/velm-no-drive"));
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  t->Settle();
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  auto added = ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM");
  ASSERT_EQ(added.size(), 4u);
  const std::string titles[] = {"夏の記録"_sj, "青いソ"_sj, "表現"_sj, "最後のソ"_sj};
  const int times[] = {11, 3, 4, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(added[i].title, titles[i] + std::string(40 - titles[i].size(), ' ')) << i;
    EXPECT_EQ(added[i].time, times[i]) << i;
  }
  EXPECT_EQ(added[1].artist, "山田"_sj + std::string(36, ' '));
}

}  // namespace
}  // namespace velm::test
