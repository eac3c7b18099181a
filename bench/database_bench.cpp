// The database engine over a full database of 10 000 records (D = 20): sorting,
// reorganising, collecting matches, and CSV export and import.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/error_reporter.h"
#include "database/search.h"
#include "database/text_io.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/scripted_device.h"

namespace {


struct FullDatabase {
  std::string dir;
  velm::EnterDevice device;
  FullDatabase() {
    dir = std::filesystem::temp_directory_path() / ("velm-dbbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) std::abort();
    velm::console_attach(&device);
    velm::ResetRecordStoreForTesting();
    std::string message;
    velm::PrepareRecordStore(20, &message);
    velm::AllocateRecordStore();
    velm::ResetDataFileStateForTesting();
    velm::data_file_state().databaseCount = 20;
    velm::data_file_state().loaded[velm::DATA] = 1;
    velm::FillSystemDefaults(&velm::system_control());
    Fill();
  }
  void Fill() {
    for (int i = 0; i < 10000; ++i) {
      velm::CdRecord r;
      velm::ClearRecord(&r);
      std::snprintf(r.barcode, sizeof r.barcode, "49%05d", (i * 7919) % 10000);
      std::strcpy(r.title, "タイトル");
      r.rentalStartDate = 19970100 + i % 28;
      r.trackPosition = static_cast<int16_t>(1 + i % 10);
      r.trackCount = 10;
      r.inUse = 1;
      velm::PutListRecord(velm::DATA, i, r);
    }
  }
  ~FullDatabase() {
    velm::ReleaseRecordStore(9);
    if (chdir("/") == 0) std::filesystem::remove_all(dir);
  }
};

void BM_SortList(benchmark::State& state) {
  FullDatabase db;
  int key = 0;
  for (auto _ : state) velm::sort_list(velm::DATA, 10000, key++ % 6, false);
}
BENCHMARK(BM_SortList)->Unit(benchmark::kMillisecond);

void BM_ReorganiseDatabase(benchmark::State& state) {
  FullDatabase db;
  for (auto _ : state) {
    state.PauseTiming();
    db.Fill();
    state.ResumeTiming();
    velm::reorganise_database(10000);
  }
}
BENCHMARK(BM_ReorganiseDatabase)->Unit(benchmark::kMillisecond);

void BM_CollectMatches(benchmark::State& state) {
  FullDatabase db;
  velm::CdRecord key;
  velm::ClearRecord(&key);
  std::strcpy(key.barcode, "49012");
  for (auto _ : state) {
    velm::SearchSpec where;
    velm::collect_matches(key, &where);
  }
  state.counters["matches"] = velm::search_state().matchCount;
}
BENCHMARK(BM_CollectMatches)->Unit(benchmark::kMillisecond);

void BM_WriteCsv(benchmark::State& state) {
  FullDatabase db;
  for (auto _ : state) velm::write_csv("OUT.TXT", velm::DATA, 10000);
}
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond);

void BM_ReadCsv4000Lines(benchmark::State& state) {
  FullDatabase db;
  velm::write_csv("ALL.TXT", velm::DATA, 4000);
  for (auto _ : state) {
    velm::ClearListFrom(velm::ADD_, 0);
    velm::read_csv("ALL.TXT");
  }
  state.counters["imported"] = velm::csv_import_state().imported;
}
BENCHMARK(BM_ReadCsv4000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
