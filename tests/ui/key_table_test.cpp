/*
 * Checks how a KeyTable turns a key press into an action, and what the user is shown about its
 * keys: their names, the bar labels and the help panel. A test builds a table, lets add_vf_entries
 * or add_help_entry extend it, then passes a key to run_key_entry, which returns whether an entry
 * ran and fills in a KeyStep. Keys the help panel is to read must be queued on the device
 * beforehand.
 */
#include "ui/key_table.h"

#include <string>

#include "tests/support/screen_fixture.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class KeyTableTest : public test::ScreenTest {};

TEST(KeyNames, TerminalTermsForThePc98Keys) {
  const std::pair<KeyCode, const char*> cases[] = {
      {FKey(6), "F6"},           {ShiftFKey(7), "Shift+F7"}, {CtrlFKey(2), "Ctrl+F2"},
      {FKey(11), "F11"},         {FKey(13), "Alt+F3"},         {ShiftFKey(15), "Shift+Alt+F5"},
      {key::ROLL_UP, "PageDown"},    {key::ROLL_DOWN, "PageUp"},       {key::HOME_CLR, "Home"},
      {key::SHIFT_HOME_CLR, "End"},  {key::RETURN, "Enter"},           {key::ESC, "Esc"},
      {key::HELP, "Alt+F1"},         {'q', "Q"},                       {'7', "7"},
      {key::INS, "Insert"},          {key::DEL, "Delete"},             {' ', "Space"},
  };
  for (auto [k, name] : cases) EXPECT_EQ(key_name(k), name) << k;
}

TEST_F(KeyTableTest, EntriesRunByAnyOfTheirKeysAndTheBarsComeFromTheSlots) {
  int runs = 0;
  bool on = false;
  // The lambdas capture runs and on by reference, so setting on later enables the Ctrl+F2 entry
  // without rebuilding the table.
  KeyTable table{"T", {{{key::F1, key::ESC}, 0, " 終了"_sj, "x"_sj, [] { return Leave(7); }},
                       {{FKey(6)}, "振分け"_sj, "y"_sj, [&] { ++runs; return RedrawRows(); }},
                       {{CtrlFKey(2)}, nullptr, "z"_sj, [&] { ++runs; return Stay(); }, [&] { return on; }}}};
  add_vf_entries(table);
  KeyStep step;
  ASSERT_TRUE(run_key_entry(table, key::ESC, &step));
  EXPECT_EQ(step.outcome, KeyOutcome::LEAVE);
  EXPECT_EQ(step.value, 7);
  ASSERT_TRUE(run_key_entry(table, FKey(11), &step));  // vf･1 does what f･6 does
  EXPECT_EQ(step.outcome, KeyOutcome::ROWS);
  EXPECT_FALSE(run_key_entry(table, CtrlFKey(2), &step));  // disabled
  on = true;
  EXPECT_TRUE(run_key_entry(table, CtrlFKey(2), &step));
  EXPECT_FALSE(run_key_entry(table, FKey(12), &step));  // vf･2: f･7 has no entry
  // One run came through vf･1 and one through Ctrl+F2 once enabled; the refused calls ran no
  // action.
  EXPECT_EQ(runs, 2);

  const char* labels[10];
  const char* vf[5];
  key_table_labels(table, labels, vf);
  EXPECT_STREQ(labels[0], " 終了"_sj);
  EXPECT_STREQ(labels[5], "振分け"_sj);
  EXPECT_STREQ(labels[1], "");
  EXPECT_STREQ(vf[0], " vf･1"_sj);
  EXPECT_STREQ(vf[1], " vf･2"_sj);  // the bar keeps all five
}

TEST_F(KeyTableTest, TheHelpPanelScrollsAndPutsTheScreenBack) {
  FillPattern();
  const ScreenGrid before = Screen();
  KeyTable table{"画面"_sj, {}};
  // Thirty entries are more than the 20 rows, 2 to 21, searched below. Keys repeat from the 27th
  // entry on, so the last entry is told apart by its text.
  for (int i = 0; i < 30; ++i)
    table.entries.push_back({{static_cast<KeyCode>('A' + i % 26)}, nullptr, i == 29 ? "最後"_sj : "説明"_sj, nullptr});
  add_help_entry(table);
  device.PushKeys({key::ROLL_UP, key::ESC});
  KeyStep step;
  ASSERT_TRUE(run_key_entry(table, key::HELP, &step));
  EXPECT_EQ(step.outcome, KeyOutcome::STAY);
  ASSERT_GE(device.frames.size(), 2u);
  bool titled = false, lastShown = false;
  // The panel is gone again when run_key_entry returns, so its text is looked for in the recorded
  // frames.
  for (const auto& f : device.frames) {
    titled = titled || test::GridText(f, 1).find("ﾍﾙﾌﾟ: 画面"_sj) != std::string::npos;
    for (int r = 2; r < 22; ++r) lastShown = lastShown || test::GridText(f, r).find("最後"_sj) != std::string::npos;
  }
  EXPECT_TRUE(titled);
  EXPECT_TRUE(lastShown);  // on the second page
  EXPECT_TRUE(Screen() == before);
}

}  // namespace
}  // namespace velm
