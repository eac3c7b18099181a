// The database engine over a full database of 10 000 records (D = 20): sorting,
// reorganising, collecting matches, and CSV export and import.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "core/error_reporter.h"
#include "database/search.h"
#include "database/text_io.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/scripted_device.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;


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
      std::strcpy(r.title, "タイトル"_sj);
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

// Random values in all six sort keys.
void FillRandomKeys() {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % 100000);
  };
  for (int i = 0; i < 10000; ++i) {
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::snprintf(r.barcode, sizeof r.barcode, "49%06d", next());
    std::snprintf(r.artistCode, sizeof r.artistCode, "ART%05d", next());
    r.dataRegistrationDate = 19900101 + next() % 300000;
    r.releaseDate = 19900101 + next() % 300000;
    r.rentalStartDate = 19900101 + next() % 300000;
    r.trackPosition = static_cast<int16_t>(1 + next() % 20);
    r.infoAttribute = static_cast<int16_t>(next() % 3);
    r.inUse = 1;
    velm::PutListRecord(velm::DATA, i, r);
  }
}

// Whether x goes before y under sort key `key`, in its plain direction: codes ascending,
// dates newest first, positions ascending with the records of attribute 1 first.
bool Before(int key, const velm::CdRecord& x, const velm::CdRecord& y) {
  auto position = [](const velm::CdRecord& r) { return r.trackPosition + (r.infoAttribute == 1 ? 0 : 100); };
  switch (key) {
    case 0: return std::strncmp(x.barcode, y.barcode, 16) < 0;
    case 1: return std::strncmp(x.artistCode, y.artistCode, 32) < 0;
    case 2: return x.dataRegistrationDate > y.dataRegistrationDate;
    case 3: return x.releaseDate > y.releaseDate;
    case 4: return x.rentalStartDate > y.rentalStartDate;
    default: return position(x) < position(y);
  }
}

// A straight insertion sort over the record store: pack the used records to the front,
// then insert from the end, each record moved one slot at a time.
void LiteralSort(int count, std::initializer_list<int> keys) {
  velm::CdRecord r, x, y;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    velm::GetListRecord(velm::DATA, i, &r);
    if (r.inUse) velm::PutListRecord(velm::DATA, n++, r);
  }
  velm::ClearRecord(&r);
  for (int i = n; i < count; ++i) velm::PutListRecord(velm::DATA, i, r);
  for (int key : keys) {
    for (int i = n - 2; i >= 0; --i) {
      velm::GetListRecord(velm::DATA, i, &x);
      int j = i + 1;
      for (; j < n; ++j) {
        velm::GetListRecord(velm::DATA, j, &y);
        if (!Before(key, y, x)) break;
        velm::PutListRecord(velm::DATA, j - 1, y);
      }
      velm::PutListRecord(velm::DATA, j - 1, x);
    }
  }
}

// The plain way over the same store: every slot read, the used records sorted with
// std::stable_sort by the same key, every slot written back.
void StableSortBaseline(int count, std::initializer_list<int> keys) {
  std::vector<velm::CdRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    velm::CdRecord r;
    velm::GetListRecord(velm::DATA, i, &r);
    if (r.inUse) records.push_back(r);
  }
  for (int key : keys)
    std::stable_sort(records.begin(), records.end(),
                     [key](const velm::CdRecord& x, const velm::CdRecord& y) { return Before(key, x, y); });
  velm::CdRecord cleared;
  velm::ClearRecord(&cleared);
  for (int i = 0; i < count; ++i)
    velm::PutListRecord(velm::DATA, i, i < static_cast<int>(records.size()) ? records[static_cast<size_t>(i)] : cleared);
}

// Our sort and reorganisation against a baseline over the same store, on random keys (arg
// 0, the worst case) and on a list already in order (arg 1). Each run starts from the
// same list.
void SortAgainst(benchmark::State& state, bool reorganise, void (*baselineSort)(int, std::initializer_list<int>),
                 const char* baselineName) {
  FullDatabase db;
  const bool ordered = state.range(0) == 1;
  const int key = static_cast<int>(state.range(1));
  auto ourSort = [&] { reorganise ? velm::reorganise_database(10000) : velm::sort_list(velm::DATA, 10000, key, false); };
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    FillRandomKeys();
    if (ordered) ourSort();
    double t0 = Seconds();
    ourSort();
    double t1 = Seconds();
    FillRandomKeys();
    if (ordered) ourSort();
    double t2 = Seconds();
    if (reorganise)
      baselineSort(10000, {5, 0, 4});
    else
      baselineSort(10000, {key});
    double t3 = Seconds();
    ours += t1 - t0;
    baseline += t3 - t2;
  }
  velm::bench::ReportAgainstBaseline(state, "ours", ours, baselineName, baseline);
}

void BM_SortAgainstLiteral(benchmark::State& state) { SortAgainst(state, false, LiteralSort, "literal"); }
BENCHMARK(BM_SortAgainstLiteral)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"ordered", "key"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ReorganiseAgainstLiteral(benchmark::State& state) { SortAgainst(state, true, LiteralSort, "literal"); }
BENCHMARK(BM_ReorganiseAgainstLiteral)->ArgsProduct({{0, 1}, {0}})->ArgNames({"ordered", "key"})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortAgainstStableSort(benchmark::State& state) { SortAgainst(state, false, StableSortBaseline, "stable_sort"); }
BENCHMARK(BM_SortAgainstStableSort)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"ordered", "key"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ReorganiseAgainstStableSort(benchmark::State& state) {
  SortAgainst(state, true, StableSortBaseline, "stable_sort");
}
BENCHMARK(BM_ReorganiseAgainstStableSort)->ArgsProduct({{0, 1}, {0}})->ArgNames({"ordered", "key"})->Unit(benchmark::kMillisecond)->Iterations(5);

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

// The lines of a file, read once.
std::vector<std::string> LinesOf(const char* path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Parsing 4 000 exported lines by the import's rules (clean-ups, fields, CheckRecord),
// against only splitting the same lines at their commas into string_views.
void BM_ParseAgainstSplit(benchmark::State& state) {
  FullDatabase db;
  velm::write_csv("ALL.TXT", velm::DATA, 4000);
  const std::vector<std::string> lines = LinesOf("ALL.TXT");
  double parse = 0, split = 0;
  size_t records = 0, fields = 0;
  for (auto _ : state) {
    double t0 = Seconds();
    for (const std::string& line : lines) {
      std::string cleaned = velm::CleanCsvLine(line.c_str());
      if (cleaned.empty() || velm::count_char(cleaned.c_str(), ',') < 11) continue;
      velm::CdRecord r;
      velm::CsvFieldError error;
      if (velm::ParseCsvRecord(cleaned, &r, &error) && velm::CheckRecord(r) == 0) ++records;
    }
    double t1 = Seconds();
    for (const std::string& line : lines) {
      std::string_view rest(line), parts[16];
      size_t n = 0;
      for (size_t comma; n < 15 && (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
        parts[n++] = rest.substr(0, comma);
      parts[n++] = rest;
      benchmark::DoNotOptimize(parts);
      fields += n;
    }
    double t2 = Seconds();
    parse += t1 - t0;
    split += t2 - t1;
  }
  state.counters["records"] = static_cast<double>(records) / static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(fields);
  velm::bench::ReportAgainstBaseline(state, "parse", parse, "split", split);
}
BENCHMARK(BM_ParseAgainstSplit)->Unit(benchmark::kMillisecond)->Iterations(20);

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
  velm::bench::ReportAgainstBaseline(state, "import", import, "baseline", baseline);
}
BENCHMARK(BM_ImportAgainstParseBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writes a CSV file of about `bytes` bytes: comment lines, which the import reads past,
// then 250 valid lines, so that the whole file is read before the list is full.
void WriteCsvOfSize(const std::string& path, long bytes) {
  std::string comments;
  for (int i = 0; i < 10000; ++i) comments += "; a comment line of the kind an export tool writes\r\n";
  std::string records;
  for (int i = 0; i < 250; ++i)
    records += "\"49" + std::to_string(10000000 + i) + "\",,,\"TITLE\",\"ARTIST\",4:30,0,0,0,1,1,0,0\r\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  for (long written = 0; written < bytes; written += static_cast<long>(comments.size()))
    std::fwrite(comments.data(), 1, comments.size(), f);
  std::fwrite(records.data(), 1, records.size(), f);
  std::fclose(f);
}

// The peak resident memory (kB) of a child process that imports `path` at D = 1.
long ImportPeakKilobytes(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    velm::bench::PrepareStore(1);
    velm::read_csv(path.c_str());
    _exit(velm::csv_import_state().imported == 200 ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// The import of a 1 GB file against one of 1 MB, each in a child process of its own: the
// ratio is the extra peak memory of the large file over 64 MB (at most 1). The worst case
// is a file that is read to its end: the list fills only at its last lines.
void BM_ImportPeakMemoryOf1GB(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("velm-csvmem-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  WriteCsvOfSize(dir + "/SMALL.TXT", 1L << 20);
  WriteCsvOfSize(dir + "/LARGE.TXT", 1L << 30);
  long small = 0, large = 0;
  for (auto _ : state) {
    small = ImportPeakKilobytes(dir + "/SMALL.TXT");
    large = ImportPeakKilobytes(dir + "/LARGE.TXT");
  }
  std::filesystem::remove_all(dir);
  if (small < 0 || large < 0) {
    state.SkipWithError("an import did not take 200 records");
    return;
  }
  state.counters["small_kB"] = static_cast<double>(small);
  state.counters["large_kB"] = static_cast<double>(large);
  state.counters["ratio"] = static_cast<double>(large - small) / (64.0 * 1024);
}
BENCHMARK(BM_ImportPeakMemoryOf1GB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
