#include "screens/settings_menu.h"

#include <functional>

#include "screens/correction_settings.h"
#include "screens/label_settings_screen.h"
#include "screens/mode_settings.h"
#include "screens/path_settings.h"
#include "screens/printer_settings.h"
#include "screens/screen_colours.h"
#include "storage/data_file.h"
#include "ui/key_table.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const SETTINGS_MENU_ENTRIES[6] = {"ｼｽﾃﾑﾓｰﾄﾞ  設定"_sj, "誤差補正  設定"_sj, "ｼｽﾃﾑﾊﾟｽ   設定"_sj,
                                              "ﾌﾟﾘﾝﾀｰ    設定"_sj, "ﾗﾍﾞﾙ印刷  設定"_sj, "終          了"_sj};

namespace {

const char* const kExitOnly[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};
constexpr int kEntryCount = 6;
constexpr uint32_t kHotKeys = 0x3F | 1u << 28;  // digits 1-6 and the quit keys
constexpr uint32_t kExitKeys = 0x7F;            // f･1 to f･7

// The menu's keys: each entry's digit with its description for HELP and, but for the last
// ("終了"), the screen it opens, leaving with that screen's result; then the leave keys.
KeyTable SettingsMenuKeys() {
  static const char* const kHelps[kEntryCount] = {
      "ﾊﾞｯｸｱｯﾌﾟ、画面の色、検索ｺｰﾄﾞ、並べ換え、かな漢字制御を設定します。"_sj,
      "基準ＣＤ時間と使用機械時間から補正率を決めます。"_sj, "ﾃﾞｰﾀﾌｧｲﾙのﾌｫﾙﾀﾞを設定します。"_sj,
      "一覧を印刷するﾌﾟﾘﾝﾀｰを設定します。"_sj, "ﾗﾍﾞﾙ印刷の形を設定します。"_sj, "ｼｽﾃﾑ設定を終わります。"_sj};
  KeyTable keys =
      menu_keys("ｼｽﾃﾑ設定"_sj, SETTINGS_MENU_ENTRIES, kEntryCount, "ﾒｲﾝﾒﾆｭｰに戻ります。"_sj, kHelps);
  const std::function<KeyStep()> screens[kEntryCount - 1] = {
      [] { return Leave(EditModeSettings()); },
      [] { return Leave(EditCorrectionSettings()); },
      [] {
        const int result = EditPathSettings();
        if (result == 0) CheckDataDirectories();
        return Leave(result);
      },
      [] { return Leave(EditPrinterSettings()); },
      [] { return Leave(EditLabelSettings(FROM_SETTINGS_MENU)); },
  };
  // menu_keys lists the entries first, in their order.
  for (int entry = 0; entry < kEntryCount - 1; ++entry) keys.entries[entry].run = screens[entry];
  return keys;
}

}  // namespace

int RunSettingsMenu() {
  // Six entries fill six rows: a window of nine rows would hold seven, one more than the
  // entries, which the list drawing refuses.
  Window w = menu_window(2, 2, 18, 8, attr::MENU_SHADOW);
  MenuList l = menu_list(14, kEntryCount, SETTINGS_MENU_ENTRIES);
  const KeyTable keys = SettingsMenuKeys();
  w.help = &keys;
  for (;;) {
    w.markedEntry = -1;
    text_wind_open(w);
    text_wind_data_print(w, l);
    command_bar_draw(kExitOnly, attr::COMMAND_BAR);
    text_wind_hot_keys(kHotKeys);
    text_wind_exit_keys(kExitKeys);
    KeyCode k = text_wind_select(w, l);
    if (k == key::ESC || k == key::F1) break;
    if (k != key::RETURN) continue;
    const KeyEntry& chosen = keys.entries[l.current];
    if (!chosen.run) break;  // "終了"
    text_wind_close(w);
    row23_clear();
    const int result = chosen.run().value;
    if (result != 0) {
      text_wind_close(w);
      return result;
    }
  }
  text_wind_close(w);
  return 0;
}

}  // namespace velm
