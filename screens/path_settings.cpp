#include "screens/path_settings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "screens/settings_screen_parts.h"
#include "storage/folder_guard.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char PATH_CHARACTERS[] = "$&#%'-@_^(){}~!.\\:";

namespace {

// The screen's lines: each path's label and its place in the settings record. The first
// kEditablePaths are set here; the temporary folder is shown only.
struct PathLine {
  const char* label;
  int offset;
};
constexpr int kPathCount = 5, kEditablePaths = 4;
const PathLine kPaths[kPathCount] = {
    {"①ｼｽﾃﾑﾃﾞｰﾀﾊﾟｽ"_sj, sysoff::SYSTEM_DATA_PATH}, {"②ｼｽﾃﾑ追加ﾃﾞｰﾀﾊﾟｽ"_sj, sysoff::SYSTEM_ADD_DATA_PATH},
    {"③ﾃｷｽﾄ追加ﾃﾞｰﾀﾊﾟｽ"_sj, sysoff::TEXT_ADD_DATA_PATH}, {"④ﾗｲﾌﾞﾗﾘﾊﾟｽ"_sj, sysoff::LIBRARY_PATH},
    {"⑤ﾃｷｽﾄﾃﾝﾎﾟﾗﾘ"_sj, sysoff::TEXT_TEMP_PATH},
};

}  // namespace

int EditPathSettings() {
  SystemControl& sc = system_control();
  std::string paths[kPathCount];
  for (int i = 0; i < kPathCount; ++i) paths[i] = sc.Text(kPaths[i].offset);
  std::string lines[kPathCount];
  const char* entries[kPathCount];
  auto rebuild = [&] {
    for (int i = 0; i < kPathCount; ++i) {
      char cut[48];
      copy_columns(cut, paths[i].c_str(), 40);
      char line[128];
      std::snprintf(line, sizeof line, "%-*s[%-*s]", 26, kPaths[i].label, 40, cut);
      lines[i] = line;
      entries[i] = lines[i].c_str();
    }
  };
  rebuild();
  DrawSettingsTitle("[ システムコントロールパスの変更 ]"_sj);
  Window w = menu_window(4, 4, 72, 7);
  w.title = "【システムコントロールパス】"_sj;
  MenuList l = menu_list(68, kPathCount, entries);
  // Five lines of a menu window: its bar marks the current path; RETURN edits the
  // first four (the temporary folder is shown, not set here).
  Form form;
  for (int i = 0; i < kPathCount; ++i) {
    FormField f;
    f.kind = FieldKind::TEXT;
    f.enter = [&, i] {
      if (i < kEditablePaths) {
        std::string text = paths[i];
        const FieldHelp help(kPaths[i].label, {{{key::RETURN, key::ESC}, nullptr,
                                          "入力を終わります(打った文字は Enter でも Esc でも残ります)。"_sj, nullptr}});
        line_edit_restricted(w.column + 29, w.row + 1 + w.cursorRow, 40, text,
                             charclass::DIGITS | charclass::UPPER | charclass::LOWER, PATH_CHARACTERS, "\x1b",
                             INSERT_MODE);
        std::vector<char> normal(text.begin(), text.end());
        normal.push_back('\0');
        remove_all_blanks(normal.data());
        paths[i] = normal.data();
      }
      rebuild();
      text_wind_data_print(w, l);
      return false;
    };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  auto apply = [&] {
    for (int i = 0; i < kEditablePaths; ++i) sc.SetText(kPaths[i].offset, sysoff::PATH_BYTES, paths[i].c_str());
  };
  // RETURN edits a path; the editor keeps what was typed however the edit ends.
  KeyEntry edit{{key::RETURN}, nullptr, "ｶｰｿﾙ位置のﾊﾟｽを入力します(①～④、⑤は表示だけ)。"_sj, nullptr};
  form.keys = form_keys("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾊﾟｽの変更"_sj, false, false, [&] {
    return LeaveStepOf(AskSettingsLeave(12, &saveFailed, [&] {
      apply();
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  }, {edit});
  PendingSettingsEdits pending(apply);
  form.select = [&](int* current) {
    text_wind_exit_keys0(1);
    text_wind_hot_keys0(0);
    const KeyCode k = text_wind_select0(w, l);
    *current = l.current;
    return k;
  };
  w.help = &form.keys;
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  text_wind_open(w);
  text_wind_data_print(w, l);
  const int result = run_form(form);
  // Data folders the new paths name are this run's from now on, or it saves nothing.
  GuardDataFoldersAfterChange();
  clear_from_row(1);
  return result;
}

}  // namespace velm
