/*
 * Builds the working set of tracks to be divided over a tape's two sides. The loop reads a code
 * line at the bottom of the screen; the key that ends it selects an entry of the key table, whose
 * step tells the loop to stay, redraw or ask about leaving. Tracks live in the SHUF list with
 * corrected times, while the settings and padding sit in the shared distribution state, refreshed
 * whenever the totals are drawn. The key table must be built before the screen is opened, since
 * the command bar is drawn from it.
 */
#include "screens/distribution_screen.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/correction.h"
#include "core/user_port.h"
#include "screens/screen_stack.h"
#include "screens/database_screen.h"
#include "screens/extract_dialog.h"
#include "screens/file_names.h"
#include "screens/match_list.h"
#include "screens/list_view.h"
#include "screens/record_screen.h"
#include "screens/record_viewer.h"
#include "database/search.h"
#include "distribution/distribution.h"
#include "screens/fill_suggestions.h"
#include "screens/optimisation_settings.h"
#include "screens/recording_settings.h"
#include "screens/result_screen.h"
#include "distribution/shuffle.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/key_table.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kBar[10] = {" 終了"_sj, " ﾌｧｲﾙ"_sj, " 選択"_sj, " 設定"_sj, " 抽出"_sj, "振分け"_sj, " TAPE", " 消去"_sj, " 情報"_sj, " 新規"_sj};
const char* const kLatestKinds[7] = {"1:CDｼﾝｸﾞﾙ 最新ﾃﾞｰﾀ"_sj, "2:CDｱﾙﾊﾞﾑ 最新ﾃﾞｰﾀ"_sj, "3:ビデオ  最新ﾃﾞｰﾀ"_sj, "4:ﾚｰｻﾞｰ   最新ﾃﾞｰﾀ"_sj,
                                     "5:その他  最新ﾃﾞｰﾀ"_sj, "6:全ての  最新ﾃﾞｰﾀ"_sj, "0:取り消し"_sj};
const char* const kPeriods[5] = {"1:３０日前"_sj, "2:６０日前"_sj, "3:９０日前"_sj, "4:入荷予定"_sj, "0:取り消し"_sj};
const char* const kNewMenu[3] = {"1:初期化する"_sj, "2:シャッフル"_sj, "0:取り消し"_sj};
// The order matters: Range casts the answer straight to a RangeOperation and also uses it as the
// index into kRangeLabels.
const char* const kRangeMenu[3] = {"1:複写"_sj, "2:移動"_sj, "3:消去"_sj};
const char* const kRangeLabels[3] = {" 複写"_sj, " 移動"_sj, " 削除"_sj};
// The entries of the new-data menu.
enum NewMenuChoice { kClearWorkingSet = 0, kShuffleWorkingSet = 1 };
// The menus' answer for Enter on their cancel entry.
constexpr int kCancelEntry = -2;

// The key entries capture `this`, so the object must stay where it is once MakeKeys has run; a
// copy's entries would still act on the first one.
struct DistributionScreen {
  DistributionState& engine = distribution_state();  // the settings' working copy and the generator
  ListView view = make_list_view(SHUF, ROWS_DISTRIBUTION, 0, 1, 79, 21, "振り分けﾃﾞｰﾀ"_sj);
  int rememberedPosition = 0;  // where the database picker opened last
  // Set when a save starts; a later discard then reads the list back from its file.
  bool saveTried = false;

  void Open() {
    view.count = MAX_TAPE_TRACKS;
    list_open(view);
    Totals();
    key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  }

  // The totals line, with the settings and the silence of the recording settings taken
  // into the engine's state afresh (what fits reads them from there).
  void Totals() {
    // Settings and padding have to be current before ComputeTarget, which works from both. This
    // also makes a change in a settings screen show up at the next redraw.
    LoadDistributionSettings(&engine.settings);
    engine.padding = PlannedPadding();
    DistributionResult set;
    int64_t sum = 0;
    for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
      CdRecord r;
      // Unused and unreadable slots add nothing. The sum is kept in 64 bits and narrowed once, for
      // display.
      if (GetListRecord(SHUF, slot, &r) == 0 && r.inUse) sum += r.time;
    }
    LoadInputSet(&set);
    ComputeTarget(engine.settings, &set, engine.padding);
    char text[40];
    set_attribute(view.window.frameAttribute);
    std::snprintf(text, sizeof text, "目標=[%-8s]"_sj, FormatPlayingTime(set.target).c_str());
    put_text_at(36, 21, text);
    std::snprintf(text, sizeof text, "総時間=[%-8s]"_sj, FormatPlayingTime(static_cast<PlayingTime>(sum)).c_str());
    put_text_at(53, 21, text);
    reset_attribute();
  }

  void Redraw() {
    list_draw(view);
    Totals();
  }

  // Gives the lowest unused slot. A full list and a read failure both give -1, and callers treat
  // the two alike: nothing is stored.
  int FirstFree() {
    for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
      CdRecord r;
      if (GetListRecord(SHUF, slot, &r) != 0) return -1;
      if (!r.inUse) return slot;
    }
    return -1;
  }

  // A database record into a slot with its time corrected.
  void PutTrack(int slot, CdRecord r) {
    // Expects the database's uncorrected time. A record already in SHUF has been through this
    // step, and passing it here again would correct it twice. `r` is a copy, so the caller's
    // record is untouched.
    r.time = ApplyCorrection(CORRECT_FORWARD, r.time);
    r.inUse = 1;
    PutListRecord(SHUF, slot, r);
  }

  // Asks for a playing time and adds a track that has nothing but that time. `note` adds the line
  // saying the typed code is not registered. An entry of 430 means 4:30, so 270 seconds are
  // corrected and stored in the first free slot; any key other than RETURN stores nothing.
  void NewTrackBox(bool note) {
    Window w = box_window(17, 6, 46, 11, attr::PANEL);
    std::unique_ptr<SavedArea> save;
    if (text_wind_open_saved(w, save) != 0) return;
    // The labels drawn next overwrite part of the bottom row, which lies outside the box, so that
    // row is saved and put back separately.
    std::unique_ptr<SavedArea> bar = save_area(0, 23, SCREEN_COLUMNS, 1);
    command_bar_label(" 0ｸﾘｱ"_sj, attr::COMMAND_BAR, 8);
    command_bar_label(" 取消"_sj, attr::COMMAND_BAR, 9);
    set_attribute(attr::PANEL);
    if (note) put_text_at(19, 7, "このデータは登録されていません。"_sj);
    put_text_at(19, 9, "演奏時間を入力して下さい。"_sj);
    put_text_at(19, 11, "  ４：３０ の時は [ 430 ] と入力します。"_sj);
    reset_attribute();
    NumberField n{0, 999959, 0, 0, 6};
    int ended = number_field_keys(38, 14, n);
    if (bar) restore_area(*bar);
    text_wind_close_saved(w, save);
    if (ended != key::RETURN) return;
    int slot = FirstFree();
    if (slot < 0) return;
    CdRecord r;
    ClearRecord(&r);
    r.inUse = 1;
    r.time = ApplyCorrection(CORRECT_FORWARD, MinuteSecondToSeconds(n.value));
    PutListRecord(SHUF, slot, r);
  }

  // The match list BAGR holds references, so each track is fetched from DATA by its
  // registrationPosition. Slots are filled until none is free: with 3 free and 5 matches, three go
  // in and the fourth brings up the message.
  void TakeAll(int matches) {
    for (int i = 0; i < matches; ++i) {
      CdRecord entry, r;
      if (GetListRecord(BAGR, i, &entry) != 0 || GetListRecord(DATA, entry.registrationPosition, &r) != 0) return;
      int slot = FirstFree();
      if (slot < 0) {
        error_box("全ての登録は出来ませんでした。"_sj);
        return;
      }
      PutTrack(slot, r);
      list_draw(view);
    }
  }

  void AddByCode(bool found) {
    // Checked before anything is asked, so the user does not type a time or choose a match that
    // has no slot to go to.
    if (FirstFree() < 0) {
      error_box("これ以上の登録は出来ません。"_sj);
      return;
    }
    const std::string& typed = field_state().recordLastValue;
    const bool blank = typed.find_first_not_of(' ') == std::string::npos;
    if (!found) {
      // The note appears only when something was typed; a blank line is the ordinary way to enter
      // a time without a code.
      NewTrackBox(!blank);
      return;
    }
    CdRecord key;
    ClearRecord(&key);
    // Cuts trailing blanks: "ABC  " has its last other character at 2, so 3 characters are kept.
    // For a blank line npos + 1 wraps to 0 and the code is empty.
    std::string code = typed.substr(0, typed.find_last_not_of(' ') + 1);
    SearchSpec query;
    // The code goes into the key field that matches the search mode. snprintf cuts it to the
    // field's size and always ends it with a zero.
    if (system_control().searchCodeMode() == SEARCH_BY_ARTIST_CODE) {
      std::snprintf(key.artistCode, sizeof key.artistCode, "%s", code.c_str());
      query.keyField = SearchField::ARTIST_CODE;
      query.ignoreBlanks = 1;
    } else {
      std::snprintf(key.barcode, sizeof key.barcode, "%s", code.c_str());
    }
    // Collects the matches into BAGR, where the choice and TakeAll below find them by index.
    if (collect_matches(key, &query) != 0) return;
    const int matches = search_state().matchCount;
    if (matches == 0) {
      NewTrackBox(true);
      return;
    }
    query.listColumn = 18;
    query.listRow = 10;
    query.listMode = MatchListMode::DISTRIBUTION;
    query.listCount = static_cast<int16_t>(matches);
    PushScreen();
    match_list(&query, key);
    PopScreen();
    if (query.listResult == MATCH_CHOSEN) {
      CdRecord entry, r;
      // The first free slot is looked up before the two reads, from the match entry to the
      // database record it points to; if any of the three fails, nothing is added.
      int slot = FirstFree();
      if (slot >= 0 && GetListRecord(BAGR, query.chosenEntry, &entry) == 0 &&
          GetListRecord(DATA, entry.registrationPosition, &r) == 0)
        PutTrack(slot, r);
    } else if (query.listResult == MATCH_TAKE_ALL) {
      TakeAll(query.listCount);
    } else if (query.listResult == MATCH_NONE_IS_IT) {
      // The user turned down the matches offered, so the time is asked for without the note.
      NewTrackBox(false);
    }
  }

  void Pick() {
    CdRecord current;
    if (GetListRecord(SHUF, view.current, &current) != 0) return;
    int position = rememberedPosition;
    // A used slot opens the picker on its own record when the database search finds it; otherwise
    // the picker opens where it was last used.
    if (current.inUse) {
      SearchSpec query;
      if (find_first_match(current, &query) == 0 && query.found) position = query.foundPosition;
    }
    int chosen = position;
    CdRecord r;
    int ended = pick_database_record(position, &chosen, &r);
    if (ended == key::RETURN || ended == FKey(10)) {
      rememberedPosition = chosen;
      // Replaces whatever the cursor's slot held, used or not.
      PutTrack(view.current, r);
    }
  }

  // Stores the marked tracks one after another from the cursor, overwriting used slots: three
  // tracks at cursor 5 fill slots 5, 6 and 7. The callback returns false once the slots run out.
  void Extract() {
    int slot = view.current;
    take_marked_extraction([&](const CdRecord& r) {
      if (slot >= MAX_TAPE_TRACKS) return false;
      PutTrack(slot++, r);
      return true;
    });
  }

  void Information() {
    for (;;) {
      int kind = numbered_menu(40, 13, 22, kLatestKinds, 7);
      if (kind < 0) return;
      int period = numbered_menu(62, 15, 14, kPeriods, 5);
      // Enter on the cancel entry ends the whole dialogue, while another negative answer goes back
      // to the menu of kinds.
      if (period == kCancelEntry) return;
      if (period < 0) continue;
      latest_data_query(kind, period);
      return;
    }
  }

  // Searches from the end for the last used slot, so gaps before it do not matter and are left as
  // they are.
  void ClearLast() {
    for (int slot = MAX_TAPE_TRACKS - 1; slot >= 0; --slot) {
      CdRecord r;
      if (GetListRecord(SHUF, slot, &r) != 0) return;
      if (!r.inUse) continue;
      ClearListSlot(SHUF, slot);
      return;
    }
  }

  void NewOrShuffle() {
    int choice = numbered_menu(62, 18, 16, kNewMenu, 3);
    if (choice == kClearWorkingSet) {
      ClearListFrom(SHUF, 0);
    } else if (choice == kShuffleWorkingSet) {
      ShuffleWorkingSet(engine);
    }
  }

  void Range() {
    int choice = numbered_menu(70, 18, 10, kRangeMenu, 3, "", 0, false);
    if (choice < 0) return;
    RangeHooks h;
    h.commandBar = kBar;
    h.markSlot = 9;
    h.markLabel = kRangeLabels[choice];
    h.blankOthers = false;
    h.guideColumn = 40;
    h.guideRow = 22;
    run_range_mode(view, static_cast<RangeOperation>(choice), h);
  }

  // The exit question: true when the screen is left, with *status set.
  bool AskLeave(int* status) {
    LeaveQuestion q;
    // The result goes to *status as well as to the question, so a failed save still reaches the
    // screen's caller unless a discard replaces it with the reload's result.
    q.save = [this, status] {
      saveTried = true;
      wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
      *status = SaveListWithBackup(SHUF, system_control().backupFiles());
      wait_box(0, 0, 0, 0, 0);
      return *status;
    };
    q.discard = [this, status] {
      // Drops the loaded mark, so that the unsaved working set is not taken for the file's
      // contents at the next use.
      data_file_state().loaded[SHUF] = 0;
      if (saveTried) {
        int loaded = 0;
        *status = LoadList(SHUF, nullptr, &loaded);
      }
    };
    return ask_leave_with_save(q);
  }

  // The keys the code line hands over, the list's movement among them.
  KeyTable keys{"振り分けﾃﾞｰﾀ"_sj, {}};
  bool lastFound = false;  // whether the code line's lookup found the code typed

  void MakeKeys() {
    // Wraps an action that returns nothing into an entry that redraws the rows and totals
    // afterwards. The action is copied into the entry, as the wrapper's argument is gone by the
    // time a key is pressed.
    auto rows = [](std::function<void()> f) {
      return [f] {
        f();
        return RedrawRows();
      };
    };
    keys.entries = {
        {{key::RETURN}, nullptr, "入力したｺｰﾄﾞの曲を空いている次の位置に登録します(ｺｰﾄﾞがなければ時間を入力)。"_sj,
         rows([this] { AddByCode(lastFound); })},
        {{FKey(1), key::ESC}, kBar[0], "振り分けﾃﾞｰﾀを保存するか聞いて終了します。"_sj, [] { return Leave(0); }},
        {{FKey(2)}, kBar[1], "振り分けﾃﾞｰﾀを名前を付けて読み込み/書き込みします。"_sj, rows([] {
           int key = key::ESC;
           LoadOrSaveByName(SHUF, true, 0, &key);
         })},
        {{FKey(3)}, kBar[2], "ﾃﾞｰﾀﾍﾞｰｽから曲を選んでｶｰｿﾙ位置に入れます。"_sj, rows([this] { Pick(); })},
        {{FKey(4)}, kBar[3], "最適化コントロール設定を開きます。"_sj, rows([] {
           PushScreen();
           EditOptimisationSettings();
           PopScreen();
         })},
        {{FKey(5)}, kBar[4], "抽出した曲の印の付いたものをｶｰｿﾙ位置から入れます。"_sj, rows([this] { Extract(); })},
        {{FKey(6)}, kBar[5], "Ａ面とＢ面に振り分けて結果を表示します。"_sj, [] {
           PushScreen();
           clear_from_row(1);
           ShowDistributionResult();
           PopScreen();
           // The result screen clears everything from row 1, so the list window and bars have to
           // be opened anew and not just the rows redrawn.
           return RedrawAll();
         }},
        {{FKey(7)}, kBar[6], "テープの長さを選びます。"_sj, rows([this] { ChooseTapeLength(engine.settings); })},
        {{ShiftFKey(7)}, nullptr, "残り時間に合う曲の一覧を開きます。"_sj, rows([this] { fill_suggestions(engine.settings); })},
        {{FKey(8)}, kBar[7], "最後の曲を消去します。"_sj, rows([this] { ClearLast(); })},
        {{FKey(9)}, kBar[8], "最新ﾃﾞｰﾀの情報を表示します。"_sj, rows([this] { Information(); })},
        {{FKey(10)}, kBar[9], "振り分けﾃﾞｰﾀを初期化するか、シャッフルします。"_sj, rows([this] { NewOrShuffle(); })},
        {{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置の曲のﾃﾞｰﾀを表示します。"_sj,
         rows([this] { record_viewer(SHUF, MAX_TAPE_TRACKS, view.current); })},
        {{ShiftFKey(10)}, nullptr, "範囲を指定して複写、移動、消去します。"_sj, rows([this] { Range(); })},
        {{CtrlFKey(2)}, nullptr, "ﾃｷｽﾄﾌｧｲﾙに書き出します(-notcipher で起動した時だけ)。"_sj,
         rows([] { text_export(SHUF, MAX_TAPE_TRACKS); })},
        {{CtrlFKey(5)}, nullptr, "録音設定(曲間とﾘｰﾀﾞｰの秒数)を開きます。"_sj, rows([] { EditRecordingSettings(); })},
        {{CtrlFKey(8)}, nullptr, "振り分けﾃﾞｰﾀを印刷します。"_sj, rows([] {
           if (AskPrint("印刷します。"_sj) == ANSWER_YES) PrintRecordList(SHUF, MAX_TAPE_TRACKS, CODE_LINES);
         })},
    };
    add_vf_entries(keys);
    // The code line keeps Left, Right, Home and End for its text: the list moves with the
    // keys that end the line.
    add_list_movement_entries(keys, view, {key::UP, key::DOWN, key::ROLL_UP, key::ROLL_DOWN});
    add_help_entry(keys);
  }

  // What the loop does after a key's entry ran; true when the screen is left.
  bool Follow(const KeyStep& step, int* status) {
    // When the user decides against leaving, false sends the loop back to the code line without a
    // redraw.
    if (step.outcome == KeyOutcome::LEAVE) return AskLeave(status);
    if (step.outcome == KeyOutcome::ALL) Open();
    if (step.outcome != KeyOutcome::STAY) Redraw();
    return false;
  }

  // One key that ended the code line; true when the screen is left.
  bool Act(KeyCode k, int* status) {
    KeyStep step = RedrawRows();  // a key of no entry redraws the rows, as any other
    run_key_entry(keys, k, &step);
    return Follow(step, status);
  }
};

}  // namespace

// DATA is loaded only if no one has done so yet, since codes and picks are looked up in it. A
// failed load returns -1 before anything is drawn.
int ShowDistributionScreen() {
  int loaded = 0;
  if (!data_file_state().loaded[DATA] && LoadDefaultList(DATA, &loaded) != 0) return -1;
  if (LoadDefaultList(SHUF, &loaded) != 0) return -1;
  DistributionScreen screen;
  // Has to precede Open, which draws the command bar from these keys.
  screen.MakeKeys();
  clear_from_row(1);
  screen.Open();
  int status = 0;
  flush_keys();
  for (;;) {
    CdRecord work;
    int k = 0, position = 0, found = 0;
    // A nonzero result means there is no key to act on, and the code line is simply read again.
    if (lookup_code(0, 0, 2, 22, &work, &k, &position, &found) != 0) continue;
    // Must be set before Act: the RETURN entry reads it to choose between adding a known track and
    // asking for a time.
    screen.lastFound = found != 0;
    if (screen.Act(static_cast<KeyCode>(k), &status)) break;
  }
  text_wind_close(screen.view.window);
  row23_clear();
  row24_clear();
  clear_from_row(1);
  return status;
}

}  // namespace velm
