/*
 * Writes the three lists of a result to a text file, each non-empty one under its heading, and
 * shows any file error itself. Writing stops at the first failure, but the file is closed on that
 * path too before the error is shown and returned.
 */
#include "distribution/result_export.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/time_values.h"
#include "storage/file_access.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// A field that fills its array without a terminator is read only up to `size`.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

int write_distribution_text(const char* path, const DistributionResult& result) {
  std::FILE* f = OpenWriteText(path);
  if (!f) {
    ShowFileError();
    return -1;
  }
  const char* const* headings = SIDE_HEADINGS;
  const int16_t* lists[3] = {result.sideA, result.sideB, result.notRecorded};
  const int counts[3] = {result.countA, result.countB, result.countNotRecorded};
  for (int l = 0; l < 3; ++l) {
    if (counts[l] <= 0) continue;
    if (WriteCrLfLine(f, path, headings[l]) != 0) break;
    for (int i = 0; i < counts[l] && i < MAX_TAPE_TRACKS; ++i) {
      int position = lists[l][i];
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      char line[256];
      std::snprintf(line, sizeof line, "%2d %-*s %-*s %-*s %2d", i + 1, 40, Text(r.title, sizeof r.title).c_str(), 40,
                    Text(r.artist, sizeof r.artist).c_str(), 8, FormatPlayingTime(r.time).c_str(), result.order[position - 1] + 1);
      if (WriteCrLfLine(f, path, line) != 0) break;
    }
    // The break inside the track loop leaves only that loop; this one ends the listing.
    if (LastFileError() != 0) break;
  }
  // Read before closing, so that an earlier write error takes precedence over one from CloseFile.
  int error = LastFileError();
  int closeError = CloseFile(f, path);
  if (error == 0) error = closeError;
  if (error != 0) {
    SetFileError(error);
    ShowFileError();
    return error;
  }
  ShowSaveWarnings();
  return 0;
}

}  // namespace velm
