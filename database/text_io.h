#pragma once
// The database as comma-separated text (fifteen fields per line, Shift-JIS, CR LF) and the
// plain-text listing of a distribution result.

#include <string>

#include "core/cd_record.h"

namespace velm {

// What an export changed so that the import reads every line back: the commas,
// semicolons and quotes inside texts written full-width, and the texts that then had to
// be cut to their width.
struct CsvExportCounts {
  int replaced = 0;
  int shortened = 0;
};
// One record as a CSV line, without the line end. The format has no escape, so a ',', ';'
// or '"' inside a text is written as its full-width form (counted in *counts).
std::string FormatCsvLine(const CdRecord& r, CsvExportCounts* counts = nullptr);
// The used records of the first `count` slots of list `kind` written to `path` as CSV
// (the errors shown); 0, -1, or the file error.
int write_csv(const char* path, int kind, int count);
// Imports into the addition list; 0, or -1 when the file cannot be read or the user stops.
int read_csv(const char* path);
// 0 (imported or skipped), or -1 when the user stops the import.
int parse_csv_line(const char* line);

// The rules of parse_csv_line without its messages and without the list: a cleaned line
// (comment, line breaks, TABs, unquoted blanks and quotes removed) into a record.
struct CsvFieldError {
  int field = -1;
  const char* message = nullptr;  // nullptr: the time or date parser reported it
  std::string rest;               // the line from the failing field on
};
// A cleaned line as a record: false with *error where a field does not read.
bool ParseCsvRecord(const std::string& line, CdRecord* record, CsvFieldError* error);
// A raw line cleaned as ParseCsvRecord wants it.
std::string CleanCsvLine(const char* raw);

// The counts of the last import.
struct CsvImportState {
  int validLines = 0;
  int imported = 0;
  int replaced = 0;  // characters of a UTF-8 file that Shift-JIS does not have
  int refused = 0;   // lines that gave no record: invalid, or refused by the record checks
};
// The counts of the last import, for its counts box.
CsvImportState& csv_import_state();

}  // namespace velm
