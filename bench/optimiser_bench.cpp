// Optimiser runs: a typical cassette (12 tracks, a 60-minute tape) and the slowest run
// there can be (18 tracks, registration order first, no window reachable).
#include <benchmark/benchmark.h>

#include <cstring>

#include "distribution/distribution.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"

namespace {


void Setup(const std::vector<int>& times) {
  static velm::EnterDevice device;
  velm::console_attach(&device);
  velm::ResetRecordStoreForTesting();
  std::string message;
  velm::PrepareRecordStore(1, &message);
  velm::AllocateRecordStore();
  velm::FillSystemDefaults(&velm::system_control());
  velm::ResetDistributionStateForTesting();
  velm::LoadDistributionSettings();
  velm::ClearListFrom(velm::SHUF, 0);
  for (size_t i = 0; i < times.size(); ++i) {
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::strcpy(r.title, "TITLE");
    r.time = times[i];
    r.inUse = 1;
    velm::PutListRecord(velm::SHUF, static_cast<int>(i), r);
  }
  velm::LoadInputSet(&velm::distribution_state().input);
}

void BM_TypicalRun(benchmark::State& state) {
  Setup({245, 312, 187, 290, 402, 198, 260, 333, 221, 276, 305, 199});
  int code = 0;
  uint32_t shuffle = 1;
  for (auto _ : state) {
    velm::LoadDistributionSettings();
    velm::distribution_state().settings.targetSeconds = 0;  // equal sides: 27 minutes each of a 60-minute tape
    velm::distribution_state().settings.effectiveDifference = 30;
    velm::SeedRandom(shuffle++ % 50 + 1);
    code = velm::RunDistribution();
  }
  state.counters["last_code"] = code;
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_TypicalRun)->Unit(benchmark::kMillisecond);

void BM_SlowestRun(benchmark::State& state) {
  std::vector<int> times(18, 1000);
  Setup(times);
  int code = 0;
  for (auto _ : state) {
    velm::LoadDistributionSettings();
    velm::DistributionSettings& s = velm::distribution_state().settings;
    s.registrationOrderFirst = 1;
    s.targetSeconds = 1500;  // no sum of 1000 s tracks lands in [1500, 1500]
    s.effectiveDifference = 0;
    velm::SeedRandom(1);
    code = velm::RunDistribution();
  }
  state.counters["last_code"] = code;
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_SlowestRun)->Unit(benchmark::kMillisecond);

}  // namespace
