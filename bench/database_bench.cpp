// The database engine over a full database of 10 000 records (D = 20): sorting,
// reorganising, collecting matches, and CSV export and import.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/error_reporter.h"
#include "database/search.h"
#include "database/text_io.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/scripted_device.h"
#include "ui/text_util.h"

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

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The same 4 000 lines parsed by the import's rules into a plain vector: what an import
// costs without the file, the screen and the addition list.
size_t ParseIntoVector(const char* path, std::vector<velm::CdRecord>* out) {
  out->clear();
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::string cleaned = velm::CleanCsvLine(line.c_str());
    if (cleaned.empty() || velm::count_char(cleaned.c_str(), ',') < 11) continue;
    velm::CdRecord r;
    velm::CsvFieldError error;
    if (velm::ParseCsvRecord(cleaned, &r, &error)) out->push_back(r);
  }
  return out->size();
}

// The import into the addition list at D = 20 against that baseline, measured in the same
// run; the ratio is import time / baseline time.
void BM_ImportAgainstParseBaseline(benchmark::State& state) {
  FullDatabase db;
  velm::write_csv("ALL.TXT", velm::DATA, 4000);
  std::vector<velm::CdRecord> parsed;
  double import = 0, baseline = 0;
  for (auto _ : state) {
    velm::ClearListFrom(velm::ADD_, 0);
    double t0 = Seconds();
    velm::read_csv("ALL.TXT");
    double t1 = Seconds();
    ParseIntoVector("ALL.TXT", &parsed);
    double t2 = Seconds();
    import += t1 - t0;
    baseline += t2 - t1;
  }
  state.counters["imported"] = velm::csv_import_state().imported;
  state.counters["baseline_records"] = static_cast<double>(parsed.size());
  state.counters["import_ms"] = import * 1000 / static_cast<double>(state.iterations());
  state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = baseline > 0 ? import / baseline : 0;
}
BENCHMARK(BM_ImportAgainstParseBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
