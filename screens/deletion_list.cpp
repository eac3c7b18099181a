/*
 * Shows the deletion list by passing its kind, row layout and title to the shared stamp-list
 * runner.
 */
#include "core/sjis/sjis_literal.h"
#include "screens/stamp_lists.h"
#include "storage/data_file.h"
using velm::operator""_sj;

namespace velm {

int deletion_list(int column, int row, ListMode mode, int* entry, ListResult* result) {
  static const StampListForm kDeletion{DEL_, ROWS_DELETION, "削除ﾃﾞｰﾀ"_sj, 1};
  return run_stamp_list(kDeletion, column, row, mode, entry, result);
}

}  // namespace velm
