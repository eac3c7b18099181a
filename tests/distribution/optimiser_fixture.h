#pragma once
// A working set of tracks with given times in the record store, the engine's state of a
// run on it, and the sides of the run's result as times.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "distribution/distribution.h"
#include "storage/data_file.h"
#include "tests/support/store_fixture.h"

namespace velm::test {

class OptimiserFixture : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    LoadDistributionSettings(&state.settings);
    ClearListFrom(SHUF, 0);
  }
  DistributionState state;  // the engine's state of each run
  DistributionSettings& Settings() { return state.settings; }
  // Puts tracks with these times (seconds) into the working set, titled T1, T2, ...
  void Tracks(std::initializer_list<int> times) {
    int slot = 0;
    for (int t : times) {
      CdRecord r;
      ClearRecord(&r);
      std::snprintf(r.title, sizeof r.title, "T%d", slot + 1);
      std::strcpy(r.artist, "ARTIST");
      std::strcpy(r.barcode, "BC");
      r.time = t;
      r.inUse = 1;
      ASSERT_EQ(PutListRecord(SHUF, slot++, r), 0);
    }
    ASSERT_EQ(LoadInputSet(&state.input), 0);
  }
  // The times of a side of the working result, in list order.
  std::vector<int> Side(const int16_t* list, int count) {
    std::vector<int> times;
    for (int i = 0; i < count; ++i) times.push_back(state.working.records[list[i] - 1].time);
    return times;
  }
  std::vector<int> A() { return Side(state.working.sideA, state.working.countA); }
  std::vector<int> B() { return Side(state.working.sideB, state.working.countB); }
  std::vector<int> NR() { return Side(state.working.notRecorded, state.working.countNotRecorded); }
};

}  // namespace velm::test
