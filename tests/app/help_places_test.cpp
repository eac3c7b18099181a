// HELP in every kind of place that waits for keys: the panel opens over the place, lists
// exactly the keys of the table the place's loop reads (each listed key has a handler,
// each handler is listed), and closes with the screen as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "screens/main_menu.h"
#include "screens/correction_settings.h"
#include "screens/mode_settings.h"
#include "screens/recording_settings.h"
#include "screens/path_settings.h"
#include "screens/printer_settings.h"
#include "screens/settings_menu.h"
#include "screens/file_names.h"
#include "distribution/distribution.h"
#include "screens/optimisation_settings.h"
#include "screens/result_screen.h"
#include "storage/system_control.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/line_editor.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// `before`, HELP, Esc and `after` are queued as one script, so `before` must stop exactly where
// the panel is to open, and `after` must take `run` all the way back to its return.
struct Place {
  const char* name;
  std::vector<KeyCode> before;  // keys that reach the place
  std::vector<KeyCode> after;   // keys that leave it (and what opened it)
  std::function<void()> run;
  bool field = false;  // an editor: its panel describes the keys it reads itself
};

class HelpPlacesTest : public test::PrintTest {
 protected:
  // The base set-up comes first, then the defaults, and only then the two 3600 values, so that the
  // defaults cannot replace them. If an ASSERT here fails, the test body does not run.
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_EQ(SetSystemDefaults(), 0);
    system_control().correction.referenceDiscTime = 3600;
    system_control().correction.machineTime = 3600;
    ResetDistributionStateForTesting();
    // Three SHUF records with times 100, 101 and 102, so the list that the distribution places
    // work from is not empty.
    for (int i = 0; i < 3; ++i) {
      CdRecord r = Record("BC");
      r.time = 100 + i;
      Put(SHUF, i, r);
    }
  }
  // Runs the place with HELP and Esc between its keys, and checks the panel.
  void Check(const Place& p) {
    SCOPED_TRACE(p.name);
    // The hooks below hold these locals by reference, which is why they are cleared before the
    // function returns.
    const KeyTable* read = nullptr;
    int opened = 0, closed = 0;
    ScreenGrid before{};
    KeyTableHooks& hooks = key_table_hooks();
    // Keeps the address of the table HELP was looked up in, up to the first opening. Comparing
    // addresses rather than contents proves that the panel shows the very table the loop reads,
    // not an equal copy.
    hooks.lookedUp = [&](const KeyTable& t, KeyCode k) {
      if (k == key::HELP && opened == 0) read = &t;
    };
    hooks.opening = [&](const KeyTable& t) {
      // The count goes up even when the rest is skipped: the first call sees 0 and does the
      // checks, a second one sees 1 and only makes the final `opened` check fail.
      if (opened++ > 0) return;
      before = Screen();
      // An editor reads its keys itself, so its panel's table need not be the one seen by
      // `lookedUp`. The other checks still apply to it.
      if (!p.field) {
        EXPECT_EQ(&t, read) << "the panel is not of the table the loop reads";
      }
      CheckTable(t);
    };
    hooks.shown = [&](const KeyTable& t) {
      // `opening` has already counted this panel, so the first one is seen here as 1, not 0; hence
      // the test differs from those in the other two hooks.
      if (opened > 1) return;
      ExpectHelpPanel(t);
    };
    hooks.closed = [&](const KeyTable&) {
      if (closed++ > 0) return;
      EXPECT_TRUE(Screen() == before) << "the screen under the panel came back changed";
    };
    // The whole script is queued before `run`, which does not return until the place is left. For
    // "path field" the order is Enter, HELP, Esc, Enter, Esc, 'q': the first Esc closes only the
    // panel, the second leaves the path screen.
    for (KeyCode k : p.before) device.PushKey(k);
    device.PushKeys({key::HELP, key::ESC});
    for (KeyCode k : p.after) device.PushKey(k);
    p.run();
    // `hooks` is a reference to the shared hooks, so this empties them for the next place too;
    // otherwise they would go on pointing at locals that are gone.
    hooks = {};
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
  }
  // Each entry that is listed has a handler, and each handler that does something is listed.
  static void CheckTable(const KeyTable& t) {
    bool help = false;
    for (const KeyEntry& e : t.entries) {
      std::string keys;
      for (KeyCode k : e.keys) keys += key_name(k) + " ";
      // `help` and `run` are checked in both directions. An entry with a handler but no help text
      // passes only if it is marked `quiet`; an entry with neither passes as well.
      if (e.help) {
        EXPECT_TRUE(e.run) << "listed without a handler: " << keys;
        EXPECT_FALSE(e.keys.empty());
      }
      if (e.run) {
        EXPECT_TRUE(e.help || e.quiet) << "a handler not listed: " << keys;
      }
      // Collected over all entries, since one entry with HELP among its keys is enough.
      help = help || std::find(e.keys.begin(), e.keys.end(), key::HELP) != e.keys.end();
    }
    EXPECT_TRUE(help) << "HELP is not a key of the place";
  }
  test::TempWorkDir dir;
};

TEST_F(HelpPlacesTest, EveryPlaceListsTheKeysItsLoopReads) {
  const KeyCode esc = key::ESC, enter = key::RETURN;
  // Declared outside the table because the file name box entry captures it by reference and runs
  // later, in the loop below.
  std::string name = "A.CSV";
  // The leading 'x' of the result entries is taken as the distribution's stop key, typed ahead;
  // without it the next key would be used up instead. In "tape time box", F7 and '9' then open the
  // box, and after the panel Esc leaves the box and F1 the result screen.
  const Place places[] = {
      {"main menu", {}, {'5'}, [] { RunMainMenu(); }},
      {"settings menu", {}, {'6'}, [] { RunSettingsMenu(); }},
      {"mode settings", {}, {esc, 'q'}, [] { EditModeSettings(); }},
      {"correction settings", {}, {esc, 'q'}, [] { EditCorrectionSettings(); }},
      {"correction time field", {enter}, {esc, esc, 'q'}, [] { EditCorrectionSettings(); }, true},
      {"path screen", {}, {esc, 'q'}, [] { EditPathSettings(); }},
      {"path field", {enter}, {enter, esc, 'q'}, [] { EditPathSettings(); }, true},
      {"printer settings", {}, {esc, 'q'}, [] { EditPrinterSettings(); }},
      {"optimisation settings", {}, {esc, 'q'}, [] { EditOptimisationSettings(); }},
      {"recording settings", {}, {esc}, [] { EditRecordingSettings(); }},
      {"leave question", {esc}, {'q'}, [] { EditModeSettings(); }},
      {"question box", {}, {'n'}, [] { ask_confirm_at_row(12, "x"); }},
      {"message box", {}, {'y'}, [] { error_box("x"); }},
      {"pop-up menu", {}, {esc}, [] {
         static const char* const kEntries[2] = {"1:a", "0:b"};
         numbered_menu(10, 10, 8, kEntries, 2);
       }},
      {"file name box", {}, {esc}, [&] { file_name_window(2, 20, 0, 64, name); }, true},
      {"result screen", {'x'}, {FKey(1)}, [] { ShowDistributionResult(); }},
      {"result F7 menu", {'x', FKey(7)}, {esc, FKey(1)}, [] { ShowDistributionResult(); }},
      {"result F8 menu", {'x', FKey(8)}, {esc, FKey(1)}, [] { ShowDistributionResult(); }},
      {"result F9 menu", {'x', FKey(9)}, {esc, FKey(1)}, [] { ShowDistributionResult(); }},
      {"tape time box", {'x', FKey(7), '9'}, {esc, FKey(1)}, [] { ShowDistributionResult(); }, true},
  };
  // The places share one fixture, so SetUp is not repeated between them and what one place changes
  // is still there for the next.
  for (const Place& p : places) Check(p);
}

// The panels of places with keys of their own say what those keys do there.
TEST_F(HelpPlacesTest, PanelsNameTheKeysOfTheirPlace) {
  // The three lists are matched differently: `keys` against a line's whole key text, `absent` as
  // whole words within it, `texts` anywhere in the keys or the description.
  struct Case {
    const char* name;
    std::vector<KeyCode> before, after;
    std::function<void()> run;
    std::vector<std::string> keys;     // lines' keys that must be there
    std::vector<std::string> absent;   // keys no line may name
    std::vector<std::string> texts;    // words some line says
  };
  const KeyCode esc = key::ESC, enter = key::RETURN;
  // The F8 menu must list "Esc Q 0" but not F1, which belongs to the result screen beneath it.
  // Likewise the path screen must not name Q: the 'q' in its script answers the question that
  // follows Esc.
  const Case cases[] = {
      {"path screen", {}, {esc, 'q'}, [] { EditPathSettings(); },
       {"Up Down Left Right", "PageDown PageUp", "Home End", "Enter", "F1 Esc"}, {"Q"}, {"ﾊﾟｽを入力"_sj}},
      {"path field", {enter}, {enter, esc, 'q'}, [] { EditPathSettings(); }, {"Enter Esc"}, {}, {"残ります"_sj}},
      {"settings menu", {}, {'6'}, [] { RunSettingsMenu(); },
       {"Up Down Left Right", "PageDown PageUp", "Home End", "F1 Esc Q 0", "6"}, {}, {}},
      {"result F8 menu", {'x', FKey(8)}, {esc, FKey(1)}, [] { ShowDistributionResult(); }, {"1", "2", "3", "Esc Q 0"},
       {"F1", "F1 Esc Q 0"}, {"振分無し"_sj}},
      {"result screen", {'x'}, {FKey(1)}, [] { ShowDistributionResult(); }, {"F8", "F11"}, {}, {"２分割"_sj, "F6 と同じ"_sj}},
      {"question box", {}, {'n'}, [] { ask_confirm_at_row(12, "x"); }, {"Y", "N", "Enter", "Left Right", "Esc"}, {}, {}},
      {"optimisation settings", {}, {esc, 'q'}, [] { EditOptimisationSettings(); }, {}, {},
       {"登録順優先"_sj, "ﾃﾞｰﾀ強制設定"_sj, "設定開始A面"_sj, "A面最適化"_sj, "有効秒差"_sj, "＋－"_sj}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyHelpLine> lines;
    std::string title;
    // The lines are copied while the panel opens, so they can be checked after the place has
    // returned. Later openings do not replace them.
    key_table_hooks().opening = [&](const KeyTable& t) {
      if (lines.empty()) lines = key_help_lines(t);
      title = t.title;
    };
    for (KeyCode k : c.before) device.PushKey(k);
    device.PushKeys({key::HELP, key::ESC});
    for (KeyCode k : c.after) device.PushKey(k);
    c.run();
    key_table_hooks() = {};
    EXPECT_FALSE(title.empty());
    // Equality, not a search: a line for "Enter Esc" does not satisfy "Enter".
    for (const std::string& k : c.keys)
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const KeyHelpLine& l) { return l.keys == k; })) << k;
    for (const std::string& k : c.absent)
      EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const KeyHelpLine& l) {
        // The added blanks make this a whole-word search: "F1" is found in "F1 Esc Q 0" but not in
        // "F11".
        return (" " + l.keys + " ").find(" " + k + " ") != std::string::npos;
      })) << k;
    for (const std::string& w : c.texts)
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const KeyHelpLine& l) {
        return (l.keys + l.text).find(w) != std::string::npos;
      })) << w;
    for (const KeyHelpLine& l : lines) {
      // `rfind` with position 0 can match only at the start, so this is a begins-with test; a
      // comma further on in the line is allowed.
      const bool comma = l.text.rfind("、"_sj, 0) == 0 || l.text.rfind("。"_sj, 0) == 0;
      EXPECT_FALSE(comma) << "a line begins with a comma or full stop";
      EXPECT_EQ(l.text.find("f･"_sj), std::string::npos) << "a PC-98 key name";
    }
  }
}

}  // namespace
}  // namespace velm
