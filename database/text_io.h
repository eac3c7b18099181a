#pragma once
// The database as comma-separated text (fifteen fields per line, Shift-JIS, CR LF) and the
// plain-text listing of a distribution result.

#include <string>

#include "distribution/distribution.h"

namespace velm {

// One record as a CSV line, without the line end.
std::string FormatCsvLine(const CdRecord& r);
int write_csv(const char* path, int kind, int count);
// Imports into the addition list; 0, or -1 when the file cannot be read or the user stops.
int read_csv(const char* path);
// 0 (imported or skipped), or -1 when the user stops the import.
int parse_csv_line(const char* line);
int write_distribution_text(const char* path, const DistributionResult& result);

struct CsvImportState {
  int validLines = 0;
  int imported = 0;
  int replaced = 0;  // characters of a UTF-8 file that Shift-JIS does not have
};
CsvImportState& csv_import_state();

}  // namespace velm
