// Preparing and reserving the record store for the largest database (D = 20), and the
// memory it takes: no more than its pages.
#include <benchmark/benchmark.h>

#include "storage/record_store.h"

// Each round goes through the whole cycle of reset, prepare, allocate and release, so the time
// covers all four.
static void BM_PrepareAndAllocateD20(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    velm::ResetRecordStoreForTesting();
    std::string message;
    velm::PrepareRecordStore(20, &message);
    velm::AllocateRecordStore();
    // Restarted every round, so the counter reports one store and not the sum of all rounds. The
    // capacities are read before the release.
    bytes = 0;
    for (const auto& l : velm::record_store().lists) bytes += l.block.capacity();
    velm::ReleaseRecordStore(9);
  }
  state.counters["store_bytes"] = static_cast<double>(bytes);
  // 278 * 16384 = 4 554 752 bytes, the figure to hold store_bytes against.
  state.counters["page_bytes"] = 278.0 * 16384;
}
BENCHMARK(BM_PrepareAndAllocateD20)->Unit(benchmark::kMillisecond);

static void BM_GetPutRecord(benchmark::State& state) {
  velm::ResetRecordStoreForTesting();
  std::string message;
  velm::PrepareRecordStore(20, &message);
  velm::AllocateRecordStore();
  velm::CdRecord r;
  velm::ClearRecord(&r);
  int i = 0;
  for (auto _ : state) {
    velm::PutStoreCdRecord(0, i, r);
    velm::GetStoreCdRecord(0, i, &r);
    // Indexes run from 0 to 10000, then wrap to 0.
    i = (i + 1) % 10001;
  }
  velm::ReleaseRecordStore(9);
}
BENCHMARK(BM_GetPutRecord);
