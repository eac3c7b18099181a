/*
 * Runs the text windows, menus, command bars, guide line and closing animation on a scripted
 * device and reads characters and attributes back from its grid. A menu goes through open, data
 * print and select; select eats the queued keys and returns the code of the one that ended it,
 * with 13 also standing for a hot key's choice and 27 for the quit keys. The chosen entry is left
 * in the MenuList, the bar's row in the Window, and both carry over to the next call. The hot and
 * exit key masks are shared state, set before a select and gone after it.
 */
#include "ui/window.h"

#include "ui/key_table.h"

#include "tests/support/screen_fixture.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::ScreenTest;

// Each entry fills 10 columns, the width MainMenuList passes to menu_list.
const char* const kMainEntries[] = {"最適化処理"_sj, "ﾃﾞｰﾀ  登録"_sj, "追加  ﾌｧｲﾙ"_sj, "ｼｽﾃﾑ  設定"_sj, "終      了"_sj};
const char* const kLetters[] = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9",
                                "e10", "e11", "e12", "e13", "e14"};

// Width 14 is the 10 columns of an entry, a blank on either side and the two frame lines; height 7
// is five entries and two frame lines.
Window MainMenuWindow() { return menu_window(2, 2, 14, 7, 0x25); }

MenuList MainMenuList() {
  MenuList l = menu_list(10, 5, kMainEntries);
  return l;
}

// A window of `visible` rows over the 15 short entries.
Window ListWindow(int visible) {
  Window w;
  w.column = 30;
  w.row = 4;
  w.width = 8;
  // The two extra rows hold the top and bottom frame lines.
  w.height = static_cast<int16_t>(visible + 2);
  return w;
}

MenuList ListOf(int count) {
  MenuList l = menu_list(4, count, kLetters);
  return l;
}

std::string Horizontals(int n) {
  std::string s;
  // The line character is two bytes but takes one column, so n of them fill n columns.
  for (int i = 0; i < n; ++i) s += "\x86\x44";
  return s;
}

class WindowTest : public ScreenTest {
 protected:
  // The keys are queued before the window is drawn, since select reads until a key ends it. The
  // window is opened and printed anew on each call, but w and l keep their position, so a second
  // call goes on from where the first stopped. `mods` applies to all the keys alike.
  KeyCode Select(Window& w, MenuList& l, std::initializer_list<KeyCode> keys, uint8_t mods = 0) {
    for (KeyCode k : keys) device.PushKey(k, mods);
    text_wind_open(w);
    text_wind_data_print(w, l);
    return text_wind_select(w, l);
  }
};

TEST_F(WindowTest, OpenMakesTheColumnEvenAndDrawsFrameAndShadow) {
  Window w = MainMenuWindow();
  w.column = 5;
  w.title = "ﾒﾆｭｰ"_sj;
  text_wind_open(w);
  // The even column is written back to the window. Text takes row then column, Attr column then
  // row.
  EXPECT_EQ(w.column, 4);
  EXPECT_EQ(Text(2, 4, 14), "\x86\x52\x86\x44ﾒﾆｭｰ"_sj + Horizontals(7) + "\x86\x56");
  EXPECT_EQ(Text(3, 4, 1), "\x86\x46");
  EXPECT_EQ(Text(3, 5, 12), "            ");
  EXPECT_EQ(Text(8, 4, 14), "\x86\x5A" + Horizontals(12) + "\x86\x5E");
  // The shadow: two columns on the right from the second row, one row below shifted by two.
  EXPECT_EQ(Attr(18, 3), 0x25);
  // The window covers columns 4 to 17 and rows 2 to 8. Its shadow is thus columns 18 and 19, and
  // row 9 from column 6 on.
  EXPECT_EQ(Attr(19, 9), 0x25);
  EXPECT_EQ(Attr(6, 9), 0x25);
  EXPECT_EQ(Attr(5, 9), 0xE1);
  EXPECT_EQ(Attr(18, 2), 0xE1);
  EXPECT_EQ(cursor_shown(), 0);

  text_wind_close(w);
  EXPECT_EQ(Text(9, 4, 16), std::string(16, ' '));
}

TEST_F(WindowTest, TitleOfWidthMinusThreeFillsTheTopLineExactly) {
  Window w = MainMenuWindow();
  // With attribute 0 no shadow is drawn, so column 16 can be checked for a title that runs over.
  w.shadowAttribute = 0;
  w.title = "ABCDEFGHIJK";  // 11 = 14 - 3
  w.titleAttribute = 0xC5;
  text_wind_open(w);
  EXPECT_EQ(Text(2, 2, 14), "\x86\x52\x86\x44" "ABCDEFGHIJK" "\x86\x56");
  EXPECT_EQ(Attr(4, 2), 0xC5);
  EXPECT_EQ(Attr(3, 2), 0xE5);
  EXPECT_EQ(Text(2, 16, 1), " ");  // nothing beyond the window
}

TEST_F(WindowTest, DataPrintDrawsBarAndMarkedEntries) {
  Window w = MainMenuWindow();
  MenuList l = MainMenuList();
  // The bar's row is set before printing; l.current is then worked out from it, as top 0 + row 1.
  w.cursorRow = 1;
  w.markedEntry = 3;
  text_wind_open(w);
  text_wind_data_print(w, l);
  EXPECT_EQ(Text(3, 3, 12), " 最適化処理 "_sj);
  EXPECT_EQ(Text(4, 3, 12), " ﾃﾞｰﾀ  登録 "_sj);
  EXPECT_EQ(Attr(3, 3), 0xE5);
  EXPECT_EQ(Attr(3, 4), 0xC5);  // bar
  EXPECT_EQ(Attr(3, 6), 0x85);  // marked
  EXPECT_EQ(l.current, 1);
}

TEST_F(WindowTest, HotKeysAndQuitKeysOfTheMainMenu) {
  Window w = MainMenuWindow();
  MenuList l = MainMenuList();
  // Exit bits 0 to 4 are F1 to F5. Hot bits 0 to 4 are the digits 1 to 5, and bit 28 turns on the
  // quit keys.
  text_wind_exit_keys(0x1F);
  text_wind_hot_keys(0x1000001F);
  // '6' and 'A' have no bit in the mask and are skipped. '3' picks entry 2, the digits counting
  // from 1.
  EXPECT_EQ(Select(w, l, {'6', 'A', '3'}), 13);
  EXPECT_EQ(l.current, 2);
  EXPECT_EQ(w.markedEntry, 2);
  EXPECT_EQ(Attr(3, 5), 0x65);  // entry 2 in bar-on-marked
  EXPECT_EQ(toolkit_state().exitKeys, 0u);
  EXPECT_EQ(toolkit_state().hotKeys, 0u);

  for (KeyCode quit : {KeyCode('Q'), KeyCode('q'), KeyCode('0'), KeyCode(0xC0), KeyCode(0xDC), KeyCode(0xA6)}) {
    Window w2 = MainMenuWindow();
    MenuList l2 = MainMenuList();
    // Set again for each key, because the select before it cleared the mask.
    text_wind_hot_keys(0x1000001F);
    EXPECT_EQ(Select(w2, l2, {quit}), 27) << quit;
  }
}

TEST_F(WindowTest, MasksAreClearedOnEveryReturn) {
  Window w = MainMenuWindow();
  MenuList l = MainMenuList();
  text_wind_exit_keys(0x1F);
  text_wind_hot_keys(0x1000001F);
  // F2 is bit 1 of the exit mask, so it ends the menu with its own code and chooses no entry.
  EXPECT_EQ(Select(w, l, {KeyCode(FKey(2))}), FKey(2));
  // No new masks: digits, Q and F-keys do nothing; only movement, RETURN and ESC act.
  EXPECT_EQ(Select(w, l, {'2', 'Q', key::F1, key::DOWN, key::RETURN}), 13);
  EXPECT_EQ(l.current, 1);
}

TEST_F(WindowTest, ExitKeyGroups) {
  struct Case { uint32_t mask; KeyCode key; };
  // Ten bits for each group: F-keys from bit 0, SHIFT from bit 10, CTRL from bit 20, which puts
  // CTRL+F10 at bit 29.
  const Case cases[] = {
      {1u << 0, key::F1}, {1u << 10, key::SHIFT_F1}, {1u << 29, CtrlFKey(10)},
  };
  for (const auto& c : cases) {
    Window w = MainMenuWindow();
    MenuList l = MainMenuList();
    text_wind_exit_keys(c.mask);
    EXPECT_EQ(Select(w, l, {KeyCode(FKey(2)), ShiftFKey(2), c.key}), c.key);  // the others are off
  }
  // f･11 is never an exit key.
  Window w = MainMenuWindow();
  MenuList l = MainMenuList();
  text_wind_exit_keys(0x3FFFFFFF);
  EXPECT_EQ(Select(w, l, {FKey(11), key::RETURN}), 13);
}

TEST_F(WindowTest, LetterAndKanaHotKeys) {
  Window w = ListWindow(5);
  MenuList l = ListOf(15);
  // Bit 10 is the letter A. It follows the digits 1 to 9, which stand for entries 0 to 8, and so
  // picks entry 9, beyond the five visible rows.
  text_wind_hot_keys(1u << 10);
  EXPECT_EQ(Select(w, l, {0xC1}), 13);  // ﾁ is the A key in kana-lock mode
  EXPECT_EQ(l.current, 9);

  Window w0 = ListWindow(5);
  MenuList l0 = ListOf(15);
  // The "0" variant counts from zero: bit 0 is the digit 0 and picks entry 0.
  text_wind_hot_keys0(0x3FF);
  for (KeyCode k : {KeyCode('0')}) device.PushKey(k);
  text_wind_open(w0);
  text_wind_data_print(w0, l0);
  EXPECT_EQ(text_wind_select0(w0, l0), 13);
  EXPECT_EQ(l0.current, 0);

  Window w1 = ListWindow(5);
  MenuList l1 = ListOf(15);
  // Bit 28 is on but bit 0 is off. The '0' neither quits nor chooses here, and 'b', bit 11, picks
  // entry 11.
  text_wind_hot_keys0(1u << 11 | 1u << 28);
  device.PushKeys({'0', 'b'});
  text_wind_open(w1);
  text_wind_data_print(w1, l1);
  EXPECT_EQ(text_wind_select0(w1, l1), 13);
  EXPECT_EQ(l1.current, 11);
}

TEST_F(WindowTest, NoWrapAroundAndShiftJumps) {
  Window w = ListWindow(5);
  MenuList l = ListOf(5);
  EXPECT_EQ(Select(w, l, {key::UP, key::RETURN}), 13);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(Select(w, l, {key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::RETURN}), 13);
  EXPECT_EQ(l.current, 4);

  Window s = ListWindow(5);
  MenuList sl = ListOf(15);
  // Pushed one by one because only the middle key has SHIFT. It jumps to the last visible row, not
  // to the last of the 15 entries, so nothing scrolls.
  device.PushKey(key::DOWN);
  device.PushKey(key::DOWN, shift::SHIFT);
  device.PushKey(key::RETURN);
  text_wind_open(s);
  text_wind_data_print(s, sl);
  EXPECT_EQ(text_wind_select(s, sl), 13);
  EXPECT_EQ(s.cursorRow, 4);
  EXPECT_EQ(sl.top, 0);
  EXPECT_EQ(sl.current, 4);
  EXPECT_EQ(Attr(31, 9), 0xE5);  // bar on the last visible row
  EXPECT_EQ(Attr(31, 6), 0xE1);
}

TEST_F(WindowTest, ScrollingByOneRow) {
  Window w = ListWindow(3);
  MenuList l = ListOf(15);
  // With three rows the first two DOWNs move the bar to the bottom and the next two scroll: top 2
  // + row 2 = entry 4.
  EXPECT_EQ(Select(w, l, {key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::RETURN}), 13);
  EXPECT_EQ(l.top, 2);
  EXPECT_EQ(l.current, 4);
  EXPECT_EQ(Text(5, 31, 6), " e2   ");
  EXPECT_EQ(Text(7, 31, 6), " e4   ");
  EXPECT_EQ(Attr(31, 7), 0xE5);
  EXPECT_EQ(Attr(31, 6), 0xE1);
  // Going on from there, two UPs bring the bar to row 0 and the third scrolls top from 2 to 1.
  EXPECT_EQ(Select(w, l, {key::UP, key::UP, key::UP, key::RETURN}), 13);
  EXPECT_EQ(l.top, 1);
  EXPECT_EQ(l.current, 1);
  EXPECT_EQ(Text(5, 31, 6), " e1   ");
  EXPECT_EQ(Attr(31, 5), 0xE5);
}

TEST_F(WindowTest, RollKeys) {
  {  // count = V: ROLL UP to the first entry, ROLL DOWN to the last
    Window w = ListWindow(5);
    MenuList l = ListOf(5);
    EXPECT_EQ(Select(w, l, {key::DOWN, key::ROLL_UP, key::RETURN}), 13);
    EXPECT_EQ(l.current, 0);
    EXPECT_EQ(Select(w, l, {key::ROLL_DOWN, key::RETURN}), 13);
    EXPECT_EQ(l.current, 4);
  }
  {  // count > V: pages, clamped; on the last page ROLL UP does nothing
    Window w = ListWindow(5);
    // With 12 entries and 5 rows top can be at most 7.
    MenuList l = ListOf(12);
    EXPECT_EQ(Select(w, l, {key::ROLL_UP, key::RETURN}), 13);
    EXPECT_EQ(l.top, 5);
    EXPECT_EQ(l.current, 5);
    // From top 5 a page is cut short at 7, DOWN puts the bar on row 1, and the second ROLL UP
    // changes nothing: 7 + 1 = 8.
    EXPECT_EQ(Select(w, l, {key::ROLL_UP, key::DOWN, key::ROLL_UP, key::RETURN}), 13);
    EXPECT_EQ(l.top, 7);
    EXPECT_EQ(l.current, 8);
    // A full page back, 7 - 5 = 2; the next one is clamped to 0.
    EXPECT_EQ(Select(w, l, {key::ROLL_DOWN, key::RETURN}), 13);
    EXPECT_EQ(l.top, 2);
    EXPECT_EQ(Select(w, l, {key::ROLL_DOWN, key::ROLL_DOWN, key::RETURN}), 13);
    EXPECT_EQ(l.top, 0);
    EXPECT_EQ(Select(w, l, {key::SHIFT_HOME_CLR, key::RETURN}), 13);
    EXPECT_EQ(l.top, 7);
    EXPECT_EQ(l.current, 11);
    EXPECT_EQ(w.cursorRow, 4);
    EXPECT_EQ(Select(w, l, {key::HOME_CLR, key::RETURN}), 13);
    EXPECT_EQ(l.current, 0);
    EXPECT_EQ(w.cursorRow, 0);
  }
}

TEST_F(WindowTest, MonochromeRule) {
  // In mode 0 attributes lose the reverse bit 0x04, except the bar, which must still stand out
  // from the other entries.
  set_crt_mode(0);
  Window w = MainMenuWindow();
  w.shadowAttribute = 0;
  w.markedEntry = 2;
  MenuList l = MainMenuList();
  text_wind_open(w);
  text_wind_data_print(w, l);
  EXPECT_EQ(Attr(2, 2), 0xE1);  // frame 0xE5 without reverse
  EXPECT_EQ(Attr(4, 4), 0xE1);  // normal entry
  EXPECT_EQ(Attr(4, 3), 0xC5);  // the bar stays reverse
  EXPECT_EQ(Attr(4, 5), 0x83);  // marked 0x85 & 0xF9 | 2
  frame_draw(40, 10, 10, 4, "unused", 0xA5);
  EXPECT_EQ(Attr(40, 10), 0xA1);
  EXPECT_EQ(Text(10, 40, 10).find("unused"), std::string::npos);
}

// HELP in a menu lists the keys its masks allow, each with the description the window
// gives it: the leave keys only where the masks take them, no F1 where it is no exit key.
TEST_F(WindowTest, HelpListsTheKeysTheMasksAllow) {
  struct Case {
    uint32_t hot, exit;
    std::vector<std::string> keys;
  };
  // Hot bits 0 and 1 add the lines "1" and "2", hot bit 28 adds Q and 0 to the leave keys, and
  // exit bit 0 adds F1. ESC is listed even with no mask set.
  const Case cases[] = {
      {0x3 | 1u << 28, 0x1, {"Up Down Left Right", "PageDown PageUp", "Home End", "Enter", "1", "2", "F1 Esc Q 0", "Alt+F1"}},
      {0x1 | 1u << 28, 0x0, {"Up Down Left Right", "PageDown PageUp", "Home End", "Enter", "1", "Esc Q 0", "Alt+F1"}},
      {0x0, 0x3, {"Up Down Left Right", "PageDown PageUp", "Home End", "Enter", "F1 Esc", "Alt+F1"}},
  };
  const char* const entries[2] = {"1:ひとつ"_sj, "2:ふたつ"_sj};
  const KeyTable keys = menu_keys("ﾒﾆｭｰ"_sj, entries, 2, "戻ります。"_sj);
  for (const Case& c : cases) {
    Window w = MainMenuWindow();
    // The window keeps a pointer to the table, so `keys` has to outlive the select.
    w.help = &keys;
    MenuList l = menu_list(10, 2, entries);
    w.height = 4;
    std::vector<std::string> shown;
    // The hook sees the table as HELP shows it. It holds a reference to `shown`, which lives for
    // one pass, so it is reset before the pass ends.
    key_table_hooks().shown = [&](const KeyTable& t) {
      for (const KeyHelpLine& line : key_help_lines(t)) shown.push_back(line.keys);
    };
    text_wind_open(w);
    text_wind_data_print(w, l);
    text_wind_hot_keys(c.hot);
    text_wind_exit_keys(c.exit);
    // ESC closes the help, not the menu; RETURN then ends the select with 13.
    device.PushKeys({key::HELP, key::ESC, key::RETURN});
    EXPECT_EQ(text_wind_select(w, l), 13);
    key_table_hooks() = {};
    EXPECT_EQ(shown, c.keys) << c.hot;
  }
}

TEST_F(WindowTest, TooFewEntriesShowTheNoticeAndDrawFromTheFirst) {
  Window w = ListWindow(5);
  MenuList l = ListOf(3);
  l.top = 0;
  // The notice waits for a key, so one has to be queued before the print. The trigger is three
  // entries in a window of five rows.
  device.PushKey(' ');
  text_wind_open(w);
  text_wind_data_print(w, l);
  // The notice is looked up in the screen as it was at the last wait, since the print goes on
  // after the key.
  EXPECT_NE(test::GridText(LastWait(), 13).find("０以下エラー！！(text_wind_data_print)"_sj), std::string::npos);
  EXPECT_EQ(l.top, 0);
  EXPECT_EQ(Text(5, 31, 6), " e0   ");
  EXPECT_EQ(Text(7, 31, 6), " e2   ");
}

TEST_F(WindowTest, CommandBarsAndRows) {
  const char* labels[10] = {" 終了"_sj, "", " 選択"_sj, "", "", "", "", "", "", " 新規"_sj};
  set_cursor(0, 23);
  put_text("saved row");
  // A key takes 7 columns, its digit and a label of 6: digits at 3, 10 and 17. A wider gap in the
  // middle puts the last digit at 69.
  command_bar_draw(labels, 0xA4);
  EXPECT_EQ(Text(23, 3, 8), "1 終了 2"_sj);
  EXPECT_EQ(Text(23, 69, 8), "0 新規  "_sj);
  EXPECT_EQ(Attr(4, 23), 0xA5);
  EXPECT_EQ(Attr(3, 23), 0xE1);  // digits in the current attribute against a reverse bar
  // The index counts from 0, so 2 is the third key, whose label starts at column 18.
  command_bar_mark(0xC4, 2);
  EXPECT_EQ(Attr(18, 23), 0xC5);
  EXPECT_EQ(Attr(24, 23), 0xE1);
  command_bar_label(" 複写"_sj, 0xC4, 9);
  EXPECT_EQ(Text(23, 70, 6), " 複写 "_sj);
  // Row 23 gets back the text that stood there before the bar was drawn.
  command_bar_restore();
  EXPECT_EQ(Text(23, 0, 9), "saved row");

  const char* plain[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};
  command_bar_draw(plain, 0x20);  // no reverse: the digits become white reverse
  EXPECT_EQ(Attr(3, 23), 0xE5);

  const char* second[5] = {" vf･1"_sj, " vf･2"_sj, " vf･3"_sj, " vf･4"_sj, " vf･5"_sj};
  command_bar2_draw(second, 0xA0);
  EXPECT_EQ(Text(24, 42, 6), " vf･1 "_sj);
  EXPECT_EQ(Attr(42, 24), 0xA1);
  EXPECT_EQ(Text(24, 41, 1), " ");

  status_line_show(5, 20, 0x84, "status");
  EXPECT_EQ(Text(20, 5, 6), "status");
  EXPECT_EQ(Attr(0, 20), 0x84);
  EXPECT_EQ(Attr(5, 20), 0x85);

  set_attribute(0x45);
  clear_from_row(22);
  EXPECT_EQ(Attr(79, 24), 0x45);
  reset_attribute();
  blank_rect(0, 22, 4, 1);
  EXPECT_EQ(Attr(0, 22), 0xE1);
  // Rows -1 and 25 lie just outside the screen's 0 to 24; the calls only have to return.
  row_clear(-1);
  row_save(25);
}

TEST_F(WindowTest, GuideLineAndTitles) {
  set_cursor(0, 2);
  put_text("under the guide");
  // The guide keeps what it covers. Showing another one, or passing null, puts that back first.
  guide_line_show("入力して下さい。"_sj);
  EXPECT_EQ(Text(2, 25, 16), "入力して下さい。"_sj);
  EXPECT_EQ(Attr(25, 2), 0x85);
  guide_line_show_at(70, 5, "0123456789ABCDEF");
  EXPECT_EQ(Text(2, 0, 15), "under the guide");  // the first guide is removed
  EXPECT_EQ(Text(5, 70, 10), "0123456789");      // cut at the right edge
  guide_line_show(nullptr);
  EXPECT_EQ(Text(5, 70, 10), "          ");

  screen_title_draw(2, 1);
  EXPECT_EQ(Text(1, 2, 16), "[ 振り分け結果 ]"_sj);
  EXPECT_EQ(Attr(2, 1), 0xE1);
  screen_title_draw(2, 0);
  EXPECT_EQ(Text(1, 2, 16), std::string(16, ' '));

  title_bar_draw(1);
  EXPECT_EQ(Attr(0, 0), 0xE5);
  EXPECT_EQ(Attr(1, 0), 0xA5);
  // The version text fills columns 31 to 44 in its own attribute; the bar's colour is back at 45.
  EXPECT_EQ(Text(0, 31, 14), " Version 1.08 ");
  EXPECT_EQ(Attr(31, 0), 0xC5);
  EXPECT_EQ(Attr(45, 0), 0xE5);
  set_quiet_screen(true);
  title_bar_draw(1);
  EXPECT_EQ(Text(0), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 0), 0xE1);
}

TEST_F(WindowTest, ClosingAnimationEndsOnTheFarewell) {
  exit_message_show(0);
  EXPECT_EQ(Text(11, 26, 27), "お疲れさまでした。 (;_;)/~~"_sj);
  // Columns 22 and 57 and rows 10 and 12 are points of the final box around the farewell.
  EXPECT_EQ(Attr(22, 10), 0xC5);
  EXPECT_EQ(Attr(57, 12), 0xC5);
  EXPECT_EQ(Attr(0, 1), 0xE1);   // earlier outlines painted back
  EXPECT_EQ(Attr(30, 10), 0xC5);
  EXPECT_GT(device.renders, 8);  // each frame is shown
}

}  // namespace
}  // namespace velm
