#include "database/search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "storage/data_file.h"
#include "storage/system_control.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

SearchState g_search;

int DatabaseSize() { return ListCapacity(DATA); }

std::string Field(const char* text, int width) {
  return std::string(text, strnlen(text, static_cast<size_t>(width)));
}

std::string WithoutBlanks(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  remove_all_blanks(buffer.data());
  return buffer.data();
}

// The compared field of a record for SearchSpec.keyField, with its width.
std::pair<const char*, int> ComparedField(const CdRecord& r, SearchField keyField) {
  switch (keyField) {
    case SearchField::TITLE: return {r.title, TITLE_BYTES};
    case SearchField::ARTIST: return {r.artist, ARTIST_BYTES};
    case SearchField::ARTIST_CODE: return {r.artistCode, ARTIST_CODE_BYTES};
    default: return {r.barcode, BARCODE_BYTES};
  }
}

std::pair<const char*, int> ExtractField(const CdRecord& r, int keyType) {
  switch (keyType) {
    case EXTRACT_USER_CODE: return {r.userCode, USER_CODE_BYTES};
    case EXTRACT_ARTIST_CODE: return {r.artistCode, ARTIST_CODE_BYTES};
    case EXTRACT_ARTIST: return {r.artist, ARTIST_BYTES};
    default: return {r.barcode, BARCODE_BYTES};
  }
}

int32_t DateOf(const CdRecord& r, int keyType) {
  switch (keyType) {
    case EXTRACT_RELEASE_DATE: return r.releaseDate;
    case EXTRACT_REGISTRATION_DATE: return r.dataRegistrationDate;
    default: return r.rentalStartDate;
  }
}

int PositionKey(const CdRecord& r) { return r.trackPosition + (r.infoAttribute == 1 ? 0 : 100); }

// The sort key of one record, made once before sorting: a text key as its bytes up to
// the field's end, zero-filled (compared byte by byte, as text compares: a shorter text
// that is the start of a longer one comes first), a number key as a number.
struct SortKey {
  uint64_t head = 0;          // the first 8 bytes of a text, big-endian, or the number
  char rest[24] = {};         // the bytes after them
};

uint64_t BigEndian(const char* bytes) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

SortKey TextKey(const char* text, size_t width) {
  char bytes[32] = {};
  std::memcpy(bytes, text, strnlen(text, width));
  SortKey k;
  k.head = BigEndian(bytes);
  std::memcpy(k.rest, bytes + 8, sizeof k.rest);
  return k;
}

// A number as an unsigned key that orders as the number does.
SortKey NumberKey(int64_t value) {
  SortKey k;
  k.head = static_cast<uint64_t>(value) ^ (1ull << 63);
  return k;
}

// The key of a record for a sort choice: text keys ascending, the dates newest first (the
// number negated), the position key ascending.
SortKey KeyOf(const CdRecord& r, int keyChoice) {
  switch (keyChoice) {
    case SORT_BARCODE: return TextKey(r.barcode, 16);
    case SORT_ARTIST_CODE: return TextKey(r.artistCode, 32);
    case SORT_REGISTRATION_DATE: return NumberKey(-static_cast<int64_t>(r.dataRegistrationDate));
    case SORT_RELEASE_DATE: return NumberKey(-static_cast<int64_t>(r.releaseDate));
    case SORT_RENTAL_START: return NumberKey(-static_cast<int64_t>(r.rentalStartDate));
    default: return NumberKey(PositionKey(r));
  }
}

bool KeyLess(const SortKey& x, const SortKey& y) {
  if (x.head != y.head) return x.head < y.head;
  return std::memcmp(x.rest, y.rest, sizeof x.rest) < 0;
}

// The used records of the first `count` slots, in slot order, with the slots they came
// from.
struct UsedRecords {
  std::vector<CdRecord> records;
  std::vector<int> slots;
};
int ReadUsed(int kind, int count, UsedRecords* used) {
  used->records.clear();
  used->slots.clear();
  used->records.reserve(static_cast<size_t>(count));
  used->slots.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CdRecord r;
    if (GetListRecord(kind, i, &r) != 0) return -1;
    if (!r.inUse) continue;
    used->records.push_back(r);
    used->slots.push_back(i);
  }
  return 0;
}

// The positions of the used records in their new order (stable passes, one per key):
// each pass sorts the records' keys, made once, with their positions.
std::vector<int> SortedOrder(const UsedRecords& used, std::initializer_list<std::pair<int, bool>> passes) {
  std::vector<int> order(used.records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  struct Entry {
    SortKey key;
    int position;
  };
  std::vector<Entry> entries(order.size());
  for (const auto& [keyChoice, reverse] : passes) {
    for (size_t i = 0; i < order.size(); ++i)
      entries[i] = {KeyOf(used.records[static_cast<size_t>(order[i])], keyChoice), order[i]};
    const bool backwards = reverse;
    auto comes = [backwards](const Entry& x, const Entry& y) { return backwards ? KeyLess(y.key, x.key) : KeyLess(x.key, y.key); };
    if (std::is_sorted(entries.begin(), entries.end(), comes)) continue;
    std::stable_sort(entries.begin(), entries.end(), comes);
    for (size_t i = 0; i < order.size(); ++i) order[i] = entries[i].position;
  }
  return order;
}

// Packs the records into the front in their new order. Only slots whose record changes
// are written: a list already in order (and packed) is left as it is.
int WriteBack(int kind, const UsedRecords& used, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  for (int i = 0; i < n; ++i) {
    const size_t from = static_cast<size_t>(order[static_cast<size_t>(i)]);
    if (used.slots[from] == i) continue;
    if (PutListRecord(kind, i, used.records[from]) != 0) return -1;
  }
  CdRecord cleared;
  ClearRecord(&cleared);
  // Behind the packed records only slots that held a record need clearing.
  for (auto it = std::lower_bound(used.slots.begin(), used.slots.end(), n); it != used.slots.end(); ++it)
    if (PutListRecord(kind, *it, cleared) != 0) return -1;
  return 0;
}

}  // namespace

SearchState& search_state() { return g_search; }

bool TextMatches(const char* key, const char* field, int width, bool ignoreBlanks, bool rejectAllBlankKey) {
  std::string k = Field(key, width), f = Field(field, width);
  if (rejectAllBlankKey && count_blanks(k.c_str()) >= width) return false;
  // Trailing blanks of the key are the padding of its field (imported and edited codes are
  // stored filled to their width), not part of what is looked for.
  k.erase(k.find_last_not_of(' ') + 1);
  if (ignoreBlanks) {
    k = WithoutBlanks(k);
    f = WithoutBlanks(f);
  }
  if (k.empty() || f.size() < k.size()) return false;
  return f.compare(0, k.size(), k) == 0;
}

int find_first_match(const CdRecord& key, SearchSpec* query) {
  query->foundPosition = -1;
  query->found = 0;
  auto [keyText, width] = ComparedField(key, query->keyField);
  for (int p = std::max<int>(query->startPosition, 0); p < DatabaseSize(); ++p) {
    CdRecord r;
    if (GetListRecord(DATA, p, &r) != 0) return -1;
    if (!r.inUse || (query->skipTitles == 1 && r.infoAttribute == 1)) continue;
    auto [field, w] = ComparedField(r, query->keyField);
    if (TextMatches(keyText, field, width, query->ignoreBlanks == 1, true)) {
      query->foundPosition = static_cast<int16_t>(p);
      break;
    }
  }
  query->found = query->foundPosition >= 0 && query->foundPosition < DatabaseSize() ? 1 : 0;
  return 0;
}

int collect_matches(const CdRecord& key, SearchSpec* query) {
  g_search.matchCount = 0;
  const int capacity = ListCapacity(BAGR);
  int first = -1;
  SearchSpec scan = *query;
  while (g_search.matchCount < capacity) {
    if (find_first_match(key, &scan) != 0) return -1;
    if (!scan.found) break;
    CdRecord r;
    if (GetListRecord(DATA, scan.foundPosition, &r) != 0) return -1;
    r.registrationPosition = scan.foundPosition;
    if (PutListRecord(BAGR, g_search.matchCount, r) != 0) return -1;
    if (first < 0) first = scan.foundPosition;
    ++g_search.matchCount;
    scan.startPosition = static_cast<int16_t>(scan.foundPosition + 1);
  }
  query->foundPosition = static_cast<int16_t>(first);
  query->found = g_search.matchCount > 0 ? 1 : 0;
  return 0;
}

int first_free_slot(int* position) {
  for (int p = 0; p < DatabaseSize(); ++p) {
    CdRecord r;
    if (GetListRecord(DATA, p, &r) != 0) return -1;
    if (!r.inUse) {
      *position = p;
      return 0;
    }
  }
  *position = DatabaseSize();
  return 0;
}

int run_extraction(const CdRecord& key, ExtractSpec* query) {
  g_search.extractionCount = 0;
  query->found = 0;
  if (!data_file_state().loaded[DATA]) {
    ReportError("ﾃﾞｰﾀﾍﾞｰｽﾃﾞｰﾀを読み込んでありません！"_sj, nullptr);
    return 0;
  }
  const int capacity = ListCapacity(REF_);
  const int32_t today = TodayDate();
  const int32_t low = std::min(query->fromDate, query->toDate), high = std::max(query->fromDate, query->toDate);
  int p = std::max<int>(query->startPosition, 0);
  for (; p < DatabaseSize() && g_search.extractionCount < capacity; ++p) {
    CdRecord r;
    if (GetListRecord(DATA, p, &r) != 0) return -1;
    if (!r.inUse) continue;
    bool take = false;
    if (query->mode == ExtractMode::BY_KEY) {
      if (query->kindFilter != ALL_KINDS && r.kind != query->kindFilter) continue;
      if (query->keyType <= EXTRACT_ARTIST) {
        auto [keyText, width] = ExtractField(key, query->keyType);
        auto [field, w] = ExtractField(r, query->keyType);
        take = field[0] != '\0' && TextMatches(keyText, field, width, query->ignoreBlanks == 1, false);
      } else {
        int32_t date = DateOf(r, query->keyType);
        take = low <= date && date <= high;
      }
    } else {
      if (r.rentalStartDate <= 0 || r.infoAttribute == 0) continue;
      if (query->latestKind != ALL_KINDS && r.kind != query->latestKind) continue;
      int d = DaysBetween(r.rentalStartDate, today);
      static const int kLimits[3] = {30, 60, 90};
      take = query->latestRange == LATEST_NOT_STARTED
                 ? d < 0
                 : (d >= 0 && d <= kLimits[std::clamp<int>(query->latestRange, LATEST_30_DAYS, LATEST_90_DAYS)]);
    }
    if (!take) continue;
    r.registrationPosition = static_cast<int16_t>(p);
    if (PutListRecord(REF_, g_search.extractionCount, r) != 0) return -1;
    ++g_search.extractionCount;
  }
  query->nextPosition = static_cast<int16_t>(p);
  query->found = g_search.extractionCount > 0 ? 1 : 0;
  return 0;
}

// The sorts' working copy, kept between sorts so that its memory is had once.
UsedRecords& SortBuffer() {
  static UsedRecords buffer;
  return buffer;
}

int sort_list(int kind, int count, int keyChoice, bool reverse) {
  UsedRecords& used = SortBuffer();
  if (ReadUsed(kind, count, &used) != 0) return -1;
  return WriteBack(kind, used, SortedOrder(used, {{keyChoice, reverse}}));
}

int reorganise_database(int count) {
  if (system_control().databaseSort() == 1) return 0;  // "しない"
  UsedRecords& used = SortBuffer();
  if (ReadUsed(DATA, count, &used) != 0) return -1;
  return WriteBack(DATA, used,
                   SortedOrder(used, {{SORT_POSITION, false}, {SORT_BARCODE, false}, {SORT_RENTAL_START, false}}));
}

}  // namespace velm
