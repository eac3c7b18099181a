#include "screens/bulk_register.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/error_reporter.h"
#include "database/record_lists.h"
#include "screens/record_screen.h"
#include "database/search.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

std::string Trimmed(const char* field, size_t size) {
  std::string s(field, strnlen(field, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Keeps the record checks' messages from the screen while a whole range is registered:
// a refused record is counted, not shown one box at a time.
class QuietChecks : public ErrorReporter {
 public:
  QuietChecks() : previous_(CurrentErrorReporter()) { SetErrorReporter(this); }
  ~QuietChecks() override { SetErrorReporter(previous_); }
  QuietChecks(const QuietChecks&) = delete;
  QuietChecks& operator=(const QuietChecks&) = delete;
  void Report(const char*, const char*) override {}

 private:
  ErrorReporter* previous_;
};

// The keys of every used database record.
bool DatabaseKeys(std::set<std::string>* keys) {
  for (int p = 0; p < ListCapacity(DATA); ++p) {
    CdRecord r;
    if (GetListRecord(DATA, p, &r) != 0) return false;
    if (r.inUse) keys->insert(RegistrationKey(r));
  }
  return true;
}

// The addition list without the given slots (ascending), the rest moved up in order.
int RemoveSlots(const std::vector<int>& slots) {
  if (slots.empty()) return 0;
  const int count = ListCapacity(ADD_);
  size_t next = 0;
  int to = slots.front();
  for (int from = slots.front(); from < count; ++from) {
    if (next < slots.size() && slots[next] == from) {
      ++next;
      continue;
    }
    CdRecord r;
    if (GetListRecord(ADD_, from, &r) != 0 || PutListRecord(ADD_, to++, r) != 0) return -1;
  }
  for (; to < count; ++to)
    if (ClearListSlot(ADD_, to) != 0) return -1;
  return 0;
}

}  // namespace

std::string RegistrationKey(const CdRecord& r) {
  std::string key = Trimmed(r.barcode, sizeof r.barcode);
  key += '\x1f';
  key += std::to_string(r.trackPosition);
  key += '\x1f';
  key += std::to_string(r.infoAttribute);
  key += '\x1f';
  key += Trimmed(r.title, sizeof r.title);
  return key;
}

BulkRegistration RegisterAdditionRange(int lo, int hi) {
  BulkRegistration result;
  std::set<std::string> held;
  if (!DatabaseKeys(&held)) return result;
  std::vector<int> registered;
  const int capacity = ListCapacity(DATA);
  lo = std::max(lo, 0);
  hi = std::min(hi, ListCapacity(ADD_) - 1);
  for (int slot = lo; slot <= hi; ++slot) {
    CdRecord r;
    if (GetListRecord(ADD_, slot, &r) != 0) break;
    if (!r.inUse) continue;
    if (result.full) {
      ++result.left;
      continue;
    }
    const std::string key = RegistrationKey(r);
    if (held.count(key) != 0) {
      ++result.already;
      continue;
    }
    bool passes = false;
    {
      QuietChecks quiet;
      passes = CheckRecord(r) == 0;
    }
    if (!passes) {
      ++result.refused;
      continue;
    }
    int position = capacity;
    if (first_free_slot(&position) != 0) break;
    if (position >= capacity) {
      result.full = true;
      ++result.left;
      continue;
    }
    r.dataRegistrationDate = TodayDate();
    if (register_into_database(&r, false) != 0) {
      ++result.refused;
      continue;
    }
    held.insert(key);
    registered.push_back(slot);
    ++result.registered;
  }
  if (registered.empty()) {
    result.databaseSaved = true;
    return result;
  }
  const int direct = system_control().backupFiles();
  result.databaseSaved = SaveListWithBackup(DATA, direct) == 0;
  // The copies in the new-registration list are kept as the record page keeps them, when
  // that list was read (an unread one would overwrite its file with these alone).
  if (result.databaseSaved && data_file_state().loaded[NEW_]) SaveListWithBackup(NEW_, direct);
  // Only what the database holds on disk leaves the addition list; when the list's own
  // save fails, the entries stay in both, and a second try counts them as registered.
  if (!result.databaseSaved) return result;
  std::vector<CdRecord> before(static_cast<size_t>(ListCapacity(ADD_)));
  for (size_t i = 0; i < before.size(); ++i)
    if (GetListRecord(ADD_, static_cast<int>(i), &before[i]) != 0) return result;
  result.listSaved = RemoveSlots(registered) == 0 && SaveListWithBackup(ADD_, direct) == 0;
  if (!result.listSaved)
    for (size_t i = 0; i < before.size(); ++i) PutListRecord(ADD_, static_cast<int>(i), before[i]);
  return result;
}

BulkRegistration register_addition_range(int lo, int hi) {
  // The database is read first when no screen has read it yet (the addition list opens
  // from the add-file menu without it); a file that does not read has shown its message.
  for (int kind : {DATA, NEW_}) {
    int loaded = 0;
    if (!data_file_state().loaded[kind] && LoadDefaultList(kind, &loaded) != 0) return {};
    if (!data_file_state().loaded[kind]) return {};
  }
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  const BulkRegistration b = RegisterAdditionRange(lo, hi);
  wait_box(0, 0, 0, 0, 0);
  if (b.full) {
    char line[80];
    std::snprintf(line, sizeof line, "残り=[%4d]件は追加ﾃﾞｰﾀにあります。 -d は %d まで指定できます。"_sj, b.left,
                  MOST_DATABASE_COUNT);
    notice_lines_box(20, 10, attr::ERROR_BOX, 4, "ﾃﾞｰﾀは全て登録されています。"_sj,
                     "何かﾃﾞｰﾀを消去して、再度登録してください。"_sj, line);
  }
  char counts[80];
  std::snprintf(counts, sizeof counts, "登録=[%4d]  登録済み=[%4d]  登録できない=[%4d]"_sj, b.registered, b.already,
                b.refused);
  message_box(20, 10, attr::NOTICE_BOX, 4, "ﾃﾞｰﾀﾍﾞｰｽに登録しました。"_sj, counts);
  return b;
}

void offer_import_registration(int count) {
  if (count <= 0) return;
  if (ask_yes_no_at(20, 12, "ﾃﾞｰﾀﾍﾞｰｽに登録しますか？"_sj) != 1) return;
  register_addition_range(0, count - 1);
}

}  // namespace velm
