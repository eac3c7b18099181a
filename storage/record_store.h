#pragma once
// The ten numbered lists of fixed-size slots that hold every record list of the running
// program, the saved screens and the file list, laid out in 16 KB pages. Kept in ordinary
// memory: each list is one block of pages x 16384 bytes. The free-page figure that the
// start-up check compares with is a budget (tests can set it).

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "core/cd_record.h"

namespace velm {

constexpr int STORE_LIST_COUNT = 10;  // the lists of the store, one for each data kind
constexpr int CD_RECORD_LISTS = 7;  // lists 0 to 6 hold CD records
constexpr int STORE_PAGE_BYTES = 16384;  // the size of one page of a list's block
constexpr int SCREEN_STACK_DEPTH = 10;   // the screens PushScreenPlanes can keep

// The store's status codes, those of the expanded-memory manager it stands in for (each
// with its text in StoreErrorText).
namespace store_status {
constexpr uint8_t NONE = 0x00, NO_MANAGER = 0x80, HARDWARE_FAULT = 0x81, MANAGER_ERROR = 0x82,
                  NO_SUCH_HANDLE = 0x83, UNDEFINED_FUNCTION = 0x84, TOO_FEW_PAGES = 0x88,
                  BAD_SUBFUNCTION = 0x8F;
}  // namespace store_status

// The exit status of a start whose store does not fit in the page budget.
constexpr int STORE_EXIT_TOO_FEW_PAGES = 7;
// The exit status of a start that cannot reserve a list's block: this plus the list.
constexpr int STORE_EXIT_RESERVE_FAILED = 20;

// The layout of one list: its handle's name, its file, its record size and slot count.
struct StoreListSpec {
  const char* handleName;
  const char* name;
  int recordSize;
  int fixedSlots;    // 0: from databaseCount
  int slotsPerUnit;  // slots = databaseCount * slotsPerUnit + 1 when fixedSlots is 0
};
extern const StoreListSpec STORE_LISTS[STORE_LIST_COUNT];  // by list number

// Memory that reads as zeros until it is written. It comes from calloc, which leaves fresh
// pages to the kernel: a store laid out for 20 databases costs nothing at start-up until
// its slots are used.
class ZeroedBlock {
 public:
  ZeroedBlock() = default;  // empty
  ~ZeroedBlock() { std::free(data_); }
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;
  ZeroedBlock(ZeroedBlock&& other) noexcept { *this = std::move(other); }  // takes other's memory
  // Frees this block's memory and takes other's, which is left empty.
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  // False when the memory is not there (the block stays empty).
  bool Allocate(size_t bytes) {
    Release();
    data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
    size_ = data_ ? bytes : 0;
    return data_ != nullptr || bytes == 0;
  }
  // The memory freed; the block is empty.
  void Release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }
  uint8_t* data() { return data_; }  // the first byte, or nullptr when empty
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }      // the bytes allocated
  size_t capacity() const { return size_; }  // the same: a block never grows
  bool empty() const { return size_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// One list of the store as laid out for the run, and its memory once reserved.
struct StoreList {
  int slots = 0;
  int recordSize = 0;
  int recordsPerPage = 0;
  int pages = 0;
  int slotsInLastPage = 0;
  std::string name;
  int framePosition = 0;
  ZeroedBlock block;           // pages x 16384 bytes once reserved
  uint8_t* buffer = nullptr;   // the list's transfer buffer
};

// The record store's state, in one place.
struct RecordStoreState {
  int databaseCount = 1;
  StoreList lists[STORE_LIST_COUNT];
  uint8_t statusCode = 0;
  int screenLevel = 0;
  uint8_t recordBuffer[CD_RECORD_SIZE] = {};
  uint8_t fileEntryBuffer[512] = {};
  // A text screen of 2000 cells: the character codes, two bytes each, and the attribute
  // cells, two bytes each (the attribute, then which half of a double-byte character).
  uint8_t screenCharacters[4000] = {};
  uint8_t screenAttributes[4000] = {};
  int freePageBudget = 4096;  // 64 MB
  int failReserveAtList = -1;  // tests: reserving this list fails
  bool allocated = false;
};
RecordStoreState& record_store();  // the one store of the run
void ResetRecordStoreForTesting();  // the store of a fresh start, nothing laid out

// Start-up checks and layout for `databaseCount` (1 to 20). 0, or the exit status
// STORE_EXIT_TOO_FEW_PAGES after writing the start-up message to `message`.
int PrepareRecordStore(int databaseCount, std::string* message);
// Reserves the ten blocks. 0, or STORE_EXIT_RESERVE_FAILED + list after showing the store
// error.
int AllocateRecordStore();
// The blocks of lists `last` down to 0 freed.
void ReleaseRecordStore(int last);

// A slot of a list copied into the list's transfer buffer; 0, or NO_SUCH_HANDLE.
int GetStoreRecord(int list, int index);
// The list's transfer buffer copied into a slot; 0, or NO_SUCH_HANDLE.
int PutStoreRecord(int list, int index);
// The transfer buffer of a list (nullptr for no list).
uint8_t* StoreBuffer(int list);
// The record of a slot of lists 0 to 6 through the shared record buffer.
// 0, or the status (with a cleared record for Get).
int GetStoreCdRecord(int list, int index, CdRecord* record);
int PutStoreCdRecord(int list, int index, const CdRecord& record);
// A record's file image (as EncodeRecord makes it) into a slot of lists 0 to 6 as it is.
int PutStoreImage(int list, int index, const uint8_t image[CD_RECORD_SIZE]);
// The slot of a record list (lists 0 to 6) to write an image into in place, or nullptr
// (status NO_SUCH_HANDLE) where there is no such list: a load unscrambles straight into it.
uint8_t* StoreImageForWriting(int list, int index);
// The same, with *count set to the number of slots from `index` on that follow one
// another in memory (to the end of its page or of the list), for writing a run of images.
uint8_t* StoreRunForWriting(int list, int index, int* count);
// The image in a slot of lists 0 to 6 to read as it is, or nullptr (status NO_SUCH_HANDLE): a scan
// over the whole database reads the few fields it needs without decoding every record.
const uint8_t* StoreImage(int list, int index);

// Copies slot `from` of a list into slot `to` as they are (no decoding).
int CopyStoreSlot(int list, int from, int to);

// The text of the last status with its code ("...(83)"); "" when it is NONE.
std::string StoreErrorText();

// The screen stack, ten deep: PushScreenPlanes keeps the two planes of record_store()
// (screenCharacters, screenAttributes) at the next level, PopScreenPlanes puts the last
// level kept back into them. 0, or -1 after the error box.
int PushScreenPlanes();
int PopScreenPlanes();  // the level kept last, back into the planes

}  // namespace velm
