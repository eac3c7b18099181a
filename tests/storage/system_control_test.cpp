/*
 * Checks the system control settings as they pass between the record in memory, which the whole
 * process shares, and the 2048-byte file DAXOMSYS.DAT. The tests mostly write a good file from the
 * defaults, alter bytes of the file or words of the record, then load or save and compare the two
 * sides by byte offset. Calls that show a message take their answers from keys queued on the
 * device beforehand, so each PushKey stands before the call it serves. Result codes, messages on
 * the screen and the bytes left on disk are checked together.
 */
#include "storage/system_control.h"
#include "storage/save_guard.h"

#include <cstring>

#include "input_method/input_method.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "tests/support/file_system_faults.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class SystemControlTest : public test::ScreenTest {
 protected:
  // The record and the data file state outlive a test, so both are reset here, after the base
  // fixture is up; otherwise settings or an error code from an earlier test would leak into the
  // next.
  void SetUp() override {
    ScreenTest::SetUp();
    ResetDataFileStateForTesting();
    std::memset(system_control().bytes, 0, SYSTEM_CONTROL_BYTES);
    SetFileError(0);
  }
  // Reads a signed little-endian word at a byte offset of the file image. There is no bounds
  // check, so offset + 1 must lie inside the string.
  static int16_t FileWord(const std::string& bytes, int offset) {
    return GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
  }
  test::TempWorkDir dir;
};

// Pins the file layout byte for byte: a moved field or a changed default fails here, as it would
// make existing files read differently.
TEST_F(SystemControlTest, DefaultsFileGoldenBytes) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  std::string b = dir.Read("DAXOMSYS.DAT");
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(b.substr(0, 26), "VELM DATA FILE < by rilo >");
  EXPECT_EQ(b.substr(32, 20), "システムコントロール"_sj);
  EXPECT_EQ(b.substr(64, 5), std::string("メモ"_sj) + '\0');
  EXPECT_EQ(FileWord(b, 96), 4662);
  EXPECT_EQ(FileWord(b, 98), 264);
  EXPECT_EQ(FileWord(b, 100), 0);
  EXPECT_EQ(FileWord(b, 102), 3);
  for (int offset : {128, 130, 132, 134, 136, 138, 140, 158}) EXPECT_EQ(FileWord(b, offset), 0) << offset;
  EXPECT_EQ(FileWord(b, 144), 1);
  struct Path { int offset; const char* text; };
  // Six path slots of 64 bytes each, from 320 up to 704; comparing as C strings also checks that
  // each text is terminated.
  for (auto p : {Path{320, "CD_SYS"}, {384, "CD_ADD"}, {448, "CD_TXT"}, {512, "CD_LIB"}, {576, "T_TMP"}, {640, "G_TMP"}})
    EXPECT_STREQ(b.data() + p.offset, p.text) << p.offset;
  struct Word { int offset; int16_t value; };
  const Word words[] = {
      {768 + 0, 1},    {768 + 2, 67},   {768 + 4, 67},    {768 + 6, 129},   {768 + 8, 1},
      {768 + 10, 0},   {768 + 12, 1},   {832 + 14, 1},    {832 + 16, 1},    {832 + 22, 1},
      {832 + 32, 5},   {832 + 34, 0},   {1056 + 4, 123},  {1056 + 14, 4},   {1056 + 16, 6},
      {1056 + 22, 60}, {1056 + 24, 1},  {1056 + 96, 2},   {1056 + 108, 32}, {1056 + 110, 26},
      {1056 + 134, 1}, {1056 + 144, 5}, {1056 + 156, 30}, {1056 + 174, 30}, {1056 + 176, 0},
      {1248, 0},
  };
  for (const auto& w : words) EXPECT_EQ(FileWord(b, w.offset), w.value) << w.offset;
  double ratio;
  std::memcpy(&ratio, b.data() + 1032, 8);
  EXPECT_EQ(ratio, 1.0);
  // The 192-byte block at 1056 ends at 1248, where one word stands, so its four copies start at
  // 1250, 1442, 1634 and 1826. The last ends at 2018, leaving 30 zero bytes up to 2048.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.substr(1250 + i * 192, 192), b.substr(1056, 192)) << i;
  EXPECT_EQ(b.substr(2018, 30), std::string(30, '\0'));
}

TEST_F(SystemControlTest, FirstStartAsksAndCreates) {
  device.PushKey('y');
  EXPECT_EQ(OpenSystemControl(), 0);
  EXPECT_TRUE(Shown("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾌｧｲﾙがありません。作成します。"_sj));
  EXPECT_TRUE(dir.Exists("DAXOMSYS.DAT"));
  EXPECT_STREQ(system_control().systemDataPath(), "CD_SYS");
  EXPECT_EQ(OpenSystemControl(), 0);  // no question the second time

  std::remove("DAXOMSYS.DAT");
  // The n refuses the creation, which makes the open fail with 29; the other keys are for the
  // prompts after it.
  device.PushKeys({'n', 'y', 'y'});
  EXPECT_EQ(OpenSystemControl(), 29);
  EXPECT_TRUE(Shown("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾃﾞｰﾀ設定が正常ではありません！！"_sj));
}

TEST_F(SystemControlTest, LoadForcesPrinterWordAndKeepsRunTimeWords) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  std::string b = dir.Read("DAXOMSYS.DAT");
  b[768 + 12] = 0;
  b[158] = 1;  // kana-kanji control "しない"
  b[130] = 1;  // colour
  dir.Write("DAXOMSYS.DAT", b);
  // Set in memory only: the file holds 0 for this word, so a 1 after the load shows that the load
  // did not take the file's value.
  system_control().SetWord(sysoff::NO_EXIT_MESSAGE, 1);  // -END
  ASSERT_EQ(LoadSystemControl(1), 0);
  EXPECT_EQ(GetLe16(system_control().PrinterSettings() + 12), 1);
  EXPECT_EQ(system_control().noExitMessage(), 1);
  // Loading also hands words on to other modules: 158 to the input method, 130 to the toolkit.
  EXPECT_EQ(fep_state().kanaKanjiControl, 1);
  EXPECT_EQ(toolkit_state().crtMode, 1);

  ASSERT_EQ(SaveSystemControl(), 0);
  b = dir.Read("DAXOMSYS.DAT");
  EXPECT_EQ(FileWord(b, 138), 0);                  // written as 0
  EXPECT_EQ(system_control().noExitMessage(), 1);  // kept for the run
}

TEST_F(SystemControlTest, WrongMarkAndWrongVersionShowBothMessages) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  std::string b = dir.Read("DAXOMSYS.DAT");
  b[96] = b[97] = 0;
  dir.Write("DAXOMSYS.DAT", b);
  device.PushKeys({'y', 'y'});
  EXPECT_EQ(LoadSystemControl(1), 47);
  EXPECT_TRUE(Shown("ファイルヘッダーが不正です！"_sj));
  EXPECT_TRUE(Shown("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾃﾞｰﾀ設定が正常ではありません！！"_sj));
  // The mark is still zero in this image, so the file is now wrong in both respects and one more
  // key is needed. The version counts in hundredths: 9 is shown as 0.09.
  b[102] = 9;
  dir.Write("DAXOMSYS.DAT", b);
  // Without this, the header message of the first load would satisfy the check for the second.
  device.frames.clear();
  device.PushKeys({'y', 'y', 'y'});
  EXPECT_EQ(LoadSystemControl(1), 47);
  EXPECT_TRUE(Shown("ファイルヘッダーが不正です！"_sj));
  EXPECT_TRUE(Shown("DATA VERSION  0.09"));
  EXPECT_TRUE(device.script.empty());

  // A short file is a read error; the record in memory stays as it was.
  system_control().SetText(sysoff::SYSTEM_DATA_PATH, 64, "KEPT");
  ForgetKnownFiles();  // the damaged file is not one to keep
  ASSERT_EQ(SetSystemDefaults(), 0);
  system_control().SetText(sysoff::SYSTEM_DATA_PATH, 64, "KEPT");
  // The path at 320 lies within the 1000 bytes that remain, so a load reading straight into the
  // record would replace KEPT with CD_SYS before failing.
  dir.Write("DAXOMSYS.DAT", dir.Read("DAXOMSYS.DAT").substr(0, 1000));
  device.PushKey('y');
  EXPECT_EQ(LoadSystemControl(0), 26);
  EXPECT_STREQ(system_control().systemDataPath(), "KEPT");
}

TEST_F(SystemControlTest, IdentifierIsScrambledOnlyInTheFile) {
  FillSystemDefaults(&system_control());
  system_control().SetText(sysoff::USER_IDENTIFIER, 16, "RILO-USER");
  ASSERT_EQ(SaveSystemControl(), 0);
  std::string b = dir.Read("DAXOMSYS.DAT");
  EXPECT_EQ(FileWord(b, 932), 1);
  EXPECT_NE(b.substr(900, 8), "RILO-USE");
  EXPECT_EQ(b.substr(908, 1), "R");  // only the first 8 bytes
  EXPECT_STREQ(system_control().userIdentifier(), "RILO-USER");
  EXPECT_EQ(system_control().Word(sysoff::IDENTIFIER_SCRAMBLED), 0);
  // Wiping the identifier in memory means the text checked next can only come from the file,
  // unscrambled because its word 932 is 1.
  std::memset(system_control().bytes + 900, 0, 16);
  ASSERT_EQ(LoadSystemControl(1), 0);
  EXPECT_STREQ(system_control().userIdentifier(), "RILO-USER");

  data_file_state().scramble = false;  // -NOTCIPHER
  ASSERT_EQ(SaveSystemControl(), 0);
  b = dir.Read("DAXOMSYS.DAT");
  EXPECT_EQ(FileWord(b, 932), 0);
  EXPECT_EQ(b.substr(900, 9), "RILO-USER");
}

TEST_F(SystemControlTest, SafeSaveKeepsThePreviousFileOnAFullDisk) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  const std::string before = dir.Read("DAXOMSYS.DAT");
  system_control().SetWord(sysoff::CRT_MODE, 1);
  test::FullDisk disk;
  // The 2048-byte file cannot fit in 100 bytes, so the first save fails. The disk fails only once,
  // which lets the second save below succeed on the same object.
  disk.FailWritesAfter(100);
  device.PushKey('y');
  EXPECT_EQ(SaveSystemControlSafely(0), 31);
  EXPECT_EQ(dir.Read("DAXOMSYS.DAT"), before);
  EXPECT_TRUE(Shown("ディスクがいっぱいです！"_sj));
  ASSERT_EQ(SaveSystemControlSafely(0), 0);
  EXPECT_EQ(dir.Read("DAXOMSYS.BAK"), before);
  EXPECT_EQ(FileWord(dir.Read("DAXOMSYS.DAT"), 130), 1);
}

TEST_F(SystemControlTest, CorrectionBlockIsTheOneApplyCorrectionUses) {
  FillSystemDefaults(&system_control());
  system_control().correction.referenceDiscTime = 3820;
  system_control().correction.machineTime = 3825;
  system_control().correction.correctionRatio = CorrectionRatio(3820, 3825);
  // 240 * 3820 / 3825 is about 239.69, and the fraction is dropped, giving 239.
  EXPECT_EQ(ApplyCorrection(0, 240), 239);
  ASSERT_EQ(SaveSystemControl(), 0);
  // Cleared so that the second result rests on the block read back from the file.
  system_control().correction = CorrectionBlock{};
  ASSERT_EQ(LoadSystemControl(1), 0);
  EXPECT_EQ(system_control().correction.machineTime, 3825);
  EXPECT_EQ(ApplyCorrection(0, 240), 239);
}

// Reserved bytes read from the file travel back unchanged; only word 140 is written as 0.
TEST_F(SystemControlTest, ReservedBytesSurviveALoadAndASave) {
  ASSERT_EQ(SetSystemDefaults(), 0);
  std::string bytes = dir.Read("DAXOMSYS.DAT");
  // Taken from the edges of the gaps: 704 follows the last path slot, 767 precedes the printer
  // settings at 768, and 2047 is the last byte of the file.
  const int reserved[] = {704, 730, 766, 767, 1020, 2047};
  for (int offset : reserved) bytes[offset] = '\x5A';
  bytes[140] = '\x07';
  dir.Write("DAXOMSYS.DAT", bytes);
  ASSERT_EQ(LoadSystemControl(0), 0);
  for (int offset : reserved) EXPECT_EQ(system_control().bytes[offset], 0x5A) << offset;
  ASSERT_EQ(SaveSystemControl(), 0);
  std::string saved = dir.Read("DAXOMSYS.DAT");
  for (int offset : reserved) EXPECT_EQ(saved[offset], '\x5A') << offset;
  EXPECT_EQ(FileWord(saved, 140), 0);
  // The path slots still end inside themselves.
  EXPECT_EQ(system_control().bytes[sysoff::SECOND_TEMP_PATH + 63], 0);
}

}  // namespace
}  // namespace velm
