/*
 * Shows how the tracks of the input set are divided over the two sides of a tape and lets the user
 * try other divisions, print them or write one back. ShowDistributionResult loads settings,
 * padding and input into one shared DistributionState, runs a first distribution and then serves
 * keys through ResultScreen. The result on show is kept in d.working, from which the reports,
 * prints and labels are made. The first run has to come before the key loop, because the handlers
 * rely on its result.
 */
#include "screens/result_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <memory>

#include "screens/file_names.h"
#include "distribution/best_split.h"
#include "distribution/distribution.h"
#include "screens/optimisation_settings.h"
#include "screens/recording_settings.h"
#include "distribution/report.h"
#include "distribution/result_export.h"
#include "distribution/shuffle.h"
#include "print/label_printer.h"
#include "screens/label_image_screen.h"
#include "screens/label_print_dialog.h"
#include "print/list_printer.h"
#include "print/result_print.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kCommandLabels[10] = {" 終了"_sj, " 印刷"_sj, " ﾗﾍﾞﾙ"_sj, " 設定"_sj, "結設定"_sj, "振分け"_sj, " TAPE", "振分２"_sj, "ｼｬｯﾌﾙ"_sj, " 終了"_sj};


// The titles of SCREEN_TITLES the result screen shows on row 1 (given 1 to show it).
constexpr int kResultTitle = 2, kNoDistributionTitle = 4, kSplitInTwoTitle = 5, kBestSplitTitle = 6;
constexpr int kShowTitle = 1;
// The command-bar slots marked while their job runs.
constexpr int kPrintSlot = 1, kLabelSlot = 2;
// The entries of the F8 menu, of the F9 menu, and the tape length menu's typed length.
enum PlainChoice { kNoDistribution = 0, kSplitInTwo = 1, kBestSplit = 2 };
enum SideShuffleChoice { kShuffleA = 0, kShuffleB = 1, kShuffleBoth = 2 };
// The index of "9:入力". The indexes below it pick a length from kMinutes, which has exactly this
// many entries.
constexpr int kTypedTapeLength = 8;

// A small menu of numbered entries ("0:取り消し" cancels); the chosen index or -1.
int Menu(int column, int row, const char* const* entries, int count, int width) {
  return numbered_menu(column, row, width + 4, entries, count);
}

// The lines of a report with their corner at (column, row), each with its registration
// number right after it.
void DrawLines(const std::vector<ReportLine>& lines, int column, int row) {
  for (const ReportLine& l : lines) {
    // The line's own column and row are offsets from the given corner. The registration number
    // needs no position, as it continues where the cursor stands.
    set_cursor(column + l.column, row + l.row);
    put_text(l.text.c_str());
    if (!l.registration.empty()) put_text(l.registration.c_str());
  }
}

// The report of d.working from row 2 (nothing when its lists are broken), then the notice
// when the registration order first was not kept.
void ShowReport(DistributionState& d, int code, bool finalise) {
  // Newly made distributions pass `finalise` as true; the redraws after a write-back and after a
  // side shuffle pass false.
  Report report;
  if (BuildReport(d.settings, d.input, &d.working, code, finalise, &report, d.padding) != 0) return;
  DrawLines(report.lines, 0, 2);
  if (report.registrationOrderFailed) User().Notice("登録順優先に失敗しました！"_sj, "何かキーを押して下さい。"_sj);
}

// What the open screen remembers between keys, and the job behind each key. `shuffle` is the
// number of the run on show and becomes 0 when an entry of the F8 menu replaces that run, so the
// next F6 starts again at 1. `gained` is worked out by ShowBestMark, which each Run calls.
struct ResultScreen {
  explicit ResultScreen(DistributionState& state) : d(state) {}
  DistributionState& d;  // the engine's state the screen runs on
  int shuffle = 1;
  BestSplit best;
  int64_t gained = 0;  // seconds the best split gains over the shown result

  void ShowShuffleNumber() {
    char text[32];
    std::snprintf(text, sizeof text, "SHUFFLE No=[%5d]", shuffle);
    put_text_at(60, 1, text);
  }

  void Run(int n) {
    shuffle = n;
    screen_title_draw(kResultTitle, kShowTitle);
    ShowShuffleNumber();
    // The shuffle number is the seed, which is how Shift+F6 can go back to an earlier number. It
    // has to be set before the distribution runs.
    SeedRandom(d, static_cast<uint32_t>(n));
    // Row 22 may still hold the short-total line of the run before, and RunAndShowDistribution
    // clears only rows 2 to 21.
    blank_rect(0, 22, SCREEN_COLUMNS, 1);
    const int code = RunAndShowDistribution(d);
    ShowBestMark();
    ShowShortTotal(code);
  }

  // After a failed run whose total cannot fill both windows: the numbers and the way to
  // the closest split on row 22, once the message box has closed.
  void ShowShortTotal(int code) {
    // Only a run that failed by itself is explained; an interrupted one is not put down to the
    // total.
    if (code == RESULT_OK || code == INTERRUPTED) return;
    const std::string reason = ShortTotalReason(d.input, d.settings, d.padding);
    if (reason.empty()) return;
    put_text_at(2, 22, (reason + "  " + "F8 3:最良解 で一番近い振り分けを表示します"_sj).c_str());
  }

  // The best possible split of the input under the settings, and whether the shown result
  // is as good: "最良" between the title and the targets line.
  std::vector<int32_t> Times() {
    // Place i in this list is input record i, the same numbering as the bits of the masks in
    // ShowBestMark.
    std::vector<int32_t> times;
    for (int i = 0; i < d.input.count && i < MAX_TAPE_TRACKS; ++i) times.push_back(d.input.records[i].time);
    return times;
  }
  SplitRules Rules() { return RulesFromSettings(d.settings, d.input.count, d.input.target, d.padding); }
  void ShowBestMark() {
    best = FindBestSplit(Times(), Rules());
    // Bit k of a mask stands for input record k. A side holds places in `order` counted from 1,
    // with values below 1 skipped: sideA[0] = 3 and order[2] = 5 set bit 5 of maskA.
    uint32_t maskA = 0, maskB = 0;
    const DistributionResult& w = d.working;
    for (int i = 0; i < w.countA && i < MAX_TAPE_TRACKS; ++i)
      if (w.sideA[i] >= 1) maskA |= 1u << w.order[w.sideA[i] - 1];
    for (int i = 0; i < w.countB && i < MAX_TAPE_TRACKS; ++i)
      if (w.sideB[i] >= 1) maskB |= 1u << w.order[w.sideB[i] - 1];
    // The shown result is measured with the same times and rules as the best split, which makes
    // the two comparable.
    const BestSplit shown = MeasureSplit(Times(), Rules(), maskA, maskB);
    gained = SecondsGained(shown, best);
    // The mark fills columns 19 to 22, just before the targets line at 24. Four blanks wipe the
    // mark of an earlier run when this one falls short.
    put_text_at(19, 1, best.found && CompareQuality(shown, best) <= 0 ? "最良"_sj : "    ");
  }

  void Print() {
    command_bar_mark(attr::MARKED_SLOT, kPrintSlot);
    if (AskPrint("印刷します。"_sj) == ANSWER_YES) PrintResultCopies(d.working, shuffle);
    command_bar_mark(attr::COMMAND_BAR, kPrintSlot);
  }

  void Labels() {
    // A negative date means none has been set yet. Today's is filled in once, and a date set
    // earlier is kept.
    if (label_date() < 0) label_date() = TodayDate();
    command_bar_mark(attr::MARKED_SLOT, kLabelSlot);
    if (AskLabelPrint("ﾗﾍﾞﾙ印刷します。"_sj) == ANSWER_YES) {
      LabelSettings s = CurrentLabelSettings();
      PrintLabelsAsking(&s, d.working);
      // PrintLabelsAsking gets the settings by pointer, so whatever it changed in them is put back
      // into the system control here.
      EncodeLabelSettings(s, system_control().LabelSettings());
    }
    command_bar_mark(attr::COMMAND_BAR, kLabelSlot);
  }

  // true when the screen is left.
  bool WriteBack() {
    // The dialog style is shared by other dialogs, so it is reset right after the question, before
    // the answer is looked at. Otherwise row 12 would stay in force for the next one.
    DialogStyle& s = dialog_style();
    s.row = 12;
    int answer = ask_confirm_short(s, "振分け結果を設定します。"_sj);
    dialog_style_reset();
    if (answer != ANSWER_YES) return false;
    if (ApplyResultToWorkingSet(&d.input, &d.working) == 0) {
      blank_rect(0, 2, SCREEN_COLUMNS, 20);
      ShowReport(d, RESULT_OK, false);
    }
    return true;
  }

  void Plain() {
    char bestEntry[48];
    std::snprintf(bestEntry, sizeof bestEntry, "%s", "3:最良解"_sj);
    // The seconds to be gained are shown as a minus: with gained = 12 the entry reads
    // "3:最良解(-12秒)".
    if (gained > 0) std::snprintf(bestEntry, sizeof bestEntry, "3:最良解(-%lld秒)"_sj, static_cast<long long>(gained));
    const char* const entries[4] = {"1:振分無し"_sj, "2:２分割"_sj, bestEntry, "0:取り消し"_sj};
    // A double-byte character takes two bytes and two columns, so strlen gives the width. The
    // plain entry has 8 and is raised to 10; with "(-12秒)" it has 15.
    const int width = std::max<int>(10, static_cast<int>(std::strlen(bestEntry)));
    // Row 17: the four entries' window ends on row 22, above the command bar.
    int choice = Menu(56, 17, entries, 4, width);
    if (choice < 0) return;
    blank_rect(0, 22, SCREEN_COLUMNS, 1);
    // ShowBest clears the screen and draws its own title, so it branches off before the steps the
    // other two choices share.
    if (choice == kBestSplit) {
      ShowBest();
      return;
    }
    // Row 1 is cleared as well, because the shuffle number and the "最良" mark belong to the run
    // being replaced.
    blank_rect(0, 1, SCREEN_COLUMNS, 21);
    // The layout starts from the input, not from the result last shown, so earlier runs and side
    // shuffles leave no trace in it.
    d.working = d.input;
    shuffle = 0;
    if (choice == kNoDistribution) {
      screen_title_draw(kNoDistributionTitle, kShowTitle);
      NoDistribution(d.input, &d.working);
      // This choice has no sides to report: the tracks are listed in plain form from row 3 instead
      // of through ShowReport.
      DrawLines(PlainListLines(d.settings, d.input, d.padding), 0, 3);
    } else {
      screen_title_draw(kSplitInTwoTitle, kShowTitle);
      // One track has no cut: it goes on side A and side B stays empty.
      if (d.input.count < 2)
        NoDistribution(d.input, &d.working);
      else
        SplitInTwo(d.input, &d.working, d.padding);
      ShowReport(d, RESULT_OK, true);
    }
  }

  // "3:最良解": the best split laid out and reported as the split in two is.
  void ShowBest() {
    blank_rect(0, 1, SCREEN_COLUMNS, 21);
    screen_title_draw(kBestSplitTitle, kShowTitle);
    shuffle = 0;
    // Searched again from the current input and settings, then laid out into d.working so that
    // printing and write-back use it like any other result.
    best = FindBestSplit(Times(), Rules());
    ApplyBestSplit(d.input, best, &d.working);
    ShowReport(d, RESULT_OK, true);
  }

  void SideShuffle() {
    static const char* const kEntries[4] = {"1:A 面ｼｬｯﾌﾙ"_sj, "2:B 面ｼｬｯﾌﾙ"_sj, "3:AB面ｼｬｯﾌﾙ"_sj, "0:取り消し"_sj};
    int choice = Menu(62, 17, kEntries, 4, 12);
    if (choice < 0) return;
    // Only rows 2 to 21 are cleared; the title and the shuffle number on row 1 stay, since the
    // same run is still on show.
    blank_rect(0, 2, SCREEN_COLUMNS, 20);
    // The third entry meets both conditions, so side A is shuffled first and side B after it.
    if (choice == kShuffleA || choice == kShuffleBoth) ShuffleSide(d, SHUFFLE_SIDE_A, &d.working);
    if (choice == kShuffleB || choice == kShuffleBoth) ShuffleSide(d, SHUFFLE_SIDE_B, &d.working);
    ShowReport(d, RESULT_OK, false);
  }

  void Image(LabelForm form) {
    ShowLabelImage(CurrentLabelSettings(), d.working, label_date(), form);
  }
};

// One state serves the whole program run. It outlives the screen, but its settings, padding and
// input are loaded again at each opening.
DistributionState g_state;

}  // namespace

DistributionState& distribution_state() { return g_state; }
void ResetDistributionStateForTesting() { g_state = DistributionState{}; }

int RunAndShowDistribution(DistributionState& d) {
  blank_rect(0, 2, SCREEN_COLUMNS, 20);
  const int code = RunDistribution(d);
  // The targets go on row 1, which the blanking above leaves alone. The message for a failed run
  // comes last, when the report is already drawn.
  DrawLines(TargetLines(d.settings, d.working), 24, 1);
  ShowReport(d, code, true);
  if (code != RESULT_OK) ShowResultMessage(code);
  return code;
}

// Returns 1 when a length was chosen and 0 when the menu or the input was cancelled; the caller
// distributes again only on 1. The target is the time of one side in seconds.
int ChooseTapeLength(DistributionSettings& working) {
  static const char* const kEntries[10] = {"1:なし(AB均等)"_sj, "2:５０( 25:00)"_sj, "3:５４( 27:00)"_sj, "4:６０( 30:00)"_sj,
                                           "5:６４( 32:00)"_sj, "6:７０( 35:00)"_sj, "7:７４( 37:00)"_sj, "8:８０( 40:00)"_sj,
                                           "9:入力"_sj,         "0:取り消し"_sj};
  // Minutes of the whole tape, in the order of the menu. The first entry gives a target of 0, the
  // choice without a length.
  static const int kMinutes[kTypedTapeLength] = {0, 50, 54, 60, 64, 70, 74, 80};
  int choice = Menu(44, 9, kEntries, 10, 14);
  if (choice < 0) return 0;
  int32_t target = 0;
  if (choice < kTypedTapeLength) {
    // Half the tape in seconds: 54 gives 27 * 60 = 1620, the 27:00 shown in the menu. The lengths
    // are all even, so the division loses nothing.
    target = kMinutes[choice] / 2 * 60;
  } else {
    Window w = box_window(16, 6, 46, 10, attr::PANEL);
    std::unique_ptr<SavedArea> save;
    if (text_wind_open_saved(w, save) != 0) return 0;
    set_attribute(attr::PANEL);
    put_text_at(19, 8, "録音したい TAPE の総時間を入力して下さい。"_sj);
    put_text_at(19, 10, "  ９０分 TAPE の時は [ 90 ] と入力します。"_sj);
    reset_attribute();
    NumberField n{0, 999, 0, 0, 3};
    const FieldHelp help("TAPE の総時間"_sj, {{{key::RETURN}, nullptr, "この分数のﾃｰﾌﾟで振り分け直します。"_sj, nullptr}});
    int ended = number_field(39, 13, n);
    // The window is closed before the key is checked, so the saved area comes back after a cancel
    // too.
    text_wind_close_saved(w, save);
    if (ended != key::RETURN) return 0;
    // The whole division drops the half minute of an odd length, so 30 seconds are added back: 91
    // gives 45 * 60 + 30 = 2730, or 45:30 a side.
    target = n.value / 2 * 60 + (n.value % 2 ? 30 : 0);
  }
  working.targetSeconds = target;
  // The stored settings are decoded afresh and only their target is replaced, so other values in
  // `working` are not saved along with it.
  DistributionSettings stored;
  DecodeDistributionSettings(system_control().DistributionSettings(), &stored);
  stored.targetSeconds = target;
  EncodeDistributionSettings(stored, system_control().DistributionSettings());
  return 1;
}

int ShowDistributionResult() {
  DistributionState& d = distribution_state();
  LoadDistributionSettings(&d.settings);
  // Read at each opening, so changed recording settings count from the next time the screen is
  // shown. It has to be set before the first run, which plans with it.
  d.padding = PlannedPadding();
  if (LoadInputSet(&d.input) != 0) return -1;
  d.input.padding = d.padding;  // every result is made from the input and carries it to the prints
  // An empty input set leaves at once with 0, before anything is drawn; only a failed load gives
  // -1.
  if (d.input.count == 0) return 0;
  ResultScreen screen(d);
  const char* const* bar = kCommandLabels;
  KeyTable keys{"振り分け結果"_sj, {
      {{FKey(1), key::ESC}, bar[0], "振り分けﾃﾞｰﾀの画面に戻ります。"_sj, [] { return Leave(0); }},
      {{FKey(2)}, bar[1], "振り分け結果を印刷します。"_sj, Then([&] { screen.Print(); })},
      {{FKey(3)}, bar[2], "ﾗﾍﾞﾙを印刷します。"_sj, Then([&] { screen.Labels(); })},
      {{FKey(4)}, bar[3], "最適化コントロール設定を開いて、振り分け直します。"_sj, [&] {
         // A status other than 0 closes the result screen as well. Otherwise the settings are
         // loaded again, since the editor is not given d.settings, and the runs start over at
         // number 1.
         if (EditOptimisationSettings() != 0) return Leave(0);
         LoadDistributionSettings(&d.settings);
         screen.Run(1);
         return Stay();
       }},
      {{FKey(5)}, bar[4], "結果を振り分けﾃﾞｰﾀに書き戻します。"_sj, [&] { return screen.WriteBack() ? Leave(0) : Stay(); }},
      {{FKey(6)}, bar[5], "次の SHUFFLE No で振り分けます。"_sj, Then([&] { screen.Run(screen.shuffle + 1); })},
      {{ShiftFKey(6), ShiftFKey(11)}, nullptr, "前の SHUFFLE No に戻ります。"_sj, Then([&] {
         // At number 1, or at 0 after an F8 layout, there is no earlier run and the key does
         // nothing.
         if (screen.shuffle > 1) screen.Run(screen.shuffle - 1);
       })},
      {{FKey(7)}, bar[6], "テープの長さを選んで振り分け直します。"_sj, Then([&] {
         if (ChooseTapeLength(d.settings)) screen.Run(1);
       })},
      {{FKey(8)}, bar[7], "振り分け方を選びます: 1 振分無し、2 ２分割、3 最良解。"_sj, Then([&] { screen.Plain(); })},
      {{FKey(9)}, bar[8], "各面の中で曲順をシャッフルします。"_sj, Then([&] { screen.SideShuffle(); })},
      {{FKey(10)}, bar[9], "振り分けﾃﾞｰﾀの画面に戻ります。"_sj, [] { return Leave(0); }},
      {{key::RETURN, ShiftFKey(3)}, nullptr, "縦型ﾗﾍﾞﾙの印刷ｲﾒｰｼﾞを表示します。"_sj, Then([&] { screen.Image(VERTICAL_FORM); })},
      {{' ', CtrlFKey(3)}, nullptr, "横型ﾗﾍﾞﾙの印刷ｲﾒｰｼﾞを表示します。"_sj, Then([&] { screen.Image(HORIZONTAL_FORM); })},
      {{CtrlFKey(2)}, nullptr, "結果をﾃｷｽﾄﾌｧｲﾙに書き出します(-notcipher で起動した時だけ)。"_sj,
       Then([&] { distribution_text_export(d.working); })},
  }};
  add_vf_entries(keys);
  add_help_entry(keys);
  key_table_bars(keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  screen.Run(1);
  for (;;) {
    KeyCode k = read_key(0);
    key_click();
    KeyStep step;
    // A key the table does not know is ignored, and the loop waits for the next one.
    if (run_key_entry(keys, k, &step) && step.outcome == KeyOutcome::LEAVE) break;
  }
  blank_rect(0, 22, SCREEN_COLUMNS, 1);
  row23_clear();
  row24_clear();
  return 0;
}

// Tells why no split can reach the targets, or gives an empty text when the total is large enough.
// With a target of 1800 and a difference of 60, a side needs at least 1740 seconds; a total of
// 3400 is under 3480 and gives "合計 56:40 < 2×29:00".
std::string ShortTotalReason(const DistributionResult& input, const DistributionSettings& s,
                             const SidePadding& padding) {
  int64_t total = 0;
  for (int i = 0; i < input.count && i < MAX_TAPE_TRACKS; ++i) total += input.records[i].time;
  // The padding is counted for the same capped number of tracks as the sum above, so times and
  // silences cover the same tracks.
  total = PaddedTapeTotal(padding, total, std::min<int>(input.count, MAX_TAPE_TRACKS));
  // With plusOnly on, a side may not fall below the target, so the difference is not taken off.
  const int64_t low = s.plusOnly == SETTING_ON ? int64_t{input.target} : int64_t{input.target} - s.effectiveDifference;
  // A limit of 0 or less, as with no tape length set, cannot be missed, so there is nothing to
  // report.
  if (low <= 0 || total >= 2 * low) return "";
  // Minutes are not turned into hours: 3661 seconds read 61:01.
  auto clock = [](int64_t seconds) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return std::string(text);
  };
  return "合計 "_sj + clock(std::max<int64_t>(total, 0)) + " < 2" + "×"_sj + clock(low);
}

// Writes only while data files are not scrambled. That case and a cancelled name question both
// return 0, so 0 does not prove that a file was written.
int distribution_text_export(const DistributionResult& result) {
  if (data_file_state().scramble) return 0;
  std::string name;
  if (!ask_export_name(remembered_file_name(text_file_names().listing, "SHUF_001.PDT"), &name)) return 0;
  return write_distribution_text(name.c_str(), result);
}

}  // namespace velm
