/*
 * Opens the date-stamped list of NEW_ by handing run_stamp_list a fixed form and passing the
 * caller's arguments straight through.
 */
#include "core/sjis/sjis_literal.h"
#include "screens/stamp_lists.h"
#include "storage/data_file.h"
using velm::operator""_sj;

namespace velm {

int new_registration_list(int column, int row, ListMode mode, int* entry, ListResult* result) {
  static const StampListForm kNewRegistration{NEW_, ROWS_NEW_REGISTRATION, "登録日時ﾃﾞｰﾀ"_sj, 2};
  return run_stamp_list(kNewRegistration, column, row, mode, entry, result);
}

}  // namespace velm
