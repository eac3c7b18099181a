/*
 * Drives the label settings screens with queued keys, then checks the decoded settings, the system
 * file on disk and the printed output. Settings live encoded in the system control block: a test
 * that needs other values decodes them, changes them, encodes them back and saves, since
 * discarding in the screen returns to what was saved. Leaving takes two steps, ESC or F1 and then
 * s to save or q to discard.
 */
#include "screens/label_settings_screen.h"

#include "screens/label_image_screen.h"
#include "screens/label_print_dialog.h"
#include "storage/system_control.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class LabelSettingsTest : public test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // Gives each test the same starting settings; the key sequences count on them, as RIGHT and
    // LEFT move from the current choice.
    ASSERT_EQ(SetSystemDefaults(), 0);
  }
  test::TempWorkDir dir;
};

TEST_F(LabelSettingsTest, EditAndSave) {
  // Screen 1: model to ESC/Page (RIGHT twice stops at the last choice), the title, save.
  device.PushKeys({key::RIGHT, key::RIGHT, key::LEFT, key::RIGHT});
  device.PushKey(key::UP, shift::SHIFT);
  device.PushKey(key::DOWN, shift::SHIFT);  // the last field: askTitle
  // RIGHT sets askTitle to 1, then six steps up from the last field reach the title, where Return
  // starts the typing.
  device.PushKeys({key::RIGHT, key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::RETURN});  // the label title
  device.PushText("ABC");
  device.PushKeys({key::RETURN, KeyCode(FKey(7))});  // screen 2
  device.PushKeys({key::UP, key::RETURN});              // B printTime? the last field is a choice: nothing
  device.PushKeys({key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::RETURN});  // B trackTitleChars
  // The third digit is refused, so the value stored is 12.
  device.PushText("123");  // two digits at most
  device.PushKeys({key::RETURN, key::ESC, 's'});
  EXPECT_EQ(EditLabelSettings(FROM_SETTINGS_MENU), 0);
  LabelSettings s = CurrentLabelSettings();
  EXPECT_EQ(s.model, 1);
  EXPECT_EQ(s.askTitle, 1);
  EXPECT_STREQ(std::string(s.labelTitle).substr(0, 3).c_str(), "ABC");
  EXPECT_EQ(s.verticalLayout.b.trackTitleChars, 12);
  EXPECT_TRUE(Shown("[ ラベル印刷コントロール設定２(縦) ]"_sj));
  EXPECT_TRUE(Shown("[ ｼﾝｸﾞﾙﾃﾞｰﾀ1 ]"_sj));
  std::string file = dir.Read("DAXOMSYS.DAT");
  // Read from the file itself, little-endian, to show that the save reached the disk and not just
  // the block in memory.
  EXPECT_EQ(GetLe16(reinterpret_cast<const uint8_t*>(file.data()) + sysoff::LABEL_SETTINGS), 1);
}

TEST_F(LabelSettingsTest, DefaultsKeepTitleAndModel) {
  LabelSettings s = CurrentLabelSettings();
  s.model = 1;
  s.printSize = 2;
  std::strcpy(s.labelTitle, "KEEP");
  EncodeLabelSettings(s, system_control().LabelSettings());
  ASSERT_EQ(SaveSystemControl(), 0);
  // F10 and y restore the defaults; F1 then leaves the screen and s saves. The print size falls
  // from 2 back to 0, while model and title stay.
  device.PushKeys({KeyCode(FKey(10)), 'y', key::F1, 's'});
  EXPECT_EQ(EditLabelSettings(FROM_SETTINGS_MENU), 0);
  s = CurrentLabelSettings();
  EXPECT_EQ(s.model, 1);
  EXPECT_EQ(s.printSize, 0);
  EXPECT_STREQ(s.labelTitle, "KEEP");
}

TEST_F(LabelSettingsTest, PresetReadThenDiscardBringsTheOldSettingsBack) {
  LabelSettings preset = CurrentLabelSettings();
  preset.printSize = 1;
  // Presets lie 192 bytes apart, so the third starts 2 x 192 = 384 bytes in. The key '3' pressed
  // below counts from one.
  EncodeLabelSettings(preset, system_control().bytes + sysoff::LABEL_PRESETS + 2 * 192);
  ASSERT_EQ(SaveSystemControl(), 0);
  // F9, read, the third preset; the screen ends and comes back; then discard.
  device.PushKeys({KeyCode(FKey(9)), key::RETURN, '3', key::ESC, 'q'});
  EXPECT_EQ(EditLabelSettings(FROM_SETTINGS_MENU), 0);
  // Shows that the preset was in force for a while. Without this check the two below would pass
  // even if it had never been read.
  EXPECT_TRUE(Shown("[ ｱﾙﾊﾞﾑﾃﾞｰﾀ1 ]"_sj));
  EXPECT_EQ(CurrentLabelSettings().printSize, 0);
  EXPECT_EQ(system_control().Word(sysoff::LABEL_PRESET_NUMBER), 0);
}

TEST_F(LabelSettingsTest, PrintKeysOnlyFromThePrintQuestion) {
  DistributionResult r;
  r.count = 1;
  ClearRecord(&r.records[0]);
  std::strcpy(r.records[0].title, "T1");
  r.countA = 1;
  // Sides hold track numbers counted from one, so 1 means records[0].
  r.sideA[0] = 1;
  device.PushKeys({KeyCode(FKey(3)), key::ESC, 'q'});
  // A result is passed here too, so it is where the screen was opened from that keeps F3 from
  // printing.
  EXPECT_EQ(EditLabelSettings(FROM_SETTINGS_MENU, &r), 0);
  EXPECT_TRUE(Labelled().empty());
  device.PushKeys({KeyCode(FKey(3)), 'y', key::ESC, 'q'});
  EXPECT_EQ(EditLabelSettings(FROM_PRINT_QUESTION, &r), 0);
  EXPECT_NE(Labelled().find("T1"), std::string::npos);
  EXPECT_TRUE(Shown("ﾗﾍﾞﾙ印刷します。"_sj));
  // The date is one number, year, month, day, as in 19970224; anything above 19700101 shows that a
  // real date was set.
  EXPECT_GT(label_date(), 19700101);
}

TEST_F(LabelSettingsTest, LabelImageShowsTheTitleLine) {
  LabelSettings s = CurrentLabelSettings();
  s.printTitle = 1;
  std::strcpy(s.labelTitle, "ドライブ用"_sj);
  DistributionResult r;
  r.count = 1;
  ClearRecord(&r.records[0]);
  std::strcpy(r.records[0].title, "T1");
  r.countA = 1;
  r.sideA[0] = 1;
  device.PushKey(FKey(10));
  ShowLabelImage(s, r, 19970224, VERTICAL_FORM);
  EXPECT_NE(test::GridText(LastWait(), 1).find("< ラベル印刷イメージ表示(改行数無視) >"_sj), std::string::npos);
  // The title takes 10 bytes, two for each of its five characters; with 50 spaces and the 8 of the
  // date that makes the 68 columns read.
  EXPECT_EQ(test::GridText(LastWait(), 2, 0, 68), "ドライブ用"_sj + std::string(50, ' ') + "97/02/24");
  EXPECT_NE(test::GridText(LastWait(), 3).find("Ａ面"_sj), std::string::npos);
  EXPECT_EQ(Text(1).find("ラベル"_sj), std::string::npos);  // the screen is back
}

}  // namespace
}  // namespace velm
