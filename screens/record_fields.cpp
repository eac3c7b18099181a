/*
 * Turns the fields of one record into the texts of the record page and gives the edit form direct
 * access to them. RECORD_FIELDS ties a field's index to its label, type and width;
 * field_value_text switches on the type and fetches the value through field_text, field_count or
 * field_date, which return pointers into the record they are given. show_record walks the table
 * and draws one row per entry, so the table must keep the order of RecordFieldIndex.
 */
#include "screens/record_fields.h"

#include <algorithm>
#include <cstdio>

#include "core/correction.h"
#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "screens/record_screen.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
using velm::operator""_sj;

namespace velm {

using enum RecordFieldType;

const RecordField RECORD_FIELDS[RECORD_FIELD_COUNT] = {
    {"ﾊﾞｰｺｰﾄﾞ"_sj, TEXT_CODE, 14},     {"ﾕｰｻﾞｰｺｰﾄﾞ"_sj, TEXT_CODE, 14}, {"ｱｰﾁｽﾄｺｰﾄﾞ"_sj, TEXT_CODE, 30},
    {"タイトル名"_sj, TEXT_FREE, 40},  {"アーチスト名"_sj, TEXT_FREE, 40}, {"時間"_sj, TIME, 6},
    {"発売日"_sj, DATE, 8},            {"ﾃﾞｰﾀ登録日"_sj, DATE, 8},      {"ﾚﾝﾀﾙ開始日"_sj, DATE, 8},
    {"CD内登録曲数"_sj, COUNT, 2},     {"CD内位置"_sj, COUNT, 2},       {"CDの種類"_sj, KIND, 8},
    {"情報属性"_sj, INFO, 6},
};

// An index without a case of its own gives the artist, so the caller must already know that the
// field is a text.
char* field_text(CdRecord* r, int field) {
  switch (field) {
    case FIELD_BARCODE: return r->barcode;
    case FIELD_USER_CODE: return r->userCode;
    case FIELD_ARTIST_CODE: return r->artistCode;
    case FIELD_TITLE: return r->title;
    default: return r->artist;
  }
}

int16_t* field_count(CdRecord* r, int field) { return field == FIELD_TRACK_COUNT ? &r->trackCount : &r->trackPosition; }

CalendarDate* field_date(CdRecord* r, int field) {
  return field == FIELD_RELEASE_DATE        ? &r->releaseDate
         : field == FIELD_REGISTRATION_DATE ? &r->dataRegistrationDate
                                            : &r->rentalStartDate;
}

std::string field_value_text(const CdRecord& record, int field) {
  // The accessors take a non-const pointer, so they work on a local copy and the caller's record
  // stays untouched.
  CdRecord r = record;
  char text[96];
  const RecordField& f = RECORD_FIELDS[field];
  switch (f.type) {
    case TEXT_CODE:
    case TEXT_FREE: {
      char cut[64];
      copy_columns(cut, field_text(&r, field), f.width);
      std::snprintf(text, sizeof text, "[ %-*s ]", f.width, cut);
      break;
    }
    case TIME:
      // The time goes through the same correction, direction 0, as in ShownMinuteSecond, so the
      // page and the form agree on it.
      std::snprintf(text, sizeof text, "[ %s ]", FormatPlayingTime(ApplyCorrection(0, r.time)).c_str());
      break;
    case DATE: std::snprintf(text, sizeof text, "[ %s ]", FormatDate(*field_date(&r, field)).c_str()); break;
    case COUNT: std::snprintf(text, sizeof text, "[ %2d ]", *field_count(&r, field)); break;
    // A kind outside 0 to 4 shows the nearest name instead of reading past the table.
    case KIND: std::snprintf(text, sizeof text, "[ %-*s ]", 8, KIND_NAMES[std::clamp<int>(r.kind, 0, 4)]); break;
    case INFO:
      std::snprintf(text, sizeof text, "[ %-*s ]", 6, INFO_ATTRIBUTE_NAMES[std::clamp<int>(r.infoAttribute, 0, 2)]);
      break;
  }
  return text;
}

// The bar covers columns 3 to 24: it starts one column left of the label and stops short of the
// values at 26.
void paint_field_label(int field, TextAttribute a) { paint_rect(3, FIRST_FIELD_ROW + field, 22, 1, a); }

// "12  " has its last non-blank at index 1, so two characters are kept; a text of blanks alone
// becomes empty.
std::string trimmed_code(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// A longer text is cut to size - 1 bytes and is still terminated, so `size` must be the real size
// of the slot.
void set_field_text(char* slot, int size, const std::string& text) { std::snprintf(slot, size, "%s", text.c_str()); }

CdRecord& record_page_undo() {
  static CdRecord undo;
  return undo;
}

MinuteSecond ShownMinuteSecond(PlayingTime stored) { return SecondsToMinuteSecond(ApplyCorrection(0, stored)); }
PlayingTime StoredTime(MinuteSecond typed) { return ApplyCorrection(1, MinuteSecondToSeconds(typed)); }

void open_record_page() {
  Window w = box_window(0, 3, 80, 17, attr::PANEL);
  text_wind_open(w);
}

void show_record(const CdRecord& record) {
  set_attribute(attr::NORMAL);
  for (int i = 0; i < RECORD_FIELD_COUNT; ++i) {
    char label[24];
    std::snprintf(label, sizeof label, "%s", RECORD_FIELDS[i].label);
    put_text_at(LABEL_COLUMN, FIRST_FIELD_ROW + i, label);
    // Blanks go down first, or a shorter value would leave the tail of the one before. The widest
    // value, 40 bytes and its brackets, takes 44 of the 50 columns.
    char blank[52];
    make_blanks(blank, 50);
    put_text_at(VALUE_COLUMN, FIRST_FIELD_ROW + i, blank);
    put_text_at(VALUE_COLUMN, FIRST_FIELD_ROW + i, field_value_text(record, i).c_str());
  }
  reset_attribute();
}

}  // namespace velm
