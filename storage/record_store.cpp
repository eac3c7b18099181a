/*
 * Keeps ten lists of fixed-size slots in memory blocks divided into pages of 16384 bytes.
 * PrepareRecordStore works out the layout, AllocateRecordStore then reserves the blocks, and until
 * that is done the access functions answer NO_SUCH_HANDLE. Records travel between a slot and the
 * list's transfer buffer, or are reached in place through a pointer into the block. The CD lists
 * share one transfer buffer, so a record left there lasts only until the next transfer of any of
 * them. The outcome of a store operation is kept in statusCode, from which StoreErrorText makes
 * its message.
 */
#include "storage/record_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "storage/file_access.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

// The row number is the list number, so the CD lists must stay in rows 0 to 6 and the screen
// planes in 7 and 8. With databaseCount 2 the first row gets 2 * 500 + 1 = 1001 slots, while the
// second has 19 whatever the count.
const StoreListSpec STORE_LISTS[STORE_LIST_COUNT] = {
    {"$DAXO_CD", "CD_DATA.VLM", 192, 0, 500}, {"$DAXO_SH", "CD_SHUF.VLM", 192, 19, 0},
    {"$DAXO_BA", "CD_BAGR.VLM", 192, 0, 100}, {"$DAXO_DE", "CD_DEL.VLM", 192, 501, 0},
    {"$DAXO_NE", "CD_NEW.VLM", 192, 0, 200},  {"$DAXO_AD", "CD_ADD.VLM", 192, 501, 0},
    {"$DAXO_RE", "CD_REF.VLM", 192, 501, 0},  {"$CD_TVCD", "CD_TVCD.VLM", 4000, 11, 0},
    {"$CD_TVAT", "CD_TVAT.VLM", 4000, 11, 0}, {"$CD_FGET", "CD_FGET.VLM", 512, 0, 100},
};

namespace {

RecordStoreState g_store;

constexpr int kScreenCharacters = 7, kScreenAttributes = 8;

// Keeps the code for StoreErrorText and hands it back, so a function can record and return its
// status in one statement.
int Status(uint8_t code) {
  g_store.statusCode = code;
  return code;
}

// A list whose block is not reserved, or was released, counts as no list at all.
StoreList* ListOrNull(int list) {
  if (list < 0 || list >= STORE_LIST_COUNT) return nullptr;
  StoreList& l = g_store.lists[list];
  return l.block.empty() ? nullptr : &l;
}

// The byte offset of a slot in its block; an index past the last slot is the last slot.
uint8_t* SlotAddress(StoreList& l, int index) {
  // Reads and writes alike are clamped: a negative index means slot 0. The status stays NONE, so
  // it does not tell a caller that the index was out of range.
  if (index >= l.slots) index = l.slots - 1;
  if (index < 0) index = 0;
  // Records never cross a page end. With 192-byte records 85 fit in a page and 64 bytes stay
  // unused; slot 100 is in page 1 at offset 15 * 192 = 2880, which is byte 19264 of the block.
  size_t page = static_cast<size_t>(index / l.recordsPerPage);
  size_t offset = static_cast<size_t>(index % l.recordsPerPage) * l.recordSize;
  return l.block.data() + page * STORE_PAGE_BYTES + offset;
}

}  // namespace

RecordStoreState& record_store() { return g_store; }

// The assignment frees the blocks as well, so slot pointers taken earlier are no longer valid.
void ResetRecordStoreForTesting() { g_store = RecordStoreState{}; }

int PrepareRecordStore(int databaseCount, std::string* message) {
  g_store.databaseCount = databaseCount;
  std::memset(g_store.recordBuffer, 0, sizeof g_store.recordBuffer);
  int totalPages = 0;
  for (int i = 0; i < STORE_LIST_COUNT; ++i) {
    const StoreListSpec& layout = STORE_LISTS[i];
    StoreList& l = g_store.lists[i];
    // Frees the block of an earlier layout, so preparing again drops the records held so far.
    l = StoreList{};
    l.slots = layout.fixedSlots ? layout.fixedSlots : databaseCount * layout.slotsPerUnit + 1;
    l.recordSize = layout.recordSize;
    l.recordsPerPage = STORE_PAGE_BYTES / l.recordSize;
    // Rounded up to whole pages: 1001 slots at 85 a page make 1085 / 85 = 12 pages, and the last
    // one holds 1001 - 11 * 85 = 66 slots.
    l.pages = (l.slots + l.recordsPerPage - 1) / l.recordsPerPage;
    l.slotsInLastPage = l.slots - (l.pages - 1) * l.recordsPerPage;
    l.name = layout.name;
    l.framePosition = 0;
    l.buffer = i < CD_RECORD_LISTS ? g_store.recordBuffer
               : i == kScreenCharacters ? g_store.screenCharacters
               : i == kScreenAttributes ? g_store.screenAttributes
                                        : g_store.fileEntryBuffer;
    totalPages += l.pages;
  }
  // Checked before anything is reserved. One database needs 40 pages in all, far below the default
  // budget of 4096.
  if (g_store.freePageBudget < totalPages) {
    char text[128];
    std::snprintf(text, sizeof text, "\n EMS論理ページが不足です！！%4d(%4d)\n\n 確認してください！！\n"_sj,
                  totalPages, g_store.freePageBudget);
    if (message) *message = text;
    return STORE_EXIT_TOO_FEW_PAGES;
  }
  Status(store_status::NONE);
  return 0;
}

int AllocateRecordStore() {
  for (int i = 0; i < STORE_LIST_COUNT; ++i) {
    StoreList& l = g_store.lists[i];
    // failReserveAtList is -1 by default, which matches no list.
    bool reserved = i != g_store.failReserveAtList;
    if (reserved) {
      reserved = l.block.Allocate(static_cast<size_t>(l.pages) * STORE_PAGE_BYTES);
    }
    if (!reserved) {
      Status(store_status::TOO_FEW_PAGES);
      // Shown before the release, because ReleaseRecordStore sets the status back to NONE.
      ShowStoreError(i);
      // Frees just the lists reserved before this one; for list 0 the argument is -1 and the loop
      // does nothing.
      ReleaseRecordStore(i - 1);
      return STORE_EXIT_RESERVE_FAILED + i;
    }
  }
  g_store.allocated = true;
  g_store.screenLevel = 0;
  return Status(store_status::NONE);
}

void ReleaseRecordStore(int last) {
  for (int i = last; i >= 0; --i) {
    if (i >= STORE_LIST_COUNT) continue;
    g_store.lists[i].block.Release();
  }
  // A release that stops short of the last list leaves the flag as it was.
  if (last >= STORE_LIST_COUNT - 1) g_store.allocated = false;
  Status(store_status::NONE);
}

int GetStoreRecord(int list, int index) {
  StoreList* l = ListOrNull(list);
  if (!l) return Status(store_status::NO_SUCH_HANDLE);
  std::memcpy(l->buffer, SlotAddress(*l, index), static_cast<size_t>(l->recordSize));
  return Status(store_status::NONE);
}

int PutStoreRecord(int list, int index) {
  StoreList* l = ListOrNull(list);
  if (!l) return Status(store_status::NO_SUCH_HANDLE);
  std::memcpy(SlotAddress(*l, index), l->buffer, static_cast<size_t>(l->recordSize));
  return Status(store_status::NONE);
}

uint8_t* StoreBuffer(int list) {
  if (list < 0 || list >= STORE_LIST_COUNT) return nullptr;
  return g_store.lists[list].buffer;
}

int GetStoreCdRecord(int list, int index, CdRecord* record) {
  if (list < 0 || list >= CD_RECORD_LISTS) return Status(store_status::NO_SUCH_HANDLE);
  int status = GetStoreRecord(list, index);
  if (status == 0) {
    // GetStoreRecord has just filled recordBuffer, the transfer buffer of every list from 0 to 6.
    DecodeRecord(g_store.recordBuffer, record);
  } else {
    ClearRecord(record);
  }
  return status;
}

int PutStoreCdRecord(int list, int index, const CdRecord& record) {
  if (list < 0 || list >= CD_RECORD_LISTS) return Status(store_status::NO_SUCH_HANDLE);
  // Overwrites the shared buffer, so a record fetched earlier with GetStoreRecord from any CD list
  // is gone afterwards.
  EncodeRecord(record, g_store.recordBuffer);
  return PutStoreRecord(list, index);
}

int PutStoreImage(int list, int index, const uint8_t image[CD_RECORD_SIZE]) {
  if (list < 0 || list >= CD_RECORD_LISTS) return Status(store_status::NO_SUCH_HANDLE);
  StoreList* l = ListOrNull(list);
  if (!l) return Status(store_status::NO_SUCH_HANDLE);
  // Goes straight into the slot and leaves the shared transfer buffer untouched.
  std::memcpy(SlotAddress(*l, index), image, CD_RECORD_SIZE);
  return Status(store_status::NONE);
}

// The pointer leads into the list's block and must not be used after the block is released or the
// store is prepared again.
uint8_t* StoreImageForWriting(int list, int index) {
  StoreList* l = list >= 0 && list < CD_RECORD_LISTS ? ListOrNull(list) : nullptr;
  Status(l ? store_status::NONE : store_status::NO_SUCH_HANDLE);
  return l ? SlotAddress(*l, index) : nullptr;
}

uint8_t* StoreRunForWriting(int list, int index, int* count) {
  uint8_t* slot = StoreImageForWriting(list, index);
  *count = 0;
  if (!slot) return nullptr;
  const StoreList& l = *ListOrNull(list);
  // Clamped just as SlotAddress does it, so that the count belongs to the slot returned. With 1001
  // slots, 85 a page, index 80 gives 5 slots up to the page end, and index 1000 gives 1, the last
  // of the list.
  const int clamped = std::clamp(index, 0, l.slots - 1);
  *count = std::min(l.recordsPerPage - clamped % l.recordsPerPage, l.slots - clamped);
  return slot;
}

const uint8_t* StoreImage(int list, int index) { return StoreImageForWriting(list, index); }

int CopyStoreSlot(int list, int from, int to) {
  StoreList* l = ListOrNull(list);
  if (!l) return Status(store_status::NO_SUCH_HANDLE);
  // Copied from slot to slot, so the transfer buffer keeps its contents.
  std::memcpy(SlotAddress(*l, to), SlotAddress(*l, from), static_cast<size_t>(l->recordSize));
  return Status(store_status::NONE);
}

std::string StoreErrorText() {
  uint8_t code = g_store.statusCode;
  if (code == store_status::NONE) return "";
  const char* text;
  switch (code) {
    case store_status::NO_MANAGER: text = "メモリーマネージャソフトウェアが動作しません"_sj; break;
    case store_status::HARDWARE_FAULT: text = "拡張メモリハードウェアが動作しません"_sj; break;
    case store_status::MANAGER_ERROR: text = "ＥＭＳのエラーです(82H)"_sj; break;
    case store_status::NO_SUCH_HANDLE: text = "指定のＥＭＭハンドルがありません"_sj; break;
    case store_status::UNDEFINED_FUNCTION: text = "ファンクションが未定義です"_sj; break;
    case store_status::BAD_SUBFUNCTION: text = "サブファンクションパラメータが無効です"_sj; break;
    // Codes without a case, TOO_FEW_PAGES among them, share this text and are told apart by the
    // number added below, such as (88).
    default: text = "ＥＭＳのエラーです"_sj; break;
  }
  char result[128];
  std::snprintf(result, sizeof result, "%s(%02X)", text, code);
  return result;
}

// The caller has the screen in the two planes already. screenLevel is the next free slot, 0 to 9,
// and it moves on only after both planes are stored, so a failed push does not count as a level.
int PushScreenPlanes() {
  if (g_store.screenLevel >= SCREEN_STACK_DEPTH) {
    ReportError("EMS GET ERROR!(over)", nullptr);
    return -1;
  }
  if (PutStoreRecord(kScreenCharacters, g_store.screenLevel) != 0) {
    ShowStoreError(kScreenCharacters);
    return -1;
  }
  if (PutStoreRecord(kScreenAttributes, g_store.screenLevel) != 0) {
    ShowStoreError(kScreenAttributes);
    return -1;
  }
  ++g_store.screenLevel;
  return 0;
}

int PopScreenPlanes() {
  if (g_store.screenLevel <= 0) {
    ReportError("EMS PUT ERROR!(over)", nullptr);
    return -1;
  }
  // Lowered first because screenLevel points one past the last screen kept: after three pushes it
  // is 3 and the screen to bring back is in slot 2.
  --g_store.screenLevel;
  if (GetStoreRecord(kScreenCharacters, g_store.screenLevel) != 0) {
    ShowStoreError(kScreenCharacters);
    return -1;
  }
  if (GetStoreRecord(kScreenAttributes, g_store.screenLevel) != 0) {
    ShowStoreError(kScreenAttributes);
    return -1;
  }
  return 0;
}

}  // namespace velm
