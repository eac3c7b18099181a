#include "screens/sort_menu.h"

#include "core/sjis/sjis_literal.h"
#include "database/search.h"
#include "ui/dialog.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kSortEntries[6] = {"1:ﾊﾞｰｺｰﾄﾞ"_sj, "2:ｱｰﾁｽﾄｺｰﾄﾞ"_sj, "3:登録日"_sj, "4:発売日"_sj, "5:ﾚﾝﾀﾙ開始日"_sj, "6:登録位置"_sj};
// The key chosen last, offered first the next time (for the whole run).
int g_sortChoice = 0;

}  // namespace

int sort_menu(int column, int row, int kind, int count, bool reverse, int* choice) {
  int chosen = numbered_menu(column & ~1, row, 16, kSortEntries, 6, "", g_sortChoice, false);
  if (chosen < 0) return key::ESC;
  g_sortChoice = chosen;
  *choice = chosen;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  sort_list(kind, count, chosen, reverse);
  wait_box(0, 0, 0, 0, 0);
  return key::RETURN;
}

}  // namespace velm
