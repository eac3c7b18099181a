/*
 * Runs the settings menu and the mode, path, correction and printer screens. Each of these screens
 * edits a working copy through a Form whose callbacks refer to that copy, and run_form gives the
 * screen's result. The copy reaches the system control data when the leave question calls its save
 * callback, just before the file is written; PendingSettingsEdits gets a callback that stores the
 * same copy while the form runs. A nonzero result from a screen ends the menu loop and goes on to
 * its caller.
 */
#include "screens/settings_screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "storage/folder_guard.h"
#include "core/correction.h"
#include "screens/screen_stack.h"
#include "screens/label_settings_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "core/text_util.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char* const SETTINGS_MENU_ENTRIES[6] = {"ｼｽﾃﾑﾓｰﾄﾞ  設定"_sj, "誤差補正  設定"_sj, "ｼｽﾃﾑﾊﾟｽ   設定"_sj,
                                              "ﾌﾟﾘﾝﾀｰ    設定"_sj, "ﾗﾍﾞﾙ印刷  設定"_sj, "終          了"_sj};
// What a path may hold beside digits and letters; the blank and the forward slash are not among
// them.
const char PATH_CHARACTERS[] = "$&#%'-@_^(){}~!.\\:";

namespace {

const char* const kExitOnly[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};

void Title(const char* text) {
  set_attribute(0xA1);
  put_text_at(2, 2, text);
  reset_attribute();
}

// The leave question of a settings screen. `save` writes the working copy back and
// returns the file result. Returns -1 to stay, or the screen's result.
int AskLeave(int row, bool* saveFailed, const std::function<int()>& save) {
  // saveFailed points to a flag of the calling screen, declared outside its key callback, so a
  // failed save is still known when the question is asked again.
  return form_ask_leave(row, saveFailed, save, [] { return LoadSystemControl(0); });
}

// What the leave question's answer makes of the form: -1 stays, else it leaves with it.
KeyStep LeaveStep(int answer) { return answer < 0 ? Stay() : Leave(answer); }

// ---- modes ----

struct ModeRow {
  const char* label;
  int offset;
};
// The choice words are part of the label text, so their spacing must fit the cells the form lays
// over them. The text starts at column 4 and the first word 19 columns into it, at column 23,
// inside the first cell, which covers columns 21 to 28.
const ModeRow kModeRows[5] = {
    {"ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ   :   作成   非作成"_sj, sysoff::BACKUP_FILES},
    {"ＣＲＴモード   :   白黒   カラー"_sj, sysoff::CRT_MODE},
    {"検索ｺｰﾄﾞﾓｰﾄﾞ   :   ﾊﾞｰ    ｱｰﾁｽﾄ"_sj, sysoff::SEARCH_CODE_MODE},
    {"CDﾃﾞｰﾀﾍﾞｰｽ並換 :   する   しない"_sj, sysoff::DATABASE_SORT},
    {"かな漢字制御   :   する   しない"_sj, sysoff::KANA_KANJI_CONTROL},
};

// ---- printer ----

struct PrinterField {
  const char* label;
  int row;
  int choiceWidth;  // 0: a number
  const char* const* choices;
  int choiceCount;
  int minimum, maximum;
};
const char* const kModels[4] = {"PR_201H", "LBP_406E", "ｴﾐｭﾚｰｼｮﾝ"_sj, "ESC/P"};
const char* const kPageBreaks[3] = {"する"_sj, "しない"_sj, "境界"_sj};
const char* const kFeeds[2] = {"しない"_sj, "する"_sj};
const char* const kEnlarge[2] = {"ﾀｲﾌﾟ１"_sj, "ﾀｲﾌﾟ２"_sj};
const PrinterField kPrinterFields[8] = {
    {"機  種"_sj, 6, 8, kModels, 4, 0, 3},
    {"用紙縦行数"_sj, 7, 0, nullptr, 0, 20, 200},
    {"１ページの縦行数"_sj, 8, 0, nullptr, 0, 20, 200},
    {"１行の横文字数"_sj, 9, 0, nullptr, 0, 60, 200},
    {"改頁"_sj, 10, 6, kPageBreaks, 3, 0, 2},
    {"用紙終端時改頁"_sj, 11, 6, kFeeds, 2, 0, 1},
    {"印字拡大モード"_sj, 12, 6, kEnlarge, 2, 0, 1},
    {"印刷部数"_sj, 13, 0, nullptr, 0, 1, 255},
};

// The index is the row of kPrinterFields, so both arrays must keep one order: field 3 is the
// characters per line in each. The pointer goes into `p` itself and lasts only as long as it.
int16_t* PrinterValue(PrinterSettings& p, int field) {
  int16_t* values[8] = {&p.model, &p.paperLines, &p.linesPerPage, &p.charsPerLine,
                        &p.pageBreak, &p.feedAtPaperEnd, &p.enlargeMode, &p.copies};
  return values[field];
}

// ---- correction ----

void ShowCorrection(CorrectionBlock& c) {
  char text[32];
  std::snprintf(text, sizeof text, "[ %-*s ]", 8, FormatPlayingTime(c.referenceDiscTime).c_str());
  put_text_at(18, 6, text);
  std::snprintf(text, sizeof text, "[ %-*s ]", 8, FormatPlayingTime(c.machineTime).c_str());
  put_text_at(18, 7, text);
  // The ratio goes back into the block shown, so the one saved with the times is the one last
  // displayed. While either time is zero it is 1.0, and CorrectionRatio is not called.
  c.correctionRatio = c.referenceDiscTime > 0 && c.machineTime > 0 ? CorrectionRatio(c.referenceDiscTime, c.machineTime)
                                                                   : 1.0;
  std::snprintf(text, sizeof text, "[ %12.5f ]", c.correctionRatio);
  put_text_at(18, 8, text);
}

}  // namespace

int RunSettingsMenu() {
  // Six entries fill six rows: a window of nine rows would hold seven, one more than the
  // entries, which the list drawing refuses.
  Window w = menu_window(2, 2, 18, 8, 0x25);
  MenuList l = menu_list(14, 6, SETTINGS_MENU_ENTRIES);
  static const char* const kHelps[6] = {
      "ﾊﾞｯｸｱｯﾌﾟ、画面の色、検索ｺｰﾄﾞ、並べ換え、かな漢字制御を設定します。"_sj,
      "基準ＣＤ時間と使用機械時間から補正率を決めます。"_sj, "ﾃﾞｰﾀﾌｧｲﾙのﾌｫﾙﾀﾞを設定します。"_sj,
      "一覧を印刷するﾌﾟﾘﾝﾀｰを設定します。"_sj, "ﾗﾍﾞﾙ印刷の形を設定します。"_sj, "ｼｽﾃﾑ設定を終わります。"_sj};
  const KeyTable keys = menu_keys("ｼｽﾃﾑ設定"_sj, SETTINGS_MENU_ENTRIES, 6, "ﾒｲﾝﾒﾆｭｰに戻ります。"_sj, kHelps);
  w.help = &keys;
  for (;;) {
    w.markedEntry = -1;
    text_wind_open(w);
    text_wind_data_print(w, l);
    command_bar_draw(kExitOnly, attr::COMMAND_BAR);
    // Bits 0 to 5 are the digits 1 to 6, one for each entry, and bit 28 the quit keys; the exit
    // mask 0x7F is f･1 to f･7.
    text_wind_hot_keys(0x3F | 1u << 28);
    text_wind_exit_keys(0x7F);
    KeyCode k = text_wind_select(w, l);
    if (k == key::ESC || k == key::F1) break;
    // f･2 to f･7 end the selection too but choose nothing; the menu is just drawn again.
    if (k != key::RETURN) continue;
    if (l.current == 5) break;
    text_wind_close(w);
    row23_clear();
    int result = 0;
    switch (l.current) {
      case 0: result = EditModeSettings(); break;
      case 1: result = EditCorrectionSettings(); break;
      case 2:
        result = EditPathSettings();
        // Checked only after a result of 0, as any other result ends the menu below.
        if (result == 0) CheckDataDirectories();
        break;
      case 3: result = EditPrinterSettings(); break;
      case 4: result = EditLabelSettings(0); break;
      default: break;
    }
    if (result != 0) {
      text_wind_close(w);
      return result;
    }
  }
  text_wind_close(w);
  return 0;
}

// The working copy is bytes 128 to 255 of the control data, taken raw. All 128 go back together,
// so bytes that no field shows return as they were when the screen opened.
int EditModeSettings() {
  SystemControl& sc = system_control();
  uint8_t work[128];
  std::memcpy(work, sc.bytes + 128, sizeof work);
  Title("[ システムコントロールモードの設定 ]"_sj);
  frame_draw(0, 4, 80, 9, "", attr::PANEL);
  for (int row = 0; row < 5; ++row) put_text_at(4, 6 + row, kModeRows[row].label);
  Form form;
  for (int row = 0; row < 5; ++row) {
    // The row offsets count from the start of the control data, the copy from byte 128: offset 130
    // would be work + 2.
    uint8_t* word = work + kModeRows[row].offset - 128;
    FormField f;
    f.kind = FieldKind::CHOICE;
    f.label = {3, 6 + row, 16};
    f.column = 21;
    f.row = 6 + row;
    f.count = 2;
    f.cellWidth = 8;
    // Any nonzero word marks the second choice: a stored 5 shows like 1, and stays 5 until the
    // field is set.
    f.get = [word] { return GetLe16(word) != 0 ? 1 : 0; };
    f.set = [word](int32_t v) { PutLe16(word, static_cast<int16_t>(v)); };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  auto apply = [&] { std::memcpy(sc.bytes + 128, work, sizeof work); };
  form.keys = form_keys("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾓｰﾄﾞの設定"_sj, true, false, [&] {
    return LeaveStep(AskLeave(13, &saveFailed, [&] {
      apply();
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  });
  form.wrap = false;
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  // Declared after `work` and `apply`, so it is destroyed before them, while what its callback
  // refers to still exists.
  PendingSettingsEdits pending(apply);
  const int result = run_form(form);
  clear_from_row(1);
  return result;
}

int EditPathSettings() {
  SystemControl& sc = system_control();
  const char* const labels[5] = {"①ｼｽﾃﾑﾃﾞｰﾀﾊﾟｽ"_sj, "②ｼｽﾃﾑ追加ﾃﾞｰﾀﾊﾟｽ"_sj, "③ﾃｷｽﾄ追加ﾃﾞｰﾀﾊﾟｽ"_sj, "④ﾗｲﾌﾞﾗﾘﾊﾟｽ"_sj,
                                 "⑤ﾃｷｽﾄﾃﾝﾎﾟﾗﾘ"_sj};
  const int offsets[5] = {sysoff::SYSTEM_DATA_PATH, sysoff::SYSTEM_ADD_DATA_PATH, sysoff::TEXT_ADD_DATA_PATH,
                          sysoff::LIBRARY_PATH, sysoff::TEXT_TEMP_PATH};
  std::string paths[5];
  for (int i = 0; i < 5; ++i) paths[i] = sc.Text(offsets[i]);
  std::string lines[5];
  const char* entries[5];
  auto rebuild = [&] {
    // Assigning a line can move its buffer, so its entry pointer is taken anew each time. A line
    // is 26 columns of label, a bracket, 40 of path and a bracket: 68, the list width given to
    // menu_list. Only the displayed path is cut; paths[i] keeps its full length.
    for (int i = 0; i < 5; ++i) {
      char cut[48];
      copy_columns(cut, paths[i].c_str(), 40);
      char line[128];
      std::snprintf(line, sizeof line, "%-*s[%-*s]", 26, labels[i], 40, cut);
      lines[i] = line;
      entries[i] = lines[i].c_str();
    }
  };
  rebuild();
  Title("[ システムコントロールパスの変更 ]"_sj);
  Window w = menu_window(4, 4, 72, 7);
  w.title = "【システムコントロールパス】"_sj;
  MenuList l = menu_list(68, 5, entries);
  // Five lines of a menu window: its bar marks the current path; RETURN edits the
  // first four (the temporary folder is shown, not set here).
  Form form;
  for (int i = 0; i < 5; ++i) {
    FormField f;
    f.kind = FieldKind::TEXT;
    f.enter = [&, i] {
      if (i <= 3) {
        std::string text = paths[i];
        const FieldHelp help(labels[i], {{{key::RETURN, key::ESC}, nullptr,
                                          "入力を終わります(打った文字は Enter でも Esc でも残ります)。"_sj, nullptr}});
        // Column 29 of the window is the first one after the opening bracket: two of window edge,
        // 26 of label, one of bracket.
        line_edit_restricted(w.column + 29, w.row + 1 + w.cursorRow, 40, text,
                             charclass::DIGITS | charclass::UPPER | charclass::LOWER, PATH_CHARACTERS, "\x1b",
                             INSERT_MODE);
        // remove_all_blanks works in place on a C string, so the text goes through a writable
        // buffer with its own terminator.
        std::vector<char> normal(text.begin(), text.end());
        normal.push_back('\0');
        remove_all_blanks(normal.data());
        paths[i] = normal.data();
      }
      rebuild();
      text_wind_data_print(w, l);
      return false;
    };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  auto apply = [&] {
    // The fifth path stays out, so saving never rewrites the temporary folder.
    for (int i = 0; i < 4; ++i) sc.SetText(offsets[i], sysoff::PATH_BYTES, paths[i].c_str());
  };
  // RETURN edits a path; the editor keeps what was typed however the edit ends.
  KeyEntry edit{{key::RETURN}, nullptr, "ｶｰｿﾙ位置のﾊﾟｽを入力します(①～④、⑤は表示だけ)。"_sj, nullptr};
  form.keys = form_keys("ｼｽﾃﾑｺﾝﾄﾛｰﾙﾊﾟｽの変更"_sj, false, false, [&] {
    return LeaveStep(AskLeave(12, &saveFailed, [&] {
      apply();
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  }, {edit});
  PendingSettingsEdits pending(apply);
  // The window list does the selecting here instead of the form; its current line is handed back
  // so that the form's callbacks run for the path under the bar.
  form.select = [&](int* current) {
    text_wind_exit_keys0(1);
    text_wind_hot_keys0(0);
    const KeyCode k = text_wind_select0(w, l);
    *current = l.current;
    return k;
  };
  w.help = &form.keys;
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  text_wind_open(w);
  text_wind_data_print(w, l);
  const int result = run_form(form);
  // Data folders the new paths name are this run's from now on, or it saves nothing.
  GuardDataFoldersAfterChange();
  clear_from_row(1);
  return result;
}

int EditCorrectionSettings() {
  SystemControl& sc = system_control();
  CorrectionBlock work = sc.correction;
  Title("[ 誤差補正時間設定 ]"_sj);
  frame_draw(0, 4, 80, 7, "", attr::PANEL);
  put_text_at(4, 6, "基準ＣＤ時間"_sj);
  put_text_at(4, 7, "使用機械時間"_sj);
  put_text_at(4, 8, "補正率"_sj);
  // The two times are entered as minutes and seconds (MMMSS); the ratio follows them and
  // RETURN on it goes back to the first time.
  Form form;
  for (int row = 0; row < 3; ++row) {
    FormField f;
    f.label = {3, 6 + row, 14};
    f.row = 6 + row;
    // Empty because form.refresh draws both times and the ratio together.
    f.show = [] {};
    f.enter = [&work, row] {
      if (row == 2) return true;
      PlayingTime& time = row == 0 ? work.referenceDiscTime : work.machineTime;
      char shown[16];
      // Seconds become minutes and seconds run together: 754 seconds is 12:34, shown as 1234.
      // Eight columns from 20 end at column 27, where the six-digit field from column 22 ends as
      // well.
      std::snprintf(shown, sizeof shown, "%8ld", static_cast<long>(SecondsToMinuteSecond(time)));
      put_text_at(20, 6 + row, shown);
      // The limit 999959 is 9999 minutes 59 seconds. The machine time's field is also given the
      // reference time entered so far, the reference time's field 0.
      NumberField n{0, 999959, SecondsToMinuteSecond(time), row == 0 ? 0 : SecondsToMinuteSecond(work.referenceDiscTime),
                    6};
      // Only RETURN stores the number; after any other key the time keeps its old value.
      if (number_field(22, 6 + row, n) != key::RETURN) return false;
      time = MinuteSecondToSeconds(n.value);
      return true;
    };
    form.fields.push_back(f);
  }
  form.refresh = [&work] { ShowCorrection(work); };
  form.advance = true;
  bool saveFailed = false;
  form.keys = form_keys("誤差補正時間設定"_sj, false, true, [&] {
    return LeaveStep(AskLeave(11, &saveFailed, [&] {
      sc.correction = work;
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  });
  PendingSettingsEdits pending([&] { sc.correction = work; });
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  const int result = run_form(form);
  clear_from_row(1);
  return result;
}

int EditPrinterSettings() {
  int loaded = LoadSystemControl(0);
  if (loaded != 0) return loaded;
  // Pushed only once the load has succeeded, so the early return leaves nothing on the stack.
  // PopScreen at the end then brings back the caller's screen, where the other screens here just
  // clear the rows.
  PushScreen();
  PrinterSettings work = LoadPrinterSettings();
  clear_from_row(1);
  Title("[ プリンター設定 ]"_sj);
  frame_draw(0, 4, 80, 12, "", attr::PANEL);
  Form form;
  for (int field = 0; field < 8; ++field) {
    const PrinterField& p = kPrinterFields[field];
    put_text_at(4, p.row, p.label);
    // The field's lambdas keep this pointer into `work`, which must stay in place until the form
    // is done.
    int16_t* value = PrinterValue(work, field);
    FormField f;
    f.kind = p.choiceWidth > 0 ? FieldKind::CHOICE : FieldKind::NUMBER;
    f.label = {3, p.row, 18};
    f.row = p.row;
    if (p.choiceWidth > 0) {
      f.column = 23;
      f.count = p.choiceCount;
      // Two columns wider than the longest word: the four models take 10 each, columns 23 to 62.
      f.cellWidth = p.choiceWidth + 2;
      f.words = p.choices;
    } else {
      f.column = 24;
      f.digits = 3;
      f.minimum = p.minimum;
      f.maximum = p.maximum;
      f.defaultValue = p.minimum;
    }
    f.get = [value] { return *value; };
    f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  form.keys = form_keys("プリンター設定"_sj, true, true, [&] {
    return LeaveStep(AskLeave(17, &saveFailed, [&] {
      // Each number is checked only against its own range of 20 to 200, so the pair is settled
      // here: paper of 60 lines with a page of 66 is saved as 60 and 60.
      if (work.paperLines < work.linesPerPage) work.linesPerPage = work.paperLines;
      StorePrinterSettings(work);
      return SaveSystemControlSafely(system_control().backupFiles());
    }));
  });
  PendingSettingsEdits pending([&] {
    // The same limit is applied to a copy, so the values in the open form stay as the user entered
    // them.
    PrinterSettings kept = work;
    if (kept.paperLines < kept.linesPerPage) kept.linesPerPage = kept.paperLines;
    StorePrinterSettings(kept);
  });
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  const int result = run_form(form);
  PopScreen();
  return result;
}

}  // namespace velm
