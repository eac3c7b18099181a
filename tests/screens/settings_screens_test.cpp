#include "screens/correction_settings.h"
#include "screens/mode_settings.h"
#include "screens/path_settings.h"
#include "screens/printer_settings.h"
#include "screens/settings_menu.h"

#include <filesystem>

#include "screens/optimisation_settings.h"
#include "screens/label_settings_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "tests/database/database_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class SettingsScreensTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_EQ(SetSystemDefaults(), 0);
  }
  int16_t FileWord(int offset) {
    std::string b = dir.Read("DAXOMSYS.DAT");
    return GetLe16(reinterpret_cast<const uint8_t*>(b.data()) + offset);
  }
  test::TempWorkDir dir;
};

TEST_F(SettingsScreensTest, ModeScreenChangesAndSaves) {
  device.PushKeys({key::LEFT, key::RIGHT, key::RIGHT});  // left on 0 and right on 1 change nothing more
  device.PushKey(key::DOWN, shift::SHIFT);               // to the last row
  device.PushKeys({key::RIGHT, key::ESC, key::ESC});     // ESC in the box: stay
  device.PushKeys({'q', 's'});
  EXPECT_EQ(EditModeSettings(), 0);
  EXPECT_TRUE(Shown("[ システムコントロールモードの設定 ]"_sj));
  EXPECT_EQ(FileWord(sysoff::BACKUP_FILES), 1);
  EXPECT_EQ(FileWord(sysoff::KANA_KANJI_CONTROL), 1);
  EXPECT_EQ(FileWord(sysoff::CRT_MODE), 0);
  EXPECT_FALSE(dir.Exists("DAXOMSYS.BAK"));  // "非作成" holds for this very save
  EXPECT_EQ(Text(2), std::string(80, ' '));  // cleared below the title bar

  device.PushKeys({key::DOWN, key::RIGHT, key::ESC, 'q'});  // discard: nothing stored
  EXPECT_EQ(EditModeSettings(), 0);
  EXPECT_EQ(system_control().crtMode(), 0);
}

TEST_F(SettingsScreensTest, CorrectionTimesGiveTheRatio) {
  device.PushKey(key::RETURN);
  device.PushText("6340");
  device.PushKeys({key::RETURN, key::RETURN});
  device.PushText("6345");
  device.PushKey(key::RETURN);
  device.PushKeys({key::ESC, 's'});
  EXPECT_EQ(EditCorrectionSettings(), 0);
  EXPECT_TRUE(Shown("[      0.99869 ]"));
  EXPECT_TRUE(Shown("[    63:45 ]"));
  EXPECT_EQ(system_control().correction.referenceDiscTime, 3820);
  EXPECT_EQ(system_control().correction.machineTime, 3825);
  std::string b = dir.Read("DAXOMSYS.DAT");
  EXPECT_EQ(GetLe32(reinterpret_cast<const uint8_t*>(b.data()) + sysoff::MACHINE_TIME), 3825);

  device.PushKey(key::UP);  // row 0 up wraps to row 2
  device.PushKeys({key::RETURN, key::RETURN, key::TAB, key::RETURN, key::ESC, 'q'});
  EXPECT_EQ(EditCorrectionSettings(), 0);  // discarded: the stored times stay
  EXPECT_EQ(system_control().correction.machineTime, 3825);
}

TEST_F(SettingsScreensTest, PathScreenEditsTheFirstFourPaths) {
  device.PushKey(key::RETURN);
  device.PushText("x");
  device.PushKey(key::RETURN);
  device.PushKeys({key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::RETURN});  // the fifth: no field
  device.PushKeys({key::F1, 's'});
  EXPECT_EQ(EditPathSettings(), 0);
  EXPECT_STREQ(system_control().systemDataPath(), "xCD_SYS");
  EXPECT_STREQ(system_control().Text(sysoff::TEXT_TEMP_PATH), "T_TMP");
  std::string b = dir.Read("DAXOMSYS.DAT");
  EXPECT_STREQ(b.data() + sysoff::SYSTEM_DATA_PATH, "xCD_SYS");
  EXPECT_TRUE(Shown("①ｼｽﾃﾑﾃﾞｰﾀﾊﾟｽ             [xCD_SYS"_sj));
}

// HELP on each settings form shows that form's keys, ESC closes the panel, and the form
// goes on: f･1 then Q leaves it without saving. The optimisation and label forms are
// reached from the distribution screen and the settings menu.
TEST_F(SettingsScreensTest, HelpOnEverySettingsForm) {
  const struct {
    const char* title;
    int (*edit)();
  } forms[] = {
      {"ｼｽﾃﾑｺﾝﾄﾛｰﾙﾓｰﾄﾞの設定"_sj, EditModeSettings},
      {"ｼｽﾃﾑｺﾝﾄﾛｰﾙﾊﾟｽの変更"_sj, EditPathSettings},
      {"誤差補正時間設定"_sj, EditCorrectionSettings},
      {"プリンター設定"_sj, EditPrinterSettings},
      {"最適化コントロール設定"_sj, EditOptimisationSettings},
      {"ﾗﾍﾞﾙ印刷設定"_sj, [] { return EditLabelSettings(FROM_SETTINGS_MENU); }},
  };
  for (const auto& f : forms) {
    device.PushKeys({key::HELP, key::ESC, key::F1, 'q'});
    EXPECT_EQ(f.edit(), 0) << f.title;
    EXPECT_TRUE(Shown(std::string(" ﾍﾙﾌﾟ: "_sj) + f.title)) << f.title;
    EXPECT_TRUE(Shown("F1 Esc Q")) << f.title;  // the leave keys, named as the keyboard names them
  }
}

TEST_F(SettingsScreensTest, PrinterScreenLimitsThePageToThePaper) {
  device.PushKeys({key::RIGHT, key::RIGHT, key::RIGHT, key::RIGHT, key::DOWN, key::RETURN});
  device.PushText("60");
  device.PushKey(key::RETURN);
  device.PushKey(key::UP, shift::SHIFT);
  device.PushKeys({key::UP, key::RETURN});  // wraps to copies
  device.PushText("3");
  device.PushKeys({key::RETURN, key::ESC, 's'});
  EXPECT_EQ(EditPrinterSettings(), 0);
  PrinterSettings p = LoadPrinterSettings();
  EXPECT_EQ(p.model, ESC_P);  // no wrap past the last choice
  EXPECT_EQ(p.paperLines, 60);
  EXPECT_EQ(p.linesPerPage, 60);
  EXPECT_EQ(p.copies, 3);
  EXPECT_TRUE(Shown("[ プリンター設定 ]"_sj));
  EXPECT_EQ(FileWord(sysoff::PRINTER_SETTINGS + 4), 60);
}

TEST_F(SettingsScreensTest, SettingsMenu) {
  device.PushKeys({'1', 'q', 'q', KeyCode(FKey(2)), '6'});
  EXPECT_EQ(RunSettingsMenu(), 0);
  EXPECT_TRUE(Shown("ｼｽﾃﾑﾓｰﾄﾞ  設定"_sj));
  EXPECT_TRUE(Shown("[ システムコントロールモードの設定 ]"_sj));
}

}  // namespace
}  // namespace velm
