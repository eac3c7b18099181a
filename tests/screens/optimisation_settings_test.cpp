/*
 * Edits the optimisation settings with queued keys and checks them in memory and in the system
 * file, first saved and then discarded. The screen remembers the field it was left on, and the
 * second visit relies on that.
 */
#include "screens/optimisation_settings.h"

#include <string>

#include "distribution/distribution.h"
#include "screens/result_screen.h"
#include "storage/system_control.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;


namespace velm {
namespace {

class OptimisationSettingsTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetDistributionStateForTesting();
    LoadDistributionSettings(&distribution_state().settings);
    ASSERT_EQ(SetSystemDefaults(), 0);
    // The remembered field outlives a test, so it is reset; the first Return must land on the
    // target time.
    optimisation_settings_field() = 0;
  }
  test::TempWorkDir dir;
};

TEST_F(OptimisationSettingsTest, TimesChoicesAndTheRememberedField) {
  device.PushKey(key::RETURN);
  // Read as minutes and seconds: 25 x 60 + 30 = 1530 s. The 75 typed below stays 75 s.
  device.PushText("2530");
  device.PushKeys({key::RETURN, key::DOWN, key::RETURN});
  device.PushText("75");
  device.PushKey(key::RETURN);
  device.PushKey(key::DOWN, shift::SHIFT);  // the last field: plusOnly (1)
  // plusOnly ends at 0 after the two LEFTs; one field up, RIGHT sets forceLeading to 1.
  device.PushKeys({key::RIGHT, key::LEFT, key::LEFT, key::UP, key::RIGHT, key::ESC, 's'});
  EXPECT_EQ(EditOptimisationSettings(), 0);
  DistributionSettings s;
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  EXPECT_EQ(s.targetSeconds, 1530);
  EXPECT_EQ(s.effectiveDifference, 75);
  EXPECT_EQ(s.plusOnly, 0);
  EXPECT_EQ(s.forceLeading, 1);
  EXPECT_TRUE(Shown("[ 最適化コントロール設定 ]"_sj));
  EXPECT_TRUE(Shown("   25:30"));
  EXPECT_EQ(optimisation_settings_field(), 7);
  std::string file = dir.Read("DAXOMSYS.DAT");
  EXPECT_EQ(GetLe32(reinterpret_cast<const uint8_t*>(file.data()) + sysoff::DISTRIBUTION_SETTINGS + 36), 1530);

  // The screen opens on field 7, forceLeading, so LEFT changes it without any moving; after q it
  // must be 1 again.
  device.PushKeys({key::LEFT, key::ESC, 'q'});  // discard: reloaded from the file
  EXPECT_EQ(EditOptimisationSettings(), 0);
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  EXPECT_EQ(s.forceLeading, 1);
}

}  // namespace
}  // namespace velm
