#include "screens/main_menu.h"

#include <functional>

#include "screens/settings_menu.h"
#include "screens/add_file_menu.h"
#include "screens/database_screen.h"
#include "screens/distribution_screen.h"
#include "screens/screen_colours.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const MAIN_MENU_ENTRIES[5] = {"最適化処理"_sj, "ﾃﾞｰﾀ  登録"_sj, "追加  ﾌｧｲﾙ"_sj, "ｼｽﾃﾑ  設定"_sj, "終      了"_sj};

namespace {

const char* const kCommandLabels[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};

constexpr uint32_t kHotKeys = 0x1F | 1u << 28;  // digits 1-5 and the quit keys
constexpr uint32_t kExitKeys = 0x1F;            // f･1 to f･5
constexpr int kEntryCount = 5;
// What an entry's work area ends with when the program must end.
constexpr int kEndProgram = 1;

Window MenuWindow() { return menu_window(2, 2, 14, 7, attr::MENU_SHADOW); }

void OpenMenu(Window& w, MenuList& l) {
  w.markedEntry = -1;
  text_wind_open(w);
  text_wind_data_print(w, l);
  command_bar_draw(kCommandLabels, attr::COMMAND_BAR);
}

void WarnWhenCorrectionIsMissing() {
  const CorrectionBlock& c = system_control().correction;
  if (c.referenceDiscTime <= 0 || c.machineTime <= 0)
    error_box("機械誤差補正時間が設定されていません！"_sj, "ｼｽﾃﾑ設定にて補正時間を設定してください。"_sj);
}

const char* const kMainHelp[kEntryCount] = {
    "曲を集めて、テープのＡ面とＢ面に振り分けます。"_sj, "CDﾃﾞｰﾀﾍﾞｰｽを登録し、直します。"_sj,
    "ﾃｷｽﾄ(CSV)、音楽ﾌｧｲﾙ、CD から追加ﾃﾞｰﾀを作ります。"_sj,
    "モード、補正時間、パス、プリンター、ラベルを設定します。"_sj, "velm を終了します。"_sj};

// The menu's keys: each entry's digit with its description for HELP and, but for the last
// ("終了"), the work area it opens; the settings menu's nonzero status (a settings file
// that could not be read back) ends the program. Then the leave keys.
KeyTable MainMenuKeys() {
  KeyTable keys = menu_keys("ﾒｲﾝﾒﾆｭｰ"_sj, MAIN_MENU_ENTRIES, kEntryCount, "velm を終了します。"_sj, kMainHelp);
  const std::function<KeyStep()> areas[kEntryCount - 1] = {
      Then([] { ShowDistributionScreen(); }),
      Then([] { data_registration_screen(); }),
      Then([] { add_file_menu(); }),
      [] { return RunSettingsMenu() != 0 ? Leave(kEndProgram) : Stay(); },
  };
  // menu_keys lists the entries first, in their order.
  for (int entry = 0; entry < kEntryCount - 1; ++entry) keys.entries[entry].run = areas[entry];
  return keys;
}

}  // namespace

int AskExit() {
  if (system_control().quietScreen()) return 1;
  DialogStyle& s = dialog_style();
  s.row = 11;
  int answer = ask_confirm_short(s, "システムを終了します。(-_-)/~~"_sj);
  dialog_style_reset();
  return answer == 1 ? 1 : 0;
}

void RunMainMenu() {
  WarnWhenCorrectionIsMissing();
  const KeyTable keys = MainMenuKeys();
  Window w = MenuWindow();
  w.help = &keys;
  MenuList l = menu_list(10, kEntryCount, MAIN_MENU_ENTRIES);
  OpenMenu(w, l);
  for (;;) {
    text_wind_hot_keys(kHotKeys);
    text_wind_exit_keys(kExitKeys);
    KeyCode k = text_wind_select(w, l);
    if (k == key::RETURN) {
      const KeyEntry& chosen = keys.entries[l.current];
      if (!chosen.run) break;  // "終了"
      text_wind_close(w);
      row23_clear();
      const KeyStep step = chosen.run();
      OpenMenu(w, l);
      if (step.outcome == KeyOutcome::LEAVE) break;
    } else if (k == key::ESC || k == key::F1) {
      if (AskExit()) break;
      w.markedEntry = -1;
      text_wind_data_print(w, l);
    }
    // f･2 to f･5 end the selection without an action.
  }
  text_wind_close(w);
}

}  // namespace velm
