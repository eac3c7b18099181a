/*
 * Shifts whole records between slots of a fixed-capacity list to open a gap, close one or stack
 * entries on top. Each shift starts at the end it moves towards, so no record is overwritten
 * before it is copied. Single adds are stamped and go through insert_slot; insert_at_top moves the
 * list once per batch and stamps nothing.
 */
#include "database/record_lists.h"

#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"

namespace velm {
namespace {

int PutOnTop(int list, CdRecord record, bool deletion) {
  if (insert_slot(list, 0) != 0) return -1;
  if (deletion) {
    record.deletedAt = StampNow();
  } else {
    record.registeredAt = StampNow();
  }
  return PutListRecord(list, 0, record);
}

}  // namespace

int insert_slot(int list, int p) {
  const int count = ListCapacity(list);
  if (p < 0 || p >= count) return -1;
  // With 5 slots and p = 1 the copies run 3 to 4, 2 to 3, 1 to 2.
  for (int q = count - 2; q >= p; --q) {
    if (CopyStoreSlot(list, q, q + 1) != 0) {
      ShowStoreError(list);
      return -1;
    }
  }
  return ClearListSlot(list, p);
}

int remove_slot(int list, int p) {
  const int count = ListCapacity(list);
  if (p < 0 || p >= count) return -1;
  for (int q = p; q <= count - 2; ++q) {
    if (CopyStoreSlot(list, q + 1, q) != 0) {
      ShowStoreError(list);
      return -1;
    }
  }
  return ClearListSlot(list, count - 1);
}

int add_to_deletion_list(const CdRecord& record) { return PutOnTop(DEL_, record, true); }
int add_to_new_registration_list(const CdRecord& record) { return PutOnTop(NEW_, record, false); }
int add_to_addition_list(const CdRecord& record) { return PutOnTop(ADD_, record, false); }

int last_used_slot(int kind) {
  for (int i = ListCapacity(kind) - 1; i >= 0; --i) {
    CdRecord r;
    // An unreadable slot counts the list as used to its end.
    if (GetListRecord(kind, i, &r) != 0) return ListCapacity(kind) - 1;
    if (r.inUse) return i;
  }
  return -1;
}

int insert_at_top(int kind, const std::vector<CdRecord>& records) {
  const int n = static_cast<int>(records.size());
  if (n == 0) return 0;
  // With capacity 10 and n = 2, slot 7 goes to 9 first; the old 8 and 9 drop out.
  for (int q = ListCapacity(kind) - 1 - n; q >= 0; --q) {
    if (CopyStoreSlot(kind, q, q + n) != 0) {
      ShowStoreError(kind);
      return -1;
    }
  }
  for (int i = 0; i < n; ++i)
    if (PutListRecord(kind, i, records[static_cast<size_t>(i)]) != 0) return -1;
  return 0;
}

}  // namespace velm
