// Optimiser runs: a typical cassette (12 tracks, a 60-minute tape) and the slowest run
// there can be (18 tracks, registration order first, no window reachable).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <time.h>

#include <cstring>
#include <vector>

#include "distribution/best_split.h"
#include "distribution/distribution.h"
#include "screens/result_screen.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"
#include "ui/screen_user_port.h"

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;


// The engine's state of the runs.
velm::DistributionState g_state;

void Setup(const std::vector<int>& times) {
  // The run draws its report on the in-memory screen, as in velm.
  static velm::EnterDevice device;
  static velm::ScreenUserPort port;
  velm::console_attach(&device);
  velm::SetUserPort(&port);
  velm::ResetRecordStoreForTesting();
  std::string message;
  velm::PrepareRecordStore(1, &message);
  velm::AllocateRecordStore();
  velm::FillSystemDefaults(&velm::system_control());
  g_state = velm::DistributionState{};
  velm::LoadDistributionSettings(&g_state.settings);
  velm::ClearListFrom(velm::SHUF, 0);
  for (size_t i = 0; i < times.size(); ++i) {
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::strcpy(r.title, "TITLE");
    r.time = times[i];
    r.inUse = 1;
    velm::PutListRecord(velm::SHUF, static_cast<int>(i), r);
  }
  velm::LoadInputSet(&g_state.input);
}

void BM_TypicalRun(benchmark::State& state) {
  Setup({245, 312, 187, 290, 402, 198, 260, 333, 221, 276, 305, 199});
  int code = 0;
  uint32_t shuffle = 1;
  for (auto _ : state) {
    velm::LoadDistributionSettings(&g_state.settings);
    g_state.settings.targetSeconds = 0;  // equal sides: 27 minutes each of a 60-minute tape
    g_state.settings.effectiveDifference = 30;
    velm::SeedRandom(g_state, shuffle++ % 50 + 1);
    code = velm::RunAndShowDistribution(g_state);
  }
  state.counters["last_code"] = code;
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_TypicalRun)->Unit(benchmark::kMillisecond);

// Every split of n tracks over two sides, 2^(n-1) bit patterns (the first track fixed on
// side A), each summed track by track and compared with the window.
int Enumerate(const std::vector<int>& times, int low, int high) {
  const int n = static_cast<int>(times.size());
  int inside = 0;
  for (uint32_t bits = 0; bits < (1u << (n - 1)); ++bits) {
    int a = times[0];
    for (int t = 1; t < n; ++t)
      if (bits & (1u << (t - 1))) a += times[static_cast<size_t>(t)];
    if (a >= low && a <= high) ++inside;
  }
  return inside;
}

// The slowest runs found: registration order first, a first track of 2000 s that meets
// the target (2000 +- 0) alone, and 17 tracks that never do: of 3000 s (case 0), and of
// 118 s (case 1, where sums of them come near the target); beside the enumeration.
void BM_SlowestRun(benchmark::State& state) {
  std::vector<int> times(18, state.range(0) == 0 ? 3000 : 118);
  times[0] = 2000;
  Setup(times);
  int code = 0;
  double run = 0, baseline = 0;
  volatile int sink = 0;
  for (auto _ : state) {
    velm::LoadDistributionSettings(&g_state.settings);
    velm::DistributionSettings& s = g_state.settings;
    s.registrationOrderFirst = 1;
    s.targetSeconds = 2000;
    s.effectiveDifference = 0;
    velm::SeedRandom(g_state, 1);
    double t0 = Seconds();
    code = velm::RunAndShowDistribution(g_state);
    double t1 = Seconds();
    sink = sink + Enumerate(times, 2000, 2000);
    double t2 = Seconds();
    run += t1 - t0;
    baseline += t2 - t1;
  }
  state.counters["last_code"] = code;
  velm::bench::ReportAgainstBaseline(state, "run", run, "enumeration", baseline);
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_SlowestRun)->Arg(0)->Arg(1)->ArgName("case")->Unit(benchmark::kMillisecond)->Iterations(10);

// The exact best split of 12, 15 and 18 tracks beside the enumeration of all their
// splits. Case 0: a tape whose sides can be filled. Case 1: a target beyond every track
// together, where the nearest split records them all. Case 2: every time even and a
// window of one odd second, which no split fits though many come within a second: the
// nearest split is searched among all the ways of leaving tracks out. Registration order
// first (order 1) tries every prefix of the tracks before all of them.
void BM_BestSplit(benchmark::State& state) {
  std::vector<int32_t> times = {245, 312, 198, 420, 275, 301, 188, 356, 233, 290, 264, 319, 207, 341, 228, 296, 252, 310};
  times.resize(static_cast<size_t>(state.range(0)));
  const int64_t kind = state.range(1);
  if (kind == 2)
    for (int32_t& t : times) t *= 2;
  std::vector<int> plain(times.begin(), times.end());
  int64_t total = 0;
  for (int32_t t : times) total += t;
  velm::SplitRules rules;
  if (kind == 2) {
    rules.low = rules.high = static_cast<int32_t>(total / 2) + 1;
  } else {
    rules.low = kind == 0 ? static_cast<int32_t>(total / 2) : static_cast<int32_t>(total);
    rules.high = rules.low + 5;
  }
  rules.registrationOrderFirst = state.range(2) == 1;
  rules.firstCount = 1;
  double search = 0, baseline = 0;
  volatile int sink = 0;
  bool inside = false;
  for (auto _ : state) {
    double t0 = Seconds();
    velm::BestSplit best = velm::FindBestSplit(times, rules);
    double t1 = Seconds();
    sink = sink + Enumerate(plain, rules.low, rules.high);
    double t2 = Seconds();
    inside = best.inside;
    search += t1 - t0;
    baseline += t2 - t1;
  }
  state.counters["inside"] = inside;
  velm::bench::ReportAgainstBaseline(state, "search", search, "enumeration", baseline);
}
BENCHMARK(BM_BestSplit)
    ->ArgsProduct({{12, 15, 18}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"tracks", "unreachable", "order"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
