#include "screens/record_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/correction.h"
#include "screens/extract_dialog.h"
#include "screens/file_names.h"
#include "screens/addition_list.h"
#include "screens/match_list.h"
#include "screens/stamp_lists.h"
#include "screens/list_view.h"
#include "database/record_lists.h"
#include "database/search.h"
#include "storage/data_file.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

enum FieldType { TEXT_CODE, TEXT_FREE, TIME, DATE, COUNT, KIND, INFO };

struct RecordField {
  const char* label;
  FieldType type;
  int width;  // texts: bytes; numbers: digits
};

const RecordField kFields[13] = {
    {"ﾊﾞｰｺｰﾄﾞ"_sj, TEXT_CODE, 14},     {"ﾕｰｻﾞｰｺｰﾄﾞ"_sj, TEXT_CODE, 14}, {"ｱｰﾁｽﾄｺｰﾄﾞ"_sj, TEXT_CODE, 30},
    {"タイトル名"_sj, TEXT_FREE, 40},  {"アーチスト名"_sj, TEXT_FREE, 40}, {"時間"_sj, TIME, 6},
    {"発売日"_sj, DATE, 8},            {"ﾃﾞｰﾀ登録日"_sj, DATE, 8},      {"ﾚﾝﾀﾙ開始日"_sj, DATE, 8},
    {"CD内登録曲数"_sj, COUNT, 2},     {"CD内位置"_sj, COUNT, 2},       {"CDの種類"_sj, KIND, 8},
    {"情報属性"_sj, INFO, 6},
};
constexpr int FIRST_FIELD_ROW = 5, VALUE_COLUMN = 26, LABEL_COLUMN = 4;

const char* const kPageBar[10] = {" 終了"_sj, " 消去"_sj, " 編集"_sj, " 再編"_sj, " 抽出"_sj, " 登録"_sj, " 削除"_sj, " 復活"_sj, "登録日"_sj, " 追加"_sj};
// The undo copy of the page: set when the page opens and before a clear.
CdRecord g_undo;

const char* const kFormBar[10] = {" 終了"_sj, " 消去"_sj, "", "", "", " 登録"_sj, " 削除"_sj, "", "", ""};

char* TextOf(CdRecord* r, int field) {
  switch (field) {
    case 0: return r->barcode;
    case 1: return r->userCode;
    case 2: return r->artistCode;
    case 3: return r->title;
    default: return r->artist;
  }
}
int16_t* CountOf(CdRecord* r, int field) { return field == 9 ? &r->trackCount : &r->trackPosition; }
CalendarDate* DateOf(CdRecord* r, int field) {
  return field == 6 ? &r->releaseDate : field == 7 ? &r->dataRegistrationDate : &r->rentalStartDate;
}

std::string ValueText(const CdRecord& record, int field) {
  CdRecord r = record;
  char text[96];
  const RecordField& f = kFields[field];
  switch (f.type) {
    case TEXT_CODE:
    case TEXT_FREE: {
      char cut[64];
      copy_columns(cut, TextOf(&r, field), f.width);
      std::snprintf(text, sizeof text, "[ %-*s ]", f.width, cut);
      break;
    }
    case TIME:
      std::snprintf(text, sizeof text, "[ %s ]", FormatPlayingTime(ApplyCorrection(0, r.time)).c_str());
      break;
    case DATE: std::snprintf(text, sizeof text, "[ %s ]", FormatDate(*DateOf(&r, field)).c_str()); break;
    case COUNT: std::snprintf(text, sizeof text, "[ %2d ]", *CountOf(&r, field)); break;
    case KIND: std::snprintf(text, sizeof text, "[ %-*s ]", 8, KIND_NAMES[std::clamp<int>(r.kind, 0, 4)]); break;
    case INFO:
      std::snprintf(text, sizeof text, "[ %-*s ]", 6, INFO_ATTRIBUTE_NAMES[std::clamp<int>(r.infoAttribute, 0, 2)]);
      break;
  }
  return text;
}

void PaintLabel(int field, TextAttribute a) { paint_rect(3, FIRST_FIELD_ROW + field, 22, 1, a); }

bool ArtistCodeMode() { return system_control().searchCodeMode() == SEARCH_BY_ARTIST_CODE; }

std::string Trimmed(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

void SetText(char* slot, int size, const std::string& text) {
  std::snprintf(slot, size, "%s", text.c_str());
}

// The match list over the matches just collected, at its place on the page, with the
// screen under it saved and restored.
int OpenMatchList(SearchSpec* query, MatchListMode mode, const CdRecord& key) {
  query->listColumn = 18;
  query->listRow = 10;
  query->listMode = mode;
  query->listCount = static_cast<int16_t>(search_state().matchCount);
  PushScreen();
  int status = match_list(query, key);
  PopScreen();
  return status;
}

SearchSpec BarcodeSpec() {
  SearchSpec query;
  query.keyField = SearchField::BARCODE;
  query.ignoreBlanks = 0;
  return query;
}

// One field of the form edited in place; true when it ended with Enter.
bool EditField(CdRecord* r, int field) {
  const RecordField& f = kFields[field];
  const int row = FIRST_FIELD_ROW + field;
  switch (f.type) {
    case TEXT_CODE:
    case TEXT_FREE: {
      std::string text = TextOf(r, field);
      int ended = f.type == TEXT_CODE
                      ? code_field(28, row, f.width, text, charclass::DIGITS | charclass::UPPER, CODE_CHARACTERS,
                                   INSERT_MODE)
                      : text_field(28, row, f.width, text, INSERT_MODE);
      if (ended == key::RETURN) SetText(TextOf(r, field), f.width + 2, f.type == TEXT_CODE ? Trimmed(text) : text);
      return ended == key::RETURN;
    }
    case TIME:
    case DATE: {
      NumberField n;
      n.digits = static_cast<int16_t>(f.width);
      n.maximum = f.type == TIME ? 999959 : 99999999;
      if (f.type == TIME) {
        n.value = ShownMinuteSecond(r->time);
      } else {
        n.value = *DateOf(r, field);
        n.defaultValue = field == 8 ? r->releaseDate : TodayDate();
      }
      char shown[64];
      std::snprintf(shown, sizeof shown, "%*ld", std::clamp(f.width + 2, 1, 12), static_cast<long>(n.value));
      put_text_at(28, row, shown);
      int ended = number_field(30, row, n);
      if (ended != key::RETURN) return false;
      if (f.type == TIME)
        r->time = StoredTime(n.value);
      else
        *DateOf(r, field) = n.value;
      return true;
    }
    case COUNT: {
      NumberField n{1, 99, std::clamp<int>(*CountOf(r, field), 1, 99), 1, 2};
      if (number_field(28, row, n) != key::RETURN) return false;
      *CountOf(r, field) = static_cast<int16_t>(n.value);
      return true;
    }
    case KIND:
    case INFO: {
      const bool kind = f.type == KIND;
      int choice = numbered_menu(40, kind ? 12 : 14, kind ? 12 : 10, kind ? KIND_NAMES : INFO_ATTRIBUTE_NAMES,
                                 kind ? 5 : 3, kind ? "種類"_sj : "情報"_sj,
                                 std::clamp<int>(kind ? r->kind : r->infoAttribute, 0, kind ? 4 : 2), false);
      if (choice < 0) return false;
      (kind ? r->kind : r->infoAttribute) = static_cast<int16_t>(choice);
      return true;
    }
  }
  return false;
}

void ShowFormHeader(int position) {
  char text[40];
  std::snprintf(text, sizeof text, "[ CDﾃﾞｰﾀ参照位置 %5d ]"_sj, position + 1);
  set_attribute(attr::NORMAL);
  put_text_at(40, 1, text);
  reset_attribute();
}

// Reads an entry of a list into the work record when it was taken.
void TakeEntry(int kind, bool taken, int entry, CdRecord* work) {
  if (!taken) return;
  if (GetListRecord(kind, entry, work) == 0) show_record(*work);
}

}  // namespace

MinuteSecond ShownMinuteSecond(PlayingTime stored) { return SecondsToMinuteSecond(ApplyCorrection(0, stored)); }
PlayingTime StoredTime(MinuteSecond typed) { return ApplyCorrection(1, MinuteSecondToSeconds(typed)); }

void open_record_page() {
  Window w = box_window(0, 3, 80, 17, attr::PANEL);
  text_wind_open(w);
}

void show_record(const CdRecord& record) {
  set_attribute(attr::NORMAL);
  for (int i = 0; i < 13; ++i) {
    char label[24];
    std::snprintf(label, sizeof label, "%s", kFields[i].label);
    put_text_at(LABEL_COLUMN, FIRST_FIELD_ROW + i, label);
    char blank[52];
    make_blanks(blank, 50);
    put_text_at(VALUE_COLUMN, FIRST_FIELD_ROW + i, blank);
    put_text_at(VALUE_COLUMN, FIRST_FIELD_ROW + i, ValueText(record, i).c_str());
  }
  reset_attribute();
}

int lookup_code(int useMatchList, int keepRecord, int column, int row, CdRecord* record, int* key, int* position,
                int* found) {
  CdRecord copy;
  if (keepRecord) {
    copy = *record;
    copy.barcode[0] = copy.artistCode[0] = '\0';
  } else {
    ClearRecord(&copy);
  }
  const bool artistMode = ArtistCodeMode();
  const int width = artistMode ? 30 : 14;
  char line[64];
  std::snprintf(line, sizeof line, artistMode ? "ｱｰﾁｽﾄｺｰﾄﾞ[ %*s ]"_sj : "ﾊﾞｰｺｰﾄﾞ  [ %*s ]"_sj, width, "");
  put_text_at(column, row, line);
  std::string text;
  *key = record_field(column + 11, row, width, text, charclass::DIGITS | charclass::UPPER | charclass::SYMBOLS, "",
                      INSERT_MODE);
  if (*key != key::RETURN) return 0;
  const std::string typed = Trimmed(text);
  SetText(artistMode ? copy.artistCode : copy.barcode, artistMode ? 32 : 16, typed);
  SearchSpec query = BarcodeSpec();
  if (artistMode) {
    query.keyField = SearchField::ARTIST_CODE;
    query.ignoreBlanks = 1;
  }
  *found = 0;
  int status = useMatchList ? collect_matches(copy, &query) : find_first_match(copy, &query);
  if (status != 0) return status;
  if (!query.found) {
    CdRecord empty;
    ClearRecord(&empty);
    if (useMatchList) {
      std::memcpy(empty.barcode, copy.barcode, sizeof empty.barcode);
      std::memcpy(empty.artistCode, copy.artistCode, sizeof empty.artistCode);
    }
    *record = empty;
    *position = 0;
    return 0;
  }
  if (useMatchList) {
    status = OpenMatchList(&query, MatchListMode::CODE_LOOKUP, copy);
    if (status != 0) return status;
    CdRecord entry;
    if (query.listResult == MATCH_CHOSEN && GetListRecord(BAGR, query.chosenEntry, &entry) == 0 &&
        GetListRecord(DATA, entry.registrationPosition, record) == 0) {
      *position = entry.registrationPosition;
      *found = 1;
    } else {
      ClearRecord(record);
      *position = 0;
    }
    return 0;
  }
  status = GetListRecord(DATA, query.foundPosition, record);
  if (status != 0) return status;
  std::memcpy(record->barcode, copy.barcode, sizeof record->barcode);
  std::memcpy(record->artistCode, copy.artistCode, sizeof record->artistCode);
  *position = query.foundPosition;
  *found = 1;
  return 0;
}

int edit_record_form(CdRecord* record, int position) {
  CdRecord& undo = g_undo;
  ShowFormHeader(position);
  int field = 0;
  const int count = ListCapacity(DATA);
  auto select = [&](int next) {
    PaintLabel(field, attr::NORMAL);
    field = (next + 13) % 13;
    PaintLabel(field, attr::CURRENT);
  };
  select(0);
  // The record at position p shown in the form, when there is one.
  auto turnTo = [&](int p) {
    CdRecord next;
    if (p < 0 || p >= count || GetListRecord(DATA, p, &next) != 0) return Stay();
    position = p;
    *record = next;
    show_record(*record);
    ShowFormHeader(position);
    PaintLabel(field, attr::CURRENT);
    return Stay();
  };
  const char* const* bar = kFormBar;
  KeyTable keys{"CDﾃﾞｰﾀ編集"_sj, {}};
  keys.entries = {
      {{key::RETURN}, nullptr, "項目を入力します(入力すると次の項目へ)。"_sj, [&] {
         bool entered = EditField(record, field);
         show_record(*record);
         PaintLabel(field, attr::CURRENT);
         if (entered) select(field + 1);
         return Stay();
       }},
      {{key::UP, key::LEFT}, nullptr, "前の項目へ移ります(Shift で最初へ)。"_sj, [&] {
         select(shift_held() ? 0 : field - 1);
         return Stay();
       }},
      {{key::DOWN, key::RIGHT}, nullptr, "次の項目へ移ります(Shift で最後へ)。"_sj, [&] {
         select(shift_held() ? 12 : field + 1);
         return Stay();
       }},
      {{key::ROLL_UP}, nullptr, "ﾃﾞｰﾀﾍﾞｰｽの次のﾚｺｰﾄﾞを編集します。"_sj, [&] { return turnTo(position + 1); }},
      {{key::ROLL_DOWN}, nullptr, "ﾃﾞｰﾀﾍﾞｰｽの前のﾚｺｰﾄﾞを編集します。"_sj, [&] { return turnTo(position - 1); }},
      {{FKey(1), key::ESC}, bar[0], "編集を終わります。"_sj, [] { return Leave(0); }},
      {{FKey(2)}, bar[1], "ﾍﾟｰｼﾞを消去します。"_sj, [&] {
         undo = *record;
         ClearRecord(record);
         show_record(*record);
         PaintLabel(field, attr::CURRENT);
         return Stay();
       }},
      {{FKey(6)}, bar[5], "ﾃﾞｰﾀﾍﾞｰｽに登録します。"_sj, [&] {
         register_record(record);
         return Stay();
       }},
      {{FKey(7)}, bar[6], "同じﾊﾞｰｺｰﾄﾞのﾚｺｰﾄﾞを削除します。"_sj, [&] {
         delete_by_barcode(*record);
         return Stay();
       }},
  };
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  flush_keys();
  for (;;) {
    KeyStep step;
    if (run_key_entry(keys, read_key(0), &step) && step.outcome == KeyOutcome::LEAVE) break;
  }
  PaintLabel(field, attr::NORMAL);
  blank_rect(40, 1, 40, 1);
  return position;
}

int find_registration_slot(const CdRecord& record, int* position, MatchResult* status) {
  SearchSpec query = BarcodeSpec();
  int r = collect_matches(record, &query);
  if (r != 0) return r;
  const int matches = search_state().matchCount;
  if (matches >= ListCapacity(BAGR))
    error_box("ﾊﾞｰｺｰﾄﾞ一致ﾃﾞｰﾀがｼｽﾃﾑで制御できる数を越えています！"_sj,
                "不必要なﾃﾞｰﾀを削除して再検索をしてください。"_sj);
  if (matches == 0) {
    *status = MATCH_ADD_NEW;
    return first_free_slot(position);
  }
  r = OpenMatchList(&query, MatchListMode::REGISTRATION, record);
  if (r != 0) return r;
  *status = query.listResult;
  if (query.listResult == MATCH_CHOSEN) {
    CdRecord entry;
    if ((r = GetListRecord(BAGR, query.chosenEntry, &entry)) != 0) return r;
    *position = entry.registrationPosition;
  } else if (query.listResult == MATCH_ADD_NEW) {
    return first_free_slot(position);
  }
  return 0;
}

int register_into_database(CdRecord* record, bool lookForMatches) {
  if (CheckRecord(*record) != 0) return -1;
  int position = 0;
  MatchResult status = MATCH_ADD_NEW;
  int r = lookForMatches ? find_registration_slot(*record, &position, &status) : first_free_slot(&position);
  if (r != 0) return -1;
  const int count = ListCapacity(DATA);
  if (status == MATCH_CHOSEN && position >= 0 && position < count) {
    CdRecord old;
    if (GetListRecord(DATA, position, &old) == 0 && old.inUse) add_to_deletion_list(old);
  }
  if (status != MATCH_CHOSEN && status != MATCH_ADD_NEW) return -1;
  if (position >= count) {
    error_box("ﾃﾞｰﾀは全て登録されています。"_sj, "何かﾃﾞｰﾀを消去して、再度登録してください。"_sj);
    return -1;
  }
  record->inUse = 1;
  record->registeredAt = StampNow();
  record->registrationPosition = static_cast<int16_t>(position);
  if (PutListRecord(DATA, position, *record) != 0) return -1;
  add_to_new_registration_list(*record);
  return 0;
}

int register_record(CdRecord* record) {
  if (ask_confirm_at_row(17, "登録します。"_sj) != 1) return -1;
  return register_into_database(record, true);
}

int delete_by_barcode(const CdRecord& record) {
  if (ask_confirm_at_row(17, "削除します。"_sj) != 1) return 0;
  SearchSpec query = BarcodeSpec();
  int r = collect_matches(record, &query);
  if (r != 0 || search_state().matchCount == 0) return r;
  return OpenMatchList(&query, MatchListMode::DELETION, record);
}

int record_screen(int existing, int position) {
  CdRecord work;
  if (existing) {
    if (GetListRecord(DATA, position, &work) != 0) return position;
  } else {
    ClearRecord(&work);
  }
  clear_from_row(1);
  screen_title_draw(3, 1);
  open_record_page();
  show_record(work);
  CdRecord& undo = g_undo;
  undo = work;
  const char* const* bar = kPageBar;
  // The deletion or new-registration list opened over the page to take an entry from.
  auto takeFrom = [&](int kind) {
    return Then([&, kind] {
      int entry = 0;
      ListResult result = ListResult::CANCELLED;
      PushScreen();
      int status = kind == DEL_ ? deletion_list(4, 10, LIST_PICK, &entry, &result)
                                : new_registration_list(4, 10, LIST_PICK, &entry, &result);
      PopScreen();
      if (status == 0) TakeEntry(kind, result == ListResult::TAKEN, entry, &work);
    });
  };
  auto look = [](int kind) {
    return [kind] {
      int entry = 0;
      ListResult result = ListResult::CLOSED;
      PushScreen();
      if (kind == DEL_)
        deletion_list(4, 10, LIST_EDIT, &entry, &result);
      else
        new_registration_list(4, 10, LIST_EDIT, &entry, &result);
      PopScreen();
      return Stay();
    };
  };
  KeyTable keys{"CDﾃﾞｰﾀ"_sj, {
      {{key::RETURN}, nullptr, "入力したｺｰﾄﾞのﾚｺｰﾄﾞを表示します。"_sj, Then([&] { show_record(work); })},
      {{FKey(1), key::ESC}, bar[0], "ﾃﾞｰﾀ画面を閉じます。"_sj, [] { return Leave(0); }},
      {{FKey(2)}, bar[1], "ﾍﾟｰｼﾞを消去します(F4 で戻せます)。"_sj, Then([&] {
         undo = work;
         ClearRecord(&work);
         show_record(work);
       })},
      {{FKey(3)}, bar[2], "項目を一つずつ編集します。"_sj, Then([&] {
         position = edit_record_form(&work, position);
         list_command_bar(kPageBar);
       })},
      {{FKey(4)}, bar[3], "消去や取得の前のﾍﾟｰｼﾞに戻します。"_sj, Then([&] {
         work = undo;
         show_record(work);
       })},
      {{FKey(5)}, bar[4], "抽出したﾃﾞｰﾀから取得します。"_sj, Then([&] {
         int ended = key::ESC;
         ExtractSpec result;
         extract_dialog(ExtractionListMode::PICK, &ended, &result);
         if (ended == key::RETURN)
           TakeEntry(REF_, result.listResult == ExtractionResult::CHOSEN, result.chosenEntry, &work);
       })},
      {{FKey(6)}, bar[5], "ﾃﾞｰﾀﾍﾞｰｽに登録します。"_sj, Then([&] { register_record(&work); })},
      {{FKey(7)}, bar[6], "同じﾊﾞｰｺｰﾄﾞのﾚｺｰﾄﾞを削除します。"_sj, Then([&] { delete_by_barcode(work); })},
      {{FKey(8)}, bar[7], "削除ﾃﾞｰﾀから取得します(復活)。"_sj, takeFrom(DEL_)},
      {{FKey(9)}, bar[8], "登録日時ﾃﾞｰﾀから取得します。"_sj, takeFrom(NEW_)},
      {{FKey(10)}, bar[9], "追加ﾃﾞｰﾀから取得します。"_sj, Then([&] {
         command_bar_mark(attr::MARKED_SLOT, 9);
         int ended = key::RETURN;
         bool ready = data_file_state().loaded[ADD_] || (LoadOrSaveByName(ADD_, false, FILE_READ, &ended) == 0 && ended == key::RETURN);
         if (ready) {
           int entry = 0;
           ListResult result = ListResult::CANCELLED;
           PushScreen();
           int status = addition_list(0, 10, LIST_PICK, &entry, &result);
           PopScreen();
           if (status == 0) TakeEntry(ADD_, result == ListResult::TAKEN, entry, &work);
         }
         command_bar_mark(attr::COMMAND_BAR, 9);
       })},
      {{ShiftFKey(8)}, nullptr, "削除ﾃﾞｰﾀの一覧を開きます。"_sj, look(DEL_)},
      {{ShiftFKey(9)}, nullptr, "登録日時ﾃﾞｰﾀの一覧を開きます。"_sj, look(NEW_)},
  }};
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  for (;;) {
    int k = 0, found = 0, p = position;
    if (lookup_code(1, 1, 2, 21, &work, &k, &p, &found) != 0) break;
    position = p;
    KeyStep step;
    if (run_key_entry(keys, static_cast<KeyCode>(k), &step) && step.outcome == KeyOutcome::LEAVE) break;
  }
  clear_from_row(1);
  return position;
}

}  // namespace velm
