// What else fits on a tape: the free time, the single tracks that fit and the best pair.
#include "screens/fill_suggestions.h"

#include <cstring>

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
    BindCorrectionBlock(nullptr);
    DatabaseTest::TearDown();
  }
  void Database(std::initializer_list<int> times) {
    int p = 0;
    for (int t : times) {
      CdRecord r = Record(("49" + std::to_string(p)).c_str());
      r.time = t;
      r.trackPosition = 1;
      Put(DATA, p++, r);
    }
  }
  static std::vector<int> Times(const std::vector<FillCandidate>& fits) {
    std::vector<int> out;
    for (const auto& f : fits) out.push_back(f.time);
    return out;
  }
};

TEST_F(FillTest, TheFreeTimeIsBothSidesWithTheirWindowLessWhatIsUsed) {
  struct Case {
    int target, window;
    int64_t used, free;
  } cases[] = {{1800, 5, 3000, 610}, {1800, 0, 3600, 0}, {1350, 30, 0, 2760}, {1800, 5, 4000, -390}};
  for (const Case& c : cases) EXPECT_EQ(FreeTapeTime(c.target, c.window, c.used), c.free) << c.target;
}

TEST_F(FillTest, SingleTracksThatFitClosestFirstWithoutThoseAlreadyOnTheTape) {
  Database({300, 200, 250, 90, 400, 250});
  EXPECT_EQ(Times(FindSingleFits(300, {})), (std::vector<int>{300, 250, 250, 200, 90}));
  EXPECT_EQ(FindSingleFits(300, {})[1].position, 2);  // of equal times the earlier record
  // The track already in the working set (same barcode and position) is left out.
  CdRecord present = Get(DATA, 0);
  EXPECT_EQ(Times(FindSingleFits(300, {present})), (std::vector<int>{250, 250, 200, 90}));
  EXPECT_TRUE(FindSingleFits(80, {}).empty());
  EXPECT_TRUE(FindSingleFits(0, {}).empty());
}

TEST_F(FillTest, TimesAreCorrectedBeforeTheyAreFitted) {
  Database({1000});
  CorrectionBlock block;
  block.referenceDiscTime = 3600;
  block.machineTime = 3000;
  block.correctionRatio = CorrectionRatio(3600, 3000);  // 1.2: 1000 s take 1200 on the tape
  BindCorrectionBlock(&block);
  EXPECT_TRUE(FindSingleFits(1100, {}).empty());
  ASSERT_EQ(FindSingleFits(1200, {}).size(), 1u);
  EXPECT_EQ(FindSingleFits(1200, {})[0].time, 1200);
}

TEST_F(FillTest, TheBestPairComesClosestWithoutPassingTheFreeTime) {
  struct Case {
    std::vector<int> times;
    int64_t free;
    bool found;
    int sum;
  } cases[] = {
      {{100, 200, 300, 400}, 650, true, 600},
      {{100, 200, 300, 400}, 700, true, 700},
      {{100, 250, 260}, 360, true, 360},
      {{500, 600}, 1000, false, 0},
      {{300}, 1000, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<FillCandidate> fits;
    for (size_t i = 0; i < c.times.size(); ++i) fits.push_back({static_cast<int>(i), c.times[i]});
    FillCandidate a, b;
    bool found = FindBestPair(fits, c.free, &a, &b);
    EXPECT_EQ(found, c.found) << c.free;
    if (found) {
      EXPECT_EQ(a.time + b.time, c.sum) << c.free;
      EXPECT_NE(a.position, b.position);
    }
  }
}

TEST_F(FillTest, AFullWorkingSetOrAFullTapeAddsNothing) {
  Database({100});
  DistributionSettings s;
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  s.targetSeconds = 1800;
  EncodeDistributionSettings(s, system_control().DistributionSettings());
  for (int slot = 0; slot < MAX_TAPE_TRACKS; ++slot) {
    CdRecord r = Record("X");
    r.time = 10;
    Put(SHUF, slot, r);
  }
  device.PushKey(key::RETURN);
  EXPECT_FALSE(fill_suggestions(s));
  EXPECT_TRUE(Shown("これ以上の登録は出来ません。"_sj));
  ClearListFrom(SHUF, 0);
  CdRecord long_ = Record("L");
  long_.time = 4000;
  Put(SHUF, 0, long_);
  device.PushKey(key::RETURN);
  EXPECT_FALSE(fill_suggestions(s));
  EXPECT_TRUE(Shown("テープに残り時間がありません。"_sj));
}

}  // namespace
}  // namespace velm
