#pragma once
// Slot operations shared by the record-list screens: opening and closing a gap, and the
// three lists that keep their newest entry on top.

#include <vector>

#include "core/cd_record.h"

namespace velm {

// Shift the slots after p down by one and clear p (the last slot's record falls out).
int insert_slot(int list, int p);
// Shift the slots after p up by one and clear the last slot.
int remove_slot(int list, int p);
// The record goes to the top of the list, stamped: deletedAt for the deletion list,
// registeredAt for the other two. 0, or the record store's error.
int add_to_deletion_list(const CdRecord& record);
// The record to the top of the new-registration list, stamped registeredAt.
int add_to_new_registration_list(const CdRecord& record);
// The record to the top of the addition list, stamped registeredAt.
int add_to_addition_list(const CdRecord& record);

// The last slot of a list that is in use, or -1 for an empty list.
int last_used_slot(int kind);
// Records put at the top of a list in one pass, the first on top, the entries there moved
// down below them; 0, or -1 after the record store's error was shown.
int insert_at_top(int kind, const std::vector<CdRecord>& records);

}  // namespace velm
