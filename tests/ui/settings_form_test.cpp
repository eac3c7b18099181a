// The shared pieces of the settings screens.
#include "ui/settings_form.h"

#include "tests/support/screen_fixture.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class SettingsFormTest : public test::ScreenTest {};

TEST_F(SettingsFormTest, TheFieldWalkWrapsOrStopsAndShiftJumpsToTheEnds) {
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
  EXPECT_FALSE(form_move(&current, 5, key::LEFT, false));
  EXPECT_EQ(current, 3);
}

TEST_F(SettingsFormTest, ChoiceCellsAndStepping) {
  const char* const words[3] = {"する"_sj, "しない"_sj, "境界"_sj};
  form_choices(23, 6, 8, 8, 3, 1, words);
  EXPECT_EQ(Text(6, 24, 4), "する"_sj);
  EXPECT_EQ(Text(6, 32, 6), "しない"_sj);
  EXPECT_EQ(Attr(23, 6), 0xE1);
  EXPECT_EQ(Attr(31, 6), 0x85);
  EXPECT_EQ(Attr(38, 6), 0x85);
  EXPECT_EQ(Attr(39, 6), 0xE1);
  int16_t value = 0;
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
  auto reload = [&] { return ++reloads, 0; };
  device.PushKey('s');
  EXPECT_EQ(form_ask_leave(12, &failed, [] { return 0; }, reload), 0);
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

}  // namespace
}  // namespace velm
