// "What else fits" over a full database of 10 000 records (D = 20): the single tracks that
// fit and the best pair among the database's records, beside one linear scan of the same
// store in the same run.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <time.h>

#include <cstdio>
#include <vector>

#include "distribution/what_fits.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;

void BM_FillAgainstScan(benchmark::State& state) {
  velm::bench::PrepareStore(20);
  uint32_t seed = 1;
  for (int i = 0; i < 10000; ++i) {
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::snprintf(r.barcode, sizeof r.barcode, "49%06d", i);
    seed = seed * 1103515245u + 12345u;
    r.time = 120 + static_cast<int>((seed >> 8) % 480);
    r.inUse = 1;
    velm::PutListRecord(velm::DATA, i, r);
  }
  // The working set: empty (0), or full with 18 tracks of the database (the worst case:
  // every record is told apart from all of them).
  std::vector<velm::CdRecord> working;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    velm::CdRecord r;
    velm::GetListRecord(velm::DATA, i * 500 + 7, &r);
    working.push_back(r);
  }
  // The database as the search is given it.
  std::vector<velm::CdRecord> database(10000);
  for (int i = 0; i < 10000; ++i) velm::GetListRecord(velm::DATA, i, &database[static_cast<size_t>(i)]);
  double ours = 0, scan = 0;
  size_t fits = 0;
  volatile int64_t sink = 0;
  for (auto _ : state) {
    double t0 = Seconds();
    std::vector<velm::FillCandidate> singles = velm::FindSingleFits(610, database, 1.0, working);
    velm::FillCandidate a, b;
    velm::FindBestPair(singles, 610, &a, &b);
    double t1 = Seconds();
    int64_t total = 0;
    for (int i = 0; i < 10000; ++i) {
      velm::CdRecord r;
      velm::GetListRecord(velm::DATA, i, &r);
      total += r.time;
    }
    double t2 = Seconds();
    sink = sink + total;
    fits = singles.size();
    ours += t1 - t0;
    scan += t2 - t1;
  }
  state.counters["fits"] = static_cast<double>(fits);
  velm::bench::ReportAgainstBaseline(state, "ours", ours, "scan", scan);
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_FillAgainstScan)->ArgName("working")->Arg(0)->Arg(18)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
