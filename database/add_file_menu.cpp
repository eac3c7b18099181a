/*
 * Runs the menu of the addition list: its list screen, the import of a text file, or leaving. The
 * loop closes the menu before a job and opens it again afterwards, and the caller gets the status
 * of the last job run, 0 when there was none. The import reads the text and then saves the list at
 * once.
 */
#include "database/add_file_menu.h"

#include <memory>
#include <string>

#include "database/file_names.h"
#include "database/list_screens.h"
#include "database/text_io.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/window.h"

namespace velm {
namespace {

const char* const kEntries[3] = {"ｼｽﾃﾑﾃﾞｰﾀ作成", "ﾃｷｽﾄ読み込み", "終        了"};
const char* const kBar[10] = {" 終了", "", "", "", "", "", "", "", "", ""};

}  // namespace

int text_import() {
  std::string& remembered = remembered_file_name(text_file_names().import, "CD_00001.TXT");
  std::string name = remembered;
  // Any end but 13, or an empty name, gives 0 and leaves the remembered name as it was.
  if (file_name_window(2, 2, 0, 64, name) != 13 || name.empty()) return 0;
  remembered = name;
  int loaded = 0;
  if (!data_file_state().loaded[DATA]) LoadDefaultList(DATA, &loaded);
  int r = LoadDefaultList(ADD_, &loaded);
  if (r != 0) return r;
  wait_box(0, 0, 1, 0xA0, 4);
  std::unique_ptr<SavedArea> row22 = save_area(0, 22, SCREEN_COLUMNS, 1);
  read_csv(name.c_str());
  // save_area can give nothing, so the row is put back only when it was kept.
  if (row22) restore_area(*row22);
  r = SaveListWithBackup(ADD_, system_control().backupFiles());
  wait_box(0, 0, 0, 0, 0);
  return r;
}

int add_file_menu() {
  Window w = menu_window(2, 2, 16, 5);
  MenuList l = menu_list(12, 3, kEntries);
  int status = 0;
  for (;;) {
    text_wind_open(w);
    text_wind_data_print(w, l);
    command_bar_draw(kBar, 0xA4);
    text_wind_hot_keys(0x7);
    text_wind_exit_keys(0x1);
    KeyCode k = text_wind_select(w, l);
    w.markedEntry = -1;
    if (k != key::RETURN || l.current == 2) break;
    text_wind_close(w);
    if (l.current == 0) {
      clear_from_row(1);
      int entry = 0, result = 0;
      status = addition_list(0, 3, 0, &entry, &result);
      clear_from_row(1);
    } else {
      status = text_import();
    }
  }
  text_wind_close(w);
  row23_clear();
  return status;
}

}  // namespace velm
