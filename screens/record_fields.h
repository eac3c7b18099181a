#pragma once
// The thirteen fields of the record page as the page shows them and its edit form edits
// them, and what the page and the form share.

#include <cstdint>
#include <string>

#include "core/cd_record.h"
#include "ui/console.h"

namespace velm {

// What a field holds, and so how it is shown and edited.
enum class RecordFieldType { TEXT_CODE, TEXT_FREE, TIME, DATE, COUNT, KIND, INFO };

// The fields in the page's order, one a row from FIRST_FIELD_ROW.
enum RecordFieldIndex {
  FIELD_BARCODE,
  FIELD_USER_CODE,
  FIELD_ARTIST_CODE,
  FIELD_TITLE,
  FIELD_ARTIST,
  FIELD_TIME,
  FIELD_RELEASE_DATE,
  FIELD_REGISTRATION_DATE,
  FIELD_RENTAL_START,
  FIELD_TRACK_COUNT,
  FIELD_TRACK_POSITION,
  FIELD_KIND,
  FIELD_INFO,
  RECORD_FIELD_COUNT,
};

// A field: its label (Shift-JIS), its type, and its width.
struct RecordField {
  const char* label;
  RecordFieldType type;
  int width;  // texts: bytes; numbers: digits
};
// The fields by their RecordFieldIndex.
extern const RecordField RECORD_FIELDS[RECORD_FIELD_COUNT];
// Where the fields are: the first one's row, and the columns of the values and labels.
constexpr int FIRST_FIELD_ROW = 5, VALUE_COLUMN = 26, LABEL_COLUMN = 4;

// The text a text field of `r` is (the codes, the title, the artist).
char* field_text(CdRecord* r, int field);
// The number a count field of `r` is (the track count or position).
int16_t* field_count(CdRecord* r, int field);
// The date a date field of `r` is (release, registration or rental start).
CalendarDate* field_date(CdRecord* r, int field);
// A field's value as the page shows it: "[ value ]".
std::string field_value_text(const CdRecord& record, int field);
// The label of a field painted in `a` (the form's current field in attr::CURRENT).
void paint_field_label(int field, TextAttribute a);
// A typed code without its trailing blanks.
std::string trimmed_code(const std::string& s);
// `text` into a record's text field of `size` bytes.
void set_field_text(char* slot, int size, const std::string& text);
// The page's undo copy: kept when the page opens and before a clear, by the page or its
// edit form.
CdRecord& record_page_undo();

}  // namespace velm
