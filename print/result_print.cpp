/*
 * Prints a distribution result as two sides and the tracks not recorded, each with its heading and
 * one line per track. PrintResult opens the printer, walks the three position lists into
 * result.records and ends with FinishListJob; PrintResultCopies repeats that whole run for each
 * copy. The line and page counts are handed to CheckPageBreak before each track line, so every
 * printed line must be added to them.
 */
#include "print/result_print.h"

#include <cstdio>
#include <string>
#include <vector>

#include "print/list_printer.h"
#include "core/user_port.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

int PrintResult(const DistributionResult& result, int shuffleNumber) {
  const PrinterSettings settings = LoadPrinterSettings();
  User().KeepStatusRow();
  User().StatusMessage("印刷中です."_sj);
  if (OpenPrinter(settings) == PRINTER_CANCELLED) {
    User().EndStatus();
    return -1;
  }
  if (settings.pageBreak == PAGE_BREAK_AT_BOUNDARY) EnsureFreeLines(9, settings.linesPerPage);
  int page = 1;
  PrintPageHeader(page, shuffleNumber);
  int lines = 3;
  const char* const* headings = SIDE_HEADINGS;
  const int16_t* lists[3] = {result.sideA, result.sideB, result.notRecorded};
  const int counts[3] = {result.countA, result.countB, result.countNotRecorded};
  for (int l = 0; l < 3; ++l) {
    if (counts[l] <= 0) continue;
    if (l == 2) {
      PrintNewLines(1);
      ++lines;
    }
    PrintText(headings[l]);
    PrintNewLines(1);
    ++lines;
    int64_t total = 0;
    // Counts the tracks accepted, so the first gets the leader even after a skipped position. With
    // leader 10, gap 4 and tracks of 200 and 180, a side shows 210, then 394; tracks not recorded
    // are summed without either.
    int shown = 0;
    for (int i = 0; i < counts[l] && i < MAX_TAPE_TRACKS; ++i) {
      int position = lists[l][i];
      // Positions count from 1; one out of range is left out, though the printed number i + 1
      // still moves on.
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      total += r.time;
      // A side's running total holds its leader and the gaps so far, as the screen's does.
      if (l < 2) total += shown++ == 0 ? result.padding.leader : result.padding.gap;
      CheckPageBreak(settings, &lines, &page, 6, shuffleNumber);
      char title[40], artist[32], line[512];
      copy_columns(title, r.title, 30);
      copy_columns(artist, r.artist, 22);
      std::snprintf(line, sizeof line, "  %2d %-*s %-*s %*s %-*s %2d", i + 1, 30, title, 22, artist, 5,
                    FormatShortPlayingTime(r.time).c_str(), 8,
                    FormatPlayingTime(static_cast<int32_t>(total)).c_str(), result.order[position - 1] + 1);
      PrintText(CutToLineWidth(line, settings.charsPerLine, false).c_str());
      PrintNewLines(1);
      ++lines;
    }
  }
  FinishListJob(settings, lines);
  return 0;
}

int PrintResultCopies(const DistributionResult& result, int shuffleNumber) {
  const PrinterSettings settings = LoadPrinterSettings();
  // A setting below 1 still prints one copy.
  int copies = settings.copies < 1 ? 1 : settings.copies;
  for (int c = 0; c < copies; ++c)
    if (PrintResult(result, shuffleNumber) != 0) return -1;
  return 0;
}

}  // namespace velm
