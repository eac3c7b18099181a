// The window of what else fits on a tape, from the distribution screen.
#include "screens/fill_suggestions.h"

#include <cstring>
#include <string>

#include "core/correction.h"
#include "distribution/distribution.h"
#include "tests/database/database_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class FillTest : public test::DatabaseTest {
 protected:
  void TearDown() override {
    // Unbound before the base class is torn down, so that no correction block stays bound for the
    // next test.
    BindCorrectionBlock(nullptr);
    DatabaseTest::TearDown();
  }
  // Puts one record per time into DATA from slot 0 on, with barcodes 490, 491 and so on, so that
  // no two are alike. Each is track 1 of its disc.
  void Database(std::initializer_list<int> times) {
    int p = 0;
    for (int t : times) {
      CdRecord r = Record(("49" + std::to_string(p)).c_str());
      r.time = t;
      r.trackPosition = 1;
      Put(DATA, p++, r);
    }
  }
};

TEST_F(FillTest, AFullWorkingSetOrAFullTapeAddsNothing) {
  Database({100});
  DistributionSettings s;
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  s.targetSeconds = 1800;
  EncodeDistributionSettings(s, system_control().DistributionSettings());
  // Every slot is taken, so the refusal is about the number of tracks.
  for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
    CdRecord r = Record("X");
    r.time = 10;
    Put(SHUF, slot, r);
  }
  device.PushKey(key::RETURN);
  EXPECT_FALSE(fill_suggestions(s));
  EXPECT_TRUE(Shown("これ以上の登録は出来ません。"_sj));
  // Without this the set would still be full and the first refusal would come again.
  ClearListFrom(SHUF, 0);
  CdRecord long_ = Record("L");
  // 4000 s is more than both sides together, 2 x 1800 = 3600 s.
  long_.time = 4000;
  Put(SHUF, 0, long_);
  device.PushKey(key::RETURN);
  EXPECT_FALSE(fill_suggestions(s));
  EXPECT_TRUE(Shown("テープに残り時間がありません。"_sj));
}

}  // namespace
}  // namespace velm
