#include "screens/record_viewer.h"

#include <cstdio>
#include <functional>

#include "core/sjis/sjis_literal.h"
#include "screens/list_view.h"
#include "screens/record_screen.h"
#include "screens/screen_stack.h"
#include "storage/data_file.h"
#include "ui/key_table.h"
#include "ui/list_cursor.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kViewerBar[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};

// The record page over a list; `move` steps the position for a movement key.
void RecordPage(int kind, const char* headerFormat, int* p, const std::function<bool(KeyCode, int*)>& move) {
  PushScreen();
  clear_from_row(1);
  open_record_page();
  // Each movement key steps the position as `move` says for it; the page is shown again
  // after every key.
  auto step = [p, &move] {
    move(running_key(), p);
    return Stay();
  };
  KeyTable keys{"CDﾃﾞｰﾀ表示"_sj, {
      {{FKey(1), key::ESC, key::RETURN}, kViewerBar[0], "表示を終わります。"_sj, [] { return Leave(0); }},
      {{key::UP, key::DOWN, key::LEFT, key::RIGHT}, nullptr, "前/次のﾚｺｰﾄﾞを表示します。"_sj, step},
      {{key::ROLL_UP, key::ROLL_DOWN}, nullptr, "10件先/前(Shift で100件、Alt で1000件)を表示します。"_sj, step},
      {{key::HOME_CLR, key::SHIFT_HOME_CLR}, nullptr, "最初/最後のﾚｺｰﾄﾞを表示します。"_sj, step},
  }};
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  for (;;) {
    CdRecord r;
    if (GetListRecord(kind, *p, &r) != 0) break;
    char header[48];
    std::snprintf(header, sizeof header, headerFormat, *p + 1);
    put_text_at(2, 2, header);
    show_record(r);
    KeyStep outcome;
    if (run_key_entry(keys, read_key(0), &outcome) && outcome.outcome == KeyOutcome::LEAVE) break;
  }
  PopScreen();
}

}  // namespace

void record_viewer(int kind, int count, int p) {
  RecordPage(kind, "[ CDﾃﾞｰﾀ位置 %5d ]"_sj, &p, [count](KeyCode k, int* q) {
    // A page of one record: the ROLL keys step 10 records, with SHIFT 100, with GRPH 1000.
    ListCursor c;
    c.top = *q;
    c.count = count;
    const Paging paging{PageRule::STEP_ENTRY, shift_held() ? 100 : grph_held() ? 1000 : 10};
    if (cursor_move(c, k, false, paging) == CursorMove::NOT_MOVEMENT) return false;
    *q = c.current();
    return true;
  });
}

void record_page_over_list(ListView& v, const char* headerFormat) {
  v.hidden = true;
  int p = v.current;
  RecordPage(v.kind, headerFormat, &p, [&v](KeyCode k, int* q) {
    if (!list_move(v, k)) return false;
    *q = v.current;
    return true;
  });
  v.hidden = false;
}

}  // namespace velm
