#pragma once
// The file-name window and the text exports that ask for a file name.

#include <string>

#include "distribution/distribution.h"

namespace velm {

// Edits `name` in a small window (direction 0 READ, 1 WRITE); blanks are removed
// afterwards. Returns the key that ended the field (13 or 27).
int file_name_window(int column, int row, int direction, int width, std::string& name);

// The remembered names of the run: the import, the export and the distribution listing.
struct TextFileNames {
  std::string import, exportName, listing;
};
TextFileNames& text_file_names();

// Only while data files are written unscrambled (-NOTCIPHER); otherwise nothing happens.
int text_export(int kind, int count);
int distribution_text_export(const DistributionResult& result);

}  // namespace velm
