/*
 * Turns a distribution result into positioned lines of text and refuses results whose lists are
 * inconsistent. TargetLines, BuildReport and PlainListLines each fill their own ReportBuilder,
 * which lays out the columns and applies the quoted comma form, then take its lines. BuildReport
 * changes the caller's result in place, and its order of steps matters: tracks that took no part
 * are appended, the lists are checked, and what follows indexes by positions the check has
 * accepted.
 */
#include "distribution/report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/error_reporter.h"
#include "distribution/optimiser_steps.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// What CheckResultLists found, as the error box numbers it: a position outside the set in
// side A, side B or the tracks not recorded; fewer tracks than the input set; a track in
// two places; a registration number twice.
enum ListFault { BROKEN_SIDE_A = 1, BROKEN_SIDE_B = 2, BROKEN_NOT_RECORDED = 3, TRACKS_MISSING = 4, TRACK_TWICE = 5,
                 TRACK_REPEATED = 6 };

bool CsvForm(const DistributionSettings& s) { return s.csvForm != 0; }

// A printf width pads but never shortens, so text is cut before it is formatted. `bytes` has to
// stay below the 64 of the buffer; the callers here pass 26.
std::string Cut(const char* text, int bytes) {
  char out[64];
  copy_columns(out, text, bytes);
  return out;
}

// The lines of one report, each made as it is drawn: in the quoted comma form a heading
// line gets ";" in front, and no line keeps a line break.
class ReportBuilder {
 public:
  explicit ReportBuilder(const DistributionSettings& s) : s_(s) {}

  void Line(ReportLineKind kind, int column, int row, bool heading, const char* text,
            const std::string& registration = "") {
    char line[1024];
    std::snprintf(line, sizeof line, CsvForm(s_) && heading ? ";%s" : "%s", text);
    remove_line_breaks(line);
    lines_.push_back(ReportLine{kind, column, row, line, registration});
  }

  // One track line of a section.
  void Track(int column, int row, int number, const CdRecord& r, int32_t runningTotal, int registration) {
    char line[1024];
    const std::string title = Cut(r.title, 26), artist = Cut(r.artist, 26);
    const std::string time = FormatPlayingTime(r.time);
    if (CsvForm(s_)) {
      std::snprintf(line, sizeof line, " \"%-*s\",\"%-*s\",%*s,%-*s", 26, title.c_str(), 26, artist.c_str(), 8,
                    time.c_str(), 10, FormatDate(r.releaseDate).c_str());
      Line(ReportLineKind::TRACK, column, row, false, line);
      return;
    }
    std::snprintf(line, sizeof line, "%2d %-*s %-*s %*s %-*s", number, 26, title.c_str(), 26, artist.c_str(), 8,
                  time.c_str(), 8, FormatPlayingTime(runningTotal).c_str());
    char registrationText[16];
    std::snprintf(registrationText, sizeof registrationText, " %3d", registration);
    Line(ReportLineKind::TRACK, column, row, false, line, registrationText);
  }

  // A section: its heading and its tracks from `row`, each with the running total of the
  // section, which for a side holds its leader and the gaps between its tracks so far;
  // returns the section total.
  int32_t Section(int column, int* row, const char* heading, const DistributionResult& result, const int16_t* list,
                  int count, const SidePadding& padding) {
    Line(ReportLineKind::HEADING, column, (*row)++, true, heading);
    int64_t total = 0;
    int shown = 0;
    for (int i = 0; i < count && i < MAX_TAPE_TRACKS; ++i) {
      int position = list[i];
      if (position < 1 || position > MAX_TAPE_TRACKS) continue;
      const CdRecord& r = result.records[position - 1];
      total += r.time;
      // The first track drawn brings the leader, each later one a gap: with leader 5, gap 2 and
      // times 100 and 200 the running totals are 105 and 307. Counting tracks drawn, not `i`,
      // keeps the leader when the first entry is skipped.
      total += shown++ == 0 ? padding.leader : padding.gap;
      Track(column, (*row)++, i + 1, r, static_cast<int32_t>(total), result.order[position - 1] + 1);
    }
    return static_cast<int32_t>(total);
  }

  void Total(ReportLineKind kind, int column, int row, const char* label, int32_t value) {
    char line[128];
    // The value starts at column 57 (50 blanks, 6 for the label, a space), where a track line's
    // time field starts: 2+1+26+1+26+1. In the comma form the leading ";" and the extra blank make
    // it 59, again the time field. BuildReport adds 9 columns to reach the running total at 66.
    std::snprintf(line, sizeof line, "%*s%*s %s", CsvForm(s_) ? 51 : 50, "", 6, label, FormatPlayingTime(value).c_str());
    Line(kind, column, row, true, line);
  }

  // Moves the lines out, so it has to be the last call on a builder.
  std::vector<ReportLine> Take() { return std::move(lines_); }

 private:
  const DistributionSettings& s_;
  std::vector<ReportLine> lines_;
};

}  // namespace

std::vector<ReportLine> TargetLines(const DistributionSettings& s, const DistributionResult& result) {
  ReportBuilder b(s);
  char text[64];
  std::snprintf(text, sizeof text, "目標=[%s]"_sj, FormatPlayingTime(result.target).c_str());
  b.Line(ReportLineKind::TARGET, 0, 0, true, text);
  std::snprintf(text, sizeof text, "有効=[%s]"_sj, FormatPlayingTime(s.effectiveDifference).c_str());
  b.Line(ReportLineKind::TARGET, 18, 0, true, text);
  return b.Take();
}

int BuildReport(const DistributionSettings& s, const DistributionResult& input, DistributionResult* result, int code,
                bool finalise, Report* report, const SidePadding& padding) {
  *report = Report{};
  // This has to come before the check, which would otherwise count the tracks that took no part as
  // missing.
  FinaliseResultTrailing(input, result);
  if (CheckResultLists(input, *result) != LISTS_OK) return -1;
  if (finalise) FinaliseResultOrder(s, input, result, code);
  ReportBuilder b(s);
  int r = 0;
  const int32_t a = b.Section(0, &r, SIDE_HEADINGS[0], *result, result->sideA, result->countA, padding);
  const int32_t bTotal = b.Section(0, &r, SIDE_HEADINGS[1], *result, result->sideB, result->countB, padding);
  // `r` is not advanced here, so the heading of the tracks not recorded goes on the same row as
  // the difference.
  if (code == RESULT_OK || code == OUTSIDE_WINDOW)
    b.Total(ReportLineKind::DIFFERENCE, 9, r, "ABの差"_sj, std::abs(a - bTotal));
  if (result->countNotRecorded > 0)
    b.Section(0, &r, SIDE_HEADINGS[2], *result, result->notRecorded, result->countNotRecorded, SidePadding{});
  report->lines = b.Take();

  // All three lists must be non-empty, because the test reads the last entry of each side and the
  // first one left out. That is enough when each list is in registration order: sides ending in 3
  // and 6 with 5 left out first give a failure, since 6 > 5.
  if (s.registrationOrderFirst == SETTING_ON && result->countA > 0 && result->countB > 0 && result->countNotRecorded > 0) {
    auto registration = [&](int16_t position) { return result->order[position - 1] + 1; };
    int firstNotRecorded = registration(result->notRecorded[0]);
    report->registrationOrderFailed = registration(result->sideA[result->countA - 1]) > firstNotRecorded ||
                                      registration(result->sideB[result->countB - 1]) > firstNotRecorded;
  }
  return 0;
}

std::vector<ReportLine> PlainListLines(const DistributionSettings& s, const DistributionResult& input,
                                       const SidePadding& padding) {
  ReportBuilder b(s);
  int64_t total = 0;
  for (int i = 0; i < input.count && i < MAX_TAPE_TRACKS; ++i) {
    const CdRecord& r = input.records[i];
    // `total` grows only after the line is made, so the running total in the line adds this
    // silence and the track's own time itself.
    const int64_t silence = i == 0 ? padding.leader : padding.gap;
    char line[1024];
    const std::string title = Cut(r.title, 26), artist = Cut(r.artist, 26);
    if (CsvForm(s)) {
      std::snprintf(line, sizeof line, "\"%-*s\",\"%-*s\",%-*s,%-*s", 26, title.c_str(), 26, artist.c_str(), 8,
                    FormatPlayingTime(r.time).c_str(), 10, FormatDate(r.releaseDate).c_str());
      b.Line(ReportLineKind::TRACK, 0, i, true, line);
    } else {
      std::snprintf(line, sizeof line, "%2d %-*s %-*s %-*s %-*s", i + 1, 26, title.c_str(), 26, artist.c_str(), 8,
                    FormatPlayingTime(r.time).c_str(), 8,
                    FormatPlayingTime(static_cast<int32_t>(total + silence + r.time)).c_str());
      char number[16];
      std::snprintf(number, sizeof number, " %3d", i + 1);
      b.Line(ReportLineKind::TRACK, 0, i, false, line, number);
    }
    total += silence + r.time;
  }
  b.Total(ReportLineKind::TOTAL, 0, input.count, "総時間"_sj, static_cast<int32_t>(total));
  return b.Take();
}

int CheckResultLists(const DistributionResult& input, const DistributionResult& result) {
  int counts[MAX_TAPE_TRACKS] = {};
  int collected[3 * MAX_TAPE_TRACKS];
  int n = 0;
  int code = LISTS_OK;
  const int16_t* lists[3] = {result.sideA, result.sideB, result.notRecorded};
  const int sizes[3] = {result.countA, result.countB, result.countNotRecorded};
  for (int l = 0; l < 3 && code == LISTS_OK; ++l) {
    for (int i = 0; i < sizes[l]; ++i) {
      // An index past the array becomes position 0, and a bad position becomes the number
      // MAX_TAPE_TRACKS, which the next test refuses. So an oversized count is reported as a fault
      // of its list (1, 2 or 3 by `l`) without reading beyond the arrays.
      int position = i < MAX_TAPE_TRACKS ? lists[l][i] : 0;
      int number = position >= 1 && position <= MAX_TAPE_TRACKS ? result.order[position - 1] : MAX_TAPE_TRACKS;
      if (number < 0 || number >= MAX_TAPE_TRACKS || n >= MAX_TAPE_TRACKS) {
        code = BROKEN_SIDE_A + l;
        break;
      }
      ++counts[number];
      collected[n++] = number;
    }
  }
  if (code == LISTS_OK && n < input.count) code = TRACKS_MISSING;
  if (code == LISTS_OK) {
    for (int k = 0; k < std::min<int>(MAX_TAPE_TRACKS, input.count); ++k)
      if (counts[k] > 1) code = TRACK_TWICE;
  }
  // The counts above cover only numbers below input.count. Sorting puts equal numbers side by
  // side, so this pass finds a repeat among the higher ones, which gets its own fault code.
  if (code == LISTS_OK) {
    std::sort(collected, collected + n);
    for (int i = 1; i < n; ++i)
      if (collected[i] == collected[i - 1]) code = TRACK_REPEATED;
  }
  if (code == LISTS_OK) return LISTS_OK;
  char text[64];
  std::snprintf(text, sizeof text, "Program error!(code=%d)", code);
  ReportError(text, nullptr);
  return LISTS_BROKEN;
}

}  // namespace velm
