// A small program made of the toolkit libraries, for driving windows, menus and question
// boxes through a real terminal in the end-to-end tests.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ui/console.h"
#include "ui/console/terminal_device.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/window.h"

namespace {
const char* const kEntries[] = {"最適化処理", "ﾃﾞｰﾀ  登録", "追加  ﾌｧｲﾙ", "ｼｽﾃﾑ  設定", "終      了"};
const char* const kLabels[10] = {" 終了", "", "", "", "", "", "", "", "", ""};
}  // namespace

// A text field; the bytes it gave back are shown in hexadecimal on row 22.
int FieldDemo() {
  using namespace velm;
  put_text_at(2, 4, "ﾀｲﾄﾙ名を入力して下さい。");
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
  title_bar_draw(1);
  screen_title_draw(0, 1);
  command_bar_draw(kLabels, 0xA4);

  Window w = menu_window(2, 2, 14, 7, 0x25);
  MenuList l;
  l.entryWidth = 10;
  l.count = 5;
  l.entries = kEntries;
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
    std::snprintf(status, sizeof status, "選択=%d 結果=%d", l.current, answer);
    status_line_show(2, 22, 0x84, status);
  }
  console_end_program_screen();
  return 0;
}
