// The shared pieces of the settings screens.
#include "ui/settings_form.h"

#include "tests/support/screen_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class SettingsFormTest : public test::ScreenTest {};

TEST_F(SettingsFormTest, TheFieldWalkWrapsOrStopsAndShiftJumpsToTheEnds) {
  // The walk covers five fields, 0 to 4. Wrap matters just for a plain UP at 0 or DOWN at 4; with
  // SHIFT held the walk goes straight to the end, as from 2 to 0 or from 2 to 4.
  struct Case {
    int from;
    KeyCode k;
    bool shift, wrap;
    int to;
  } cases[] = {
      {0, key::UP, false, true, 4},  {4, key::DOWN, false, true, 0},  {2, key::UP, true, true, 0},
      {2, key::DOWN, true, false, 4}, {0, key::UP, false, false, 0}, {4, key::DOWN, false, false, 4},
      {1, key::DOWN, false, false, 2},
  };
  for (const Case& c : cases) {
    int current = c.from;
    EXPECT_TRUE(form_move(&current, 5, c.k, c.shift, c.wrap));
    EXPECT_EQ(current, c.to) << c.from << " " << c.k;
  }
  int current = 3;
  // LEFT is no walk key, so the call returns false and leaves the index alone; the caller can then
  // try the key elsewhere.
  EXPECT_FALSE(form_move(&current, 5, key::LEFT, false));
  EXPECT_EQ(current, 3);
}

TEST_F(SettingsFormTest, ChoiceCellsAndStepping) {
  const char* const words[3] = {"する"_sj, "しない"_sj, "境界"_sj};
  // Cells of 8 columns start at column 23, each word one column in. Choice 1 is the current one,
  // so its cell runs from 23 + 8 = 31 to 38 in the highlight attribute.
  form_choices(23, 6, 8, 8, 3, 1, words);
  EXPECT_EQ(Text(6, 24, 4), "する"_sj);
  EXPECT_EQ(Text(6, 32, 6), "しない"_sj);
  EXPECT_EQ(Attr(23, 6), 0xE1);
  EXPECT_EQ(Attr(31, 6), 0x85);
  EXPECT_EQ(Attr(38, 6), 0x85);
  EXPECT_EQ(Attr(39, 6), 0xE1);
  int16_t value = 0;
  // The result tells whether the key belongs to the choice, not whether the value moved: LEFT at 0
  // is taken and changes nothing.
  EXPECT_TRUE(form_step_choice(&value, 3, key::LEFT));
  EXPECT_EQ(value, 0);
  form_step_choice(&value, 3, key::RIGHT);
  form_step_choice(&value, 3, key::RIGHT);
  form_step_choice(&value, 3, key::RIGHT);
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(form_step_choice(&value, 3, key::UP));
}

TEST_F(SettingsFormTest, TheLeaveQuestionSavesStaysOrReloads) {
  bool failed = false;
  int reloads = 0;
  // The comma counts the call and then gives 0 as the result.
  auto reload = [&] { return ++reloads, 0; };
  device.PushKey('s');
  EXPECT_EQ(form_ask_leave(12, &failed, [] { return 0; }, reload), 0);
  // `failed` is shared by the calls: this failed save sets it, and it makes the later 'q' read the
  // settings again.
  device.PushKey('s');
  EXPECT_EQ(form_ask_leave(12, &failed, [] { return 31; }, reload), -1);  // a failed save stays
  EXPECT_TRUE(failed);
  device.PushKey('q');
  EXPECT_EQ(form_ask_leave(12, &failed, [] { return 0; }, reload), 0);
  EXPECT_EQ(reloads, 1);  // after a failed save the settings are read again
  device.PushKey(key::ESC);
  EXPECT_EQ(form_ask_leave(12, &failed, [] { return 0; }, reload), -1);
  EXPECT_TRUE(form_leave_key('q') && form_leave_key(key::F1) && !form_leave_key('x'));
}

// A form of a choice, a number and a text, as the settings screens build theirs.
struct SmallForm {
  int16_t choice = 0;
  int32_t number = 5;
  std::string text = "ABC";
  int current = 0;
  int draws = 0;
  Form form;

  // The lambdas capture `this` and form.current points at a member, so a SmallForm must stay where
  // it was built; the form in a copy would still work on the first object.
  SmallForm() {
    // Static because the field stores only a pointer to the array, which is used long after the
    // constructor has returned.
    static const char* const words[3] = {"一"_sj, "二"_sj, "三"_sj};
    FormField c;
    c.kind = FieldKind::CHOICE;
    c.label = {3, 6, 10};
    c.column = 20;
    c.row = 6;
    c.count = 3;
    c.cellWidth = 4;
    c.words = words;
    c.get = [this] { return choice; };
    c.set = [this](int32_t v) { choice = static_cast<int16_t>(v); };
    FormField n;
    n.label = {3, 7, 10};
    n.column = 20;
    n.row = 7;
    n.digits = 3;
    n.minimum = 1;
    n.maximum = 200;
    n.get = [this] { return number; };
    n.set = [this](int32_t v) { number = v; };
    FormField t;
    t.kind = FieldKind::TEXT;
    t.label = {3, 8, 10};
    t.column = 22;
    t.row = 8;
    t.digits = 10;
    t.text = [this] { return text; };
    t.setText = [this](const std::string& s) { text = s; };
    form.fields = {c, n, t};
    form.current = &current;
    form.drawScreen = [this] { ++draws; };
    // Leaving gives 7, the value the tests expect from run_form, so a 7 shows that the loop ended
    // through this table.
    form.keys = form_keys("テスト"_sj, true, true, [] { return Leave(7); },
                          {{{FKey(10)}, "初期値"_sj, "初期値に戻します。"_sj, [] { return RedrawAll(); }}});
  }
};

TEST_F(SettingsFormTest, TheFormLoopStepsEntersAndLeavesThroughItsTable) {
  SmallForm f;
  // Three RIGHTs on three choices try to step past the end. Then each RETURN pair opens and closes
  // an editor: first the number, then, one DOWN later, the text.
  device.PushKeys({key::RIGHT, key::RIGHT, key::RIGHT, key::DOWN, key::RETURN});
  device.PushText("123");
  device.PushKeys({key::RETURN, key::DOWN, key::RETURN});
  device.PushText("XY");
  device.PushKeys({key::RETURN, FKey(10), 'q'});
  EXPECT_EQ(run_form(f.form), 7);
  EXPECT_EQ(f.choice, 2);  // stops at the last choice
  EXPECT_EQ(f.number, 123);
  EXPECT_EQ(f.text.substr(0, 2), "XY");
  EXPECT_EQ(f.current, 2);
  // One draw for the whole run: stepping and editing fields do not redraw the full screen.
  EXPECT_EQ(f.draws, 1);
  // Choice 2 has its cell at 20 + 2 * 4 = 28, and its word one column further.
  EXPECT_EQ(Text(6, 29, 2), "三"_sj);
  EXPECT_EQ(Attr(28, 6), attr::GREEN_REVERSE);
  EXPECT_EQ(Text(7, 20, 3), "123");
  EXPECT_EQ(Text(8, 20, 2), "[ ");
  EXPECT_EQ(Attr(3, 8), attr::CURRENT);  // the current field's label
  EXPECT_EQ(Attr(3, 6), attr::NORMAL);
}

TEST_F(SettingsFormTest, ANumberOutsideItsLimitsIsNotTakenAndEscKeepsTheValue) {
  SmallForm f;
  f.current = 1;
  device.PushKey(key::RETURN);
  // 999 is over the maximum of 200, and the later 9 is ended with ESC instead of RETURN, so
  // neither reaches `set` and the 5 stays.
  device.PushText("999");
  device.PushKeys({key::RETURN, key::ESC, key::RETURN});
  device.PushText("9");
  device.PushKeys({key::ESC, key::F1});
  EXPECT_EQ(run_form(f.form), 7);
  EXPECT_EQ(f.number, 5);
  EXPECT_EQ(f.current, 1);  // no advance unless the form asks for it
}

TEST_F(SettingsFormTest, AdvancingFormsMoveOnAfterATakenValueAndHelpLeavesTheScreenAsItWas) {
  SmallForm f;
  f.form.advance = true;
  f.current = 1;
  device.PushKey(key::RETURN);
  device.PushText("42");
  // Taking 42 moves the current field from 1 to 2. The first ESC then closes the help and the
  // second leaves the form.
  device.PushKeys({key::RETURN, key::HELP});
  device.PushKeys({key::ESC, key::ESC});
  EXPECT_EQ(run_form(f.form), 7);
  EXPECT_EQ(f.number, 42);
  EXPECT_EQ(f.current, 2);
  EXPECT_TRUE(Shown("テスト"_sj));
  EXPECT_EQ(Text(7, 20, 3), " 42");
}

}  // namespace
}  // namespace velm
