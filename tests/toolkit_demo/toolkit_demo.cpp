// A small program made of the toolkit libraries, for driving windows, menus and question
// boxes through a real terminal in the end-to-end tests.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "screens/file_names.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/console/terminal_device.h"
#include "ui/dialog.h"
#include "ui/screen_user_port.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {
const char* const kEntries[] = {"最適化処理"_sj, "ﾃﾞｰﾀ  登録"_sj, "追加  ﾌｧｲﾙ"_sj, "ｼｽﾃﾑ  設定"_sj, "終      了"_sj};
const char* const kLabels[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};
}  // namespace

// A text field; the bytes it gave back are shown in hexadecimal on row 22.
int FieldDemo() {
  using namespace velm;
  put_text_at(2, 4, "ﾀｲﾄﾙ名を入力して下さい。"_sj);
  for (;;) {
    std::string text;
    int result = text_field(10, 5, 20, text, INSERT_MODE);
    if (result == 27) return 0;
    std::string hex = "BYTES=";
    for (unsigned char c : text) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X", c);
      hex += b;
    }
    status_line_show(0, 22, 0x84, hex.c_str());
  }
}

// Loading and saving the database list under a chosen name in the current directory, which
// holds CD_SYS; row 8 shows the number, result and key of each round and the number of records in
// the list, which is then emptied so that a following read shows what came back from the file.
int FilesDemo() {
  using namespace velm;
  std::string message;
  if (PrepareRecordStore(1, &message) != 0 || AllocateRecordStore() != 0) return 1;
  ScreenUserPort port;
  SetUserPort(&port);
  FillSystemDefaults(&system_control());
  data_file_state().databaseCount = 1;
  data_file_state().loaded[DATA] = 1;
  for (int kind = 0; kind <= 6; ++kind) ClearListFrom(kind, 0);
  CdRecord r;
  ClearRecord(&r);
  std::snprintf(r.barcode, sizeof r.barcode, "%s", "4988001234567");
  std::snprintf(r.title, sizeof r.title, "%s", "曲名"_sj);
  r.inUse = 1;
  PutListRecord(DATA, 0, r);
  for (int round = 1;; ++round) {
    int key = 0;
    int result = LoadOrSaveByName(DATA, true, 0, &key);
    if (result != 0 && key == 27) break;
    int used = 0;
    for (int slot = 0; slot < ListCapacity(DATA); ++slot) {
      CdRecord got;
      if (GetListRecord(DATA, slot, &got) == 0 && got.inUse) ++used;
    }
    char status[64];
    std::snprintf(status, sizeof status, "%d回 結果=%d キー=%d 件数=%d"_sj, round, result, key, used);
    status_line_show(2, 8, 0x84, status);
    if (result == 0) ClearListFrom(DATA, 0);
  }
  SetUserPort(nullptr);
  ReleaseRecordStore(9);
  return 0;
}

int main(int argc, char** argv) {
  using namespace velm;
  terminal::TerminalDevice terminal(STDIN_FILENO, stdout);
  console_attach(&terminal);
  console_start_program_screen();
  if (argc > 1 && std::string(argv[1]) == "field") {
    FieldDemo();
    console_end_program_screen();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "files") {
    int status = FilesDemo();
    console_end_program_screen();
    return status;
  }
  title_bar_draw(1);
  screen_title_draw(0, 1);
  command_bar_draw(kLabels, 0xA4);

  Window w = menu_window(2, 2, 14, 7, 0x25);
  MenuList l = menu_list(10, 5, kEntries);
  text_wind_open(w);
  text_wind_data_print(w, l);
  for (;;) {
    text_wind_exit_keys(0x1F);
    text_wind_hot_keys(0x1000001F);
    KeyCode k = text_wind_select(w, l);
    if (k == key::ESC || k == key::F1) break;
    DialogStyle& s = dialog_style();
    s.row = 12;
    int answer = ask_confirm(s, kEntries[l.current], nullptr);
    char status[64];
    std::snprintf(status, sizeof status, "選択=%d 結果=%d"_sj, l.current, answer);
    status_line_show(2, 22, 0x84, status);
  }
  console_end_program_screen();
  return 0;
}
