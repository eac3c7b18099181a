/*
 * Answers the question and message boxes with scripted keys and checks their return values, their
 * layout and the screen they leave behind. A box does not return until it is answered, so its keys
 * are pushed before the call. By the time the call returns the box is gone, which is why the
 * layout is read from the frame of the last wait and the restored screen from the live grid. Style
 * and allocation failures are set through global dialog state that the base fixture resets.
 */
#include "ui/dialog.h"

#include <functional>

#include "tests/support/screen_fixture.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::GridText;
using test::ScreenTest;

// Finds boxes by the character codes of their frame corners, so that a test can check position and
// size without knowing the box's contents.
class DialogTest : public ScreenTest {
 protected:
  // Column of the top-left frame corner found on a row of the grid, or -1.
  static int CornerColumn(const ScreenGrid& g, int row) {
    for (int col = 0; col < SCREEN_COLUMNS; ++col)
      if (g.cells[row][col].code == 0x8652) return col;
    return -1;
  }
  // Counts both corners: columns 20 and 57 give 38. The result is -1 if either corner is missing.
  static int CornerWidth(const ScreenGrid& g, int row) {
    int left = CornerColumn(g, row);
    for (int col = left; left >= 0 && col < SCREEN_COLUMNS; ++col)
      if (g.cells[row][col].code == 0x8656) return col - left + 1;
    return -1;
  }
};

TEST_F(DialogTest, ConfirmBoxWidthsAndColumns) {
  struct Case { int messageBytes; int width; int column; };
  // The computed column; the window is drawn from the even column at or left of it, as
  // every window is.
  const Case cases[] = {{20, 38, 21}, {40, 44, 18}, {41, 46, 17}};
  for (const auto& c : cases) {
    device.frames.clear();
    std::string message(c.messageBytes, 'm');
    DialogStyle& s = dialog_style();
    s.row = 8;
    device.PushKey('y');
    EXPECT_EQ(ask_confirm(s, message.c_str(), nullptr), 1);
    ASSERT_FALSE(device.frames.empty());
    const int drawn = c.column & ~1;
    EXPECT_EQ(CornerColumn(LastWait(), 8), drawn) << c.messageBytes;
    EXPECT_EQ(CornerWidth(LastWait(), 8), c.width) << c.messageBytes;
    EXPECT_EQ(GridText(LastWait(), 9, drawn + 2, c.messageBytes), message);
    // Button line on the second interior row, first button selected in bar-on-marked.
    EXPECT_EQ(GridText(LastWait(), 10, drawn + 2, 34), "よろしいですか？  Y.はい  N.いいえ"_sj);
    // The text starts at drawn + 2. "Y" is 18 bytes into the button line and "N" 26, hence drawn +
    // 20 and drawn + 28.
    EXPECT_EQ(LastWait().cells[10][drawn + 1 + 19].attribute, 0xC5);
    EXPECT_EQ(LastWait().cells[10][drawn + 1 + 27].attribute, 0xA5);
  }
}

TEST_F(DialogTest, TwoMessagesPutTheButtonsOnTheThirdRow) {
  DialogStyle& s = dialog_style();
  s.row = 5;
  device.PushKey('S');
  // The settings button answers 4, apart from the 1 and 0 of yes and no.
  EXPECT_EQ(ask_yes_no_settings(s, "first", "second"), 4);
  // Width 28 (the button line + 4), column 26.
  EXPECT_EQ(GridText(LastWait(), 6, 28, 5), "first");
  EXPECT_EQ(GridText(LastWait(), 7, 28, 6), "second");
  EXPECT_EQ(GridText(LastWait(), 8, 28, 24), "Y.はい  N.いいえ  S.設定"_sj);
  EXPECT_EQ(LastWait().cells[9][26].code, 0x865A);  // height 5: bottom frame on row 9
}

TEST_F(DialogTest, ResultsOfEveryKindByKeys) {
  DialogStyle& s = dialog_style();
  s.row = 10;
  struct Case {
    std::function<int()> ask;
    std::vector<KeyCode> keys;
    int result;
  };
  // The numbers belong to the answers and not to button positions: yes 1, no 0, retry 1, ignore 2,
  // cancel 3, settings 4, continue 5, stop 6. ESC gives the declining answer of its box, or 27
  // where the caller must be able to tell it from no. The katakana codes are what the S, Y and N
  // keys send in kana mode on a Japanese keyboard.
  const std::vector<Case> cases = {
      {[&] { return ask_yes_no_settings(s, "m", nullptr); }, {key::RETURN}, 1},
      {[&] { return ask_yes_no_settings(s, "m", nullptr); }, {'n'}, 0},
      {[&] { return ask_yes_no_settings(s, "m", nullptr); }, {0xC4}, 4},  // ﾄ
      {[&] { return ask_yes_no_settings(s, "m", nullptr); }, {key::ESC}, 0},
      {[&] { return ask_retry_ignore_cancel(s, "m", nullptr); }, {key::RIGHT, key::RETURN}, 2},
      {[&] { return ask_retry_ignore_cancel(s, "m", nullptr); }, {key::LEFT, key::RETURN}, 3},
      {[&] { return ask_retry_ignore_cancel(s, "m", nullptr); }, {'R'}, 1},
      {[&] { return ask_retry_ignore_cancel(s, "m", nullptr); }, {key::ESC}, 3},
      {[&] { return ask_confirm(s, "m", "n"); }, {0xDD}, 1},  // ﾝ
      {[&] { return ask_confirm(s, "m", "n"); }, {0xD0}, 0},  // ﾐ
      {[&] { return ask_confirm(s, "m", nullptr); }, {key::ESC}, 27},
      {[&] { return ask_confirm_short(s, "m"); }, {key::RIGHT, key::RIGHT, key::RETURN}, 1},
      {[&] { return ask_exit_save(s); }, {'q'}, 0},
      {[&] { return ask_exit_save(s); }, {key::RETURN}, 1},
      {[&] { return ask_exit_save(s); }, {key::ESC}, 27},
      {[&] { return ask_continue_stop(s, "m", nullptr); }, {'s'}, 6},
      {[&] { return ask_continue_stop(s, "m", nullptr); }, {key::RETURN}, 5},
      {[&] { return ask_continue_stop(s, "m", nullptr); }, {key::ESC}, 6},
      {[&] { return ask_ignore_cancel(s, "m", nullptr); }, {key::UP, key::HOME_CLR, 3, 'c'}, 3},
      {[&] { return ask_ignore_cancel(s, "m", nullptr); }, {'I'}, 2},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (KeyCode k : cases[i].keys) device.PushKey(k);
    EXPECT_EQ(cases[i].ask(), cases[i].result) << "case " << i;
    // A key left over would mean that the box closed too early, and it would also answer the next
    // case.
    EXPECT_TRUE(device.script.empty()) << "case " << i;
  }
}

TEST_F(DialogTest, ExitSaveBoxIsOneLineOfWidth38) {
  DialogStyle& s = dialog_style();
  s.row = 11;
  device.PushKey(key::RIGHT);
  device.PushKey(key::RETURN);
  EXPECT_EQ(ask_exit_save(s), 0);
  EXPECT_EQ(CornerColumn(LastWait(), 11), 20);  // column 21 made even
  EXPECT_EQ(CornerWidth(LastWait(), 11), 38);
  // The line is 34 bytes wide, so the width is 38. The second button starts 24 bytes in, at column
  // 22 + 24 = 46.
  EXPECT_EQ(GridText(LastWait(), 12, 22, 34), "終了します  S.登録終了  Q.破棄終了"_sj);
  EXPECT_EQ(LastWait().cells[12][21 + 25].attribute, 0xC5);  // Q.破棄終了 after the move
  EXPECT_EQ(LastWait().cells[13][20].code, 0x865A);
}

TEST_F(DialogTest, EscapePermissionLastsOneBox) {
  DialogStyle& s = dialog_style();
  dialog_allow_escape(0);
  // The first box swallows ESC and needs the 'n'. The second accepts ESC again without another
  // call to dialog_allow_escape.
  device.PushKeys({key::ESC, 'n'});
  EXPECT_EQ(ask_confirm_short(s, "m"), 0);
  device.PushKeys({key::ESC});
  EXPECT_EQ(ask_confirm_short(s, "m"), 27);
}

TEST_F(DialogTest, EveryBoxLeavesAFullScreenAsItWas) {
  // A patterned screen shows any cell that is not put back, which a blank one would hide.
  FillPattern();
  const ScreenGrid before = Screen();
  DialogStyle& s = dialog_style();
  // From rows 21 and 24 the taller boxes do not fit below, so what is saved has to match the place
  // where the box is really drawn.
  for (int row : {0, 10, 21, 24}) {
    s.row = static_cast<int16_t>(row);
    device.PushKey(key::ESC);
    ask_yes_no_settings(s, "一行目のメッセージ"_sj, "二行目"_sj);
    device.PushKey(key::ESC);
    ask_retry_ignore_cancel(s, "m", nullptr);
    device.PushKey(key::ESC);
    ask_exit_save(s);
    device.PushKey(key::ESC);
    // 76 characters plus 4 fill all 80 columns.
    ask_continue_stop(s, std::string(76, 'x').c_str(), nullptr);
    device.PushKey('y');
    notice_box(s, "notice");
    device.PushKey('y');
    message_box(20, row, 0x40, 4, "error", "second");
    device.PushKey('x');
    notice_lines_box(0, row, 0x40, 4, "a", "b", "c");
    const char* texts[] = {"t1", "t2"};
    Window templ;
    templ.height = 4;
    device.PushKey('x');
    string_list_box(templ, texts);
    EXPECT_TRUE(Screen() == before) << "row " << row;
  }
  // Eight boxes for each of four rows, with one ring per box.
  EXPECT_EQ(device.bells, 4 * 8);
}

TEST_F(DialogTest, MessageBoxIsRedReverseAndNeedsAButton) {
  // ESC comes first to show that it is read but does not close the box; 'Y' then does.
  device.PushKeys({key::ESC, 'Y'});
  message_box(20, 10, 0x40, 4, "ファイルが見つかりません。"_sj, nullptr);
  EXPECT_TRUE(device.script.empty());  // ESC did not close it
  int col = CornerColumn(LastWait(), 10);
  ASSERT_GE(col, 0);
  EXPECT_EQ(LastWait().cells[10][col].attribute, 0x45);
  EXPECT_EQ(LastWait().cells[11][col + 2].attribute, 0x45);
  EXPECT_EQ(GridText(LastWait(), 11, col + 2, 26), "ファイルが見つかりません。"_sj);
  // The red colours must not carry over to the next box.
  EXPECT_EQ(dialog_style().normal, 0xA5);  // reset afterwards
}

TEST_F(DialogTest, ShortcutsAskAndAnswer) {
  device.PushKey('y');
  EXPECT_EQ(ask_yes_no_at(0, 5, "消去します。"_sj), 1);
  device.PushKey(key::ESC);
  // ESC counts as no here and gives 0, not the 27 of ask_confirm.
  EXPECT_EQ(ask_yes_no_at(0, 5, "消去します。"_sj), 0);
  device.PushKey('i');
  EXPECT_EQ(printer_not_ready(), 2);
  EXPECT_NE(GridText(LastWait(), 13).find("プリンターの準備がまだのようです。"_sj), std::string::npos);

  // The caller of check_abort_key has seen a key waiting.
  device.PushTypedAhead('a');
  // A key other than ESC is taken and answered with 0, without a question; none is scripted for
  // one.
  EXPECT_EQ(check_abort_key(0, 12), 0);
  // ESC is already waiting when the check begins, while 'y' is typed only once the question is up.
  // The result is 1 only if the question is confirmed.
  device.PushTypedAhead(key::ESC);
  device.PushKey('y');
  EXPECT_EQ(check_abort_key(0, 12), 1);
  EXPECT_NE(GridText(LastWait(), 13).find("処理を中止します。"_sj), std::string::npos);
  device.PushTypedAhead(key::ESC);
  device.PushKey('n');
  EXPECT_EQ(check_abort_key(0, 12), 0);
}

TEST_F(DialogTest, MemoryShortageShowsTheNoticeAndReturnsTheNoMemoryValue) {
  DialogStyle& s = dialog_style();
  // The counter sets how many allocations fail in a row. With 1 the box fails but the notice about
  // it still opens and needs a key; the caller gets the same value as for ESC.
  dialog_state().failAllocations = 1;
  device.PushKey('y');  // closes the memory notice
  EXPECT_EQ(ask_confirm(s, "m", nullptr), 27);
  EXPECT_NE(GridText(LastWait(), 11).find(" ### メモリー不足です！！ ### "_sj), std::string::npos);
  dialog_state().failAllocations = 1;
  device.PushKey('y');
  EXPECT_EQ(ask_retry_ignore_cancel(s, "m", nullptr), 3);
  // No key is pushed, because with both allocations failing nothing waits; a wait would end in an
  // exhausted script.
  dialog_state().failAllocations = 2;  // not even the notice can be shown
  EXPECT_EQ(ask_continue_stop(s, "m", nullptr), 6);

  Window w;
  w.column = 10;
  w.row = 5;
  w.width = 20;
  w.height = 5;
  std::unique_ptr<SavedArea> save;
  dialog_state().failAllocations = 1;
  device.PushKey('y');
  EXPECT_EQ(text_wind_open_saved(w, save), -1);
  EXPECT_EQ(Screen().cells[5][10].code, ' ');  // nothing opened
}

TEST_F(DialogTest, SavedWindowPutsEverythingBackIncludingTwoColumnsEachSide) {
  FillPattern();
  const ScreenGrid before = Screen();
  Window w;
  w.column = 11;
  w.row = 5;
  w.width = 21;
  w.height = 6;
  std::unique_ptr<SavedArea> save;
  ASSERT_EQ(text_wind_open_saved(w, save), 0);
  // Column 11 becomes 10 and width 21 becomes 22, so the window covers columns 10 to 31. The saved
  // area covers 8 to 33.
  EXPECT_EQ(w.column, 10);
  ASSERT_TRUE(save);
  EXPECT_EQ(save->column, 8);
  EXPECT_EQ(save->width, 26);  // 22 rounded up, and two columns each side
  // Something drawn next to the window, inside the saved margin, goes too.
  paint_rect(8, 5, 2, 6, 0x45);
  paint_rect(32, 5, 2, 6, 0x45);
  ASSERT_EQ(text_wind_close_saved(w, save), 0);
  EXPECT_FALSE(save);
  EXPECT_TRUE(Screen() == before);

  // The saved area is gone after the first close. A second close reports that in a box, which
  // needs this key, and returns -1.
  device.PushKey('y');
  EXPECT_EQ(text_wind_close_saved(w, save), -1);
  EXPECT_NE(GridText(LastWait(), 11).find("退避データをＰｕｔ出来ません！！"_sj), std::string::npos);
  EXPECT_NE(GridText(LastWait(), 12).find("退避データが異常です。( NULL )"_sj), std::string::npos);
}

TEST_F(DialogTest, WaitBoxPlacement) {
  FillPattern();
  const ScreenGrid before = Screen();
  struct Case { int dx, dy, column, row; };
  // The box is 32 by 3, so the centre is column 24, row 11, and the offsets are added to that. 60
  // and 20 stop at 80 - 32 = 48 and 25 - 3 = 22; 3 gives 27, made even as 26; negative positions
  // stop at 0.
  const Case cases[] = {{0, 0, 24, 11}, {60, 20, 48, 22}, {3, -20, 26, 0}, {-40, 0, 0, 11}};
  for (const auto& c : cases) {
    // This box takes no key: the third argument, 1 or 0, shows it or takes it down. It is
    // therefore checked on the live grid between the two calls.
    wait_box(c.dx, c.dy, 1, 0x20, 4);
    EXPECT_EQ(Screen().cells[c.row][c.column].code, 0x8652) << c.dx << "," << c.dy;
    EXPECT_EQ(Screen().cells[c.row][c.column + 31].code, 0x8656);
    EXPECT_EQ(Screen().cells[c.row][c.column].attribute, 0x25);
    EXPECT_EQ(GridText(Screen(), c.row + 1, c.column + 2, 28), "しばらくおまちください・・・"_sj);
    wait_box(0, 0, 0, 0, 0);
    EXPECT_TRUE(Screen() == before);
  }
}

TEST_F(DialogTest, StringListBox) {
  const char* texts[] = {"one", "two three", "4", "5", "6", "7"};
  Window templ;
  // The height decides how many texts are shown: 4 less the two frame rows leaves the first two of
  // the six.
  templ.height = 4;
  templ.frameAttribute = templ.normalAttribute = 0x45;
  device.PushKey('x');
  string_list_box(templ, texts);
  // Two texts: width 9 rounded to 10, + 4; centred; row 12 - 1.
  EXPECT_EQ(CornerColumn(LastWait(), 11), 32);  // column 33 made even
  EXPECT_EQ(CornerWidth(LastWait(), 11), 14);
  // The second text stands on row 13, below the frame on 11 and the first text on 12, padded to
  // the inner width of 10.
  EXPECT_EQ(GridText(LastWait(), 13, 34, 10), "two three ");

  // 8 less 2 makes six texts, one over the limit of five. No box is drawn, but the alarm still
  // waits for a key.
  templ.height = 8;  // six texts: only the bottom-line alarm
  device.frames.clear();
  device.PushKey('x');
  string_list_box(templ, texts);
  EXPECT_EQ(GridText(LastWait(), 22).find("  文字列データ数は５以下だよーん！！ --- PUSH ANY KEY ---  "_sj), 0u);
  EXPECT_EQ(LastWait().cells[22][0].attribute, 0x45);
  EXPECT_EQ(CornerColumn(LastWait(), 8), -1);
  EXPECT_EQ(Text(22), std::string(80, ' '));  // the row is put back
}

TEST_F(DialogTest, NoticeLinesBox) {
  set_crt_mode(0);
  device.PushKey('x');
  // A null line is left out, so two lines and the frame make 4 rows, 21 to 24. Column 0 asks for
  // centring: "line three" gives a width of 14 and column 33, made even as 32.
  notice_lines_box(0, 22, 0x40, 4, "line one", nullptr, "line three");
  // Two lines from row 22 would pass the screen: row 23 - 2.
  EXPECT_EQ(CornerColumn(LastWait(), 21), 32);
  EXPECT_EQ(LastWait().cells[21][32].attribute, 0x45);  // colour even in monochrome mode
  // The box shows its colour without leaving the mode changed.
  EXPECT_EQ(toolkit_state().crtMode, 0);
  // The limit is 76 bytes, as the frame and margins take 4 of the 80 columns; 78 brings up the
  // alarm on row 22 in place of the box.
  std::string tooLong(78, 'x');
  device.frames.clear();
  device.PushKey('x');
  notice_lines_box(0, 5, 0x40, 4, tooLong.c_str(), nullptr, nullptr);
  EXPECT_NE(GridText(LastWait(), 22).find("最大文字列数は( 76Byte )以下だよーん！！"_sj), std::string::npos);
}

}  // namespace
}  // namespace velm
