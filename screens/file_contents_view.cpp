/*
 * Draws the frame and headings, checks and decodes the header of a data file, then lists its first
 * records one at a time, so a long file costs no more reads than a screenful. The frame goes up
 * before the file is touched, and a failed read ends the view early with ESC. Otherwise the key
 * table decides whether RETURN or ESC goes back to the caller.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "screens/file_browser.h"
#include "storage/data_file.h"
#include "storage/data_file_format.h"
#include "storage/file_access.h"
#include "storage/scrambler.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The heading of the file contents view: white, underlined.
constexpr TextAttribute CONTENTS_HEADING_ATTRIBUTE = 0xE9;

}  // namespace

int ShowFileContents(const std::string& path, int kind, const char* comment) {
  clear_from_row(1);
  char line[160];
  std::snprintf(line, sizeof line, "メモ = [ %-*s ]"_sj, 60, comment ? comment : "");
  put_text_at(2, 2, line);
  frame_draw(0, 3, 80, 18, "", attr::PANEL);
  set_attribute(CONTENTS_HEADING_ATTRIBUTE);
  put_text_at(1, 4, " № [  タ  イ  ト  ル    ][  ア ー チ ス ト  ][位置 ][発売日    ][ﾚﾝﾀﾙ開始日] "_sj);
  reset_attribute();
  std::snprintf(line, sizeof line, "PATH = [ %-*s ]", 64, path.c_str());
  put_text_at(2, 21, line);
  const char* labels[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", " 選択"_sj};
  command_bar_draw(labels, attr::COMMAND_BAR);
  // A read failure shows its error (the header test shows its own) and ends the view as
  // ESC does: the file is not offered for choosing.
  if (ReadDataFileHeader(path.c_str(), kind + 1) != 0) return key::ESC;
  uint8_t head[DATA_FILE_RECORDS_OFFSET];
  if (ReadWholeFile(path.c_str(), head, sizeof head) != 0) {
    ShowFileError();
    return key::ESC;
  }
  DataFileHeader h;
  DecodeHeader(head, &h);
  DataFileInfo info;
  DecodeInfo(head + 128, &info);
  // A negative count gives no rows. The limit of 15 is the room in the frame: it covers rows 3 to
  // 20, and the records take rows 5 to 19 below the heading.
  int shown = std::min<int>(std::max<int>(info.recordCount, 0), 15);
  for (int i = 0; i < shown; ++i) {
    uint8_t image[CD_RECORD_SIZE];
    if (ReadAt(path.c_str(), image, sizeof image, DATA_FILE_RECORDS_OFFSET + i * CD_RECORD_SIZE) != 0) {
      ShowFileError();
      return key::ESC;
    }
    // Has to come before DecodeRecord, which expects the plain image; the information block and
    // the format version say whether and how it is done.
    if (info.scrambleFlag != 0) UnscrambleRecordImage(image, info.scrambledKind, h.formatVersion == 2);
    CdRecord r;
    DecodeRecord(image, &r);
    // The texts are ended here because fit_to_width takes them as C strings.
    TerminateRecordTexts(&r);
    char title[32], artist[32];
    fit_to_width(title, r.title, 20);
    fit_to_width(artist, r.artist, 18);
    std::snprintf(line, sizeof line, " %2d [%-*s][%-*s][%2d/%2d][%-*s][%-*s] ", i + 1, 20, title, 18, artist,
                  r.trackPosition, r.trackCount, 10, FormatDate(r.releaseDate).c_str(), 10,
                  FormatDate(r.rentalStartDate).c_str());
    put_text_at(1, 5 + i, line);
  }
  KeyTable keys{"ﾌｧｲﾙの中身"_sj, {
      {{key::RETURN, FKey(10)}, nullptr, "このﾌｧｲﾙを選びます。"_sj, [] { return Leave(key::RETURN); }},
      {{key::ESC, ' ', key::F1}, nullptr, "一覧に戻ります。"_sj, [] { return Leave(key::ESC); }},
  }};
  add_help_entry(keys);
  for (;;) {
    KeyStep step;
    // A key that does not leave the view is passed over and the next one is read.
    if (run_key_entry(keys, read_key(0), &step) && step.outcome == KeyOutcome::LEAVE) return step.value;
  }
}

}  // namespace velm
