// Loading and saving a full database of 10 000 records (D = 20), scrambled and plain.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;

struct FullDatabase {
  std::string dir;
  explicit FullDatabase(int databases = 20) {
    dir = std::filesystem::temp_directory_path() / ("velm-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/CD_SYS");
    if (chdir(dir.c_str()) != 0) std::abort();
    std::string message;
    velm::PrepareRecordStore(databases, &message);
    velm::AllocateRecordStore();
    velm::data_file_state().databaseCount = databases;
    velm::FillSystemDefaults(&velm::system_control());
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::strcpy(r.title, "タイトル名のテキスト"_sj);
    std::strcpy(r.artist, "アーチスト名"_sj);
    r.inUse = 1;
    for (int i = 0; i < databases * 500; ++i) {
      std::snprintf(r.barcode, sizeof r.barcode, "49%011d", i);
      velm::PutListRecord(velm::DATA, i, r);
    }
  }
  ~FullDatabase() {
    velm::ReleaseRecordStore(9);
    if (chdir("/") == 0) std::filesystem::remove_all(dir);
  }
};

// The baseline: the same file copied to a new one and flushed to disk.
void CopyWithFsync(const char* from, const char* to) {
  int in = open(from, O_RDONLY);
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buffer[65536];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, static_cast<size_t>(n)) != n) break;
  fsync(out);
  close(out);
  close(in);
}

// The baseline of a load: the same file read whole into a buffer that is already there
// (a load makes no fsync, and its record store is allocated before it too).
size_t ReadWhole(const char* path, std::vector<char>* bytes) {
  int in = open(path, O_RDONLY);
  size_t total = 0;
  ssize_t n;
  while ((n = read(in, bytes->data() + total, bytes->size() - total)) > 0) total += static_cast<size_t>(n);
  close(in);
  return total;
}

// Saving, and saving with the backup copy, of the scrambled full database, each beside
// copying that file with an fsync in the same run.
void BM_SaveAgainstCopy(benchmark::State& state) {
  FullDatabase db(static_cast<int>(state.range(1)));
  velm::data_file_state().scramble = true;
  velm::SaveList(velm::DATA, nullptr);
  const std::string host = db.dir + "/CD_SYS/CD_DATA.VLM";
  const bool backup = state.range(0) == 1;
  double ours = 0, copy = 0;
  for (auto _ : state) {
    double t0 = Seconds();
    if (backup)
      velm::SaveListWithBackup(velm::DATA, 0);
    else
      velm::SaveList(velm::DATA, nullptr);
    double t1 = Seconds();
    CopyWithFsync(host.c_str(), (host + ".copy").c_str());
    double t2 = Seconds();
    ours += t1 - t0;
    copy += t2 - t1;
  }
  velm::bench::ReportAgainstBaseline(state, "ours", ours, "copy", copy);
}
// A full database at -D20 (10 000 records) and at -D1 (500, where the fixed costs of a
// save weigh most).
BENCHMARK(BM_SaveAgainstCopy)
    ->ArgsProduct({{0, 1}, {20, 1}})
    ->ArgNames({"backup", "D"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Loading the scrambled full database (every record unscrambled, checked and stored)
// beside reading the same file whole, in the same run.
void BM_LoadAgainstRead(benchmark::State& state) {
  FullDatabase db(static_cast<int>(state.range(0)));
  velm::data_file_state().scramble = true;
  velm::SaveList(velm::DATA, nullptr);
  const std::string host = db.dir + "/CD_SYS/CD_DATA.VLM";
  double ours = 0, read = 0;
  int loaded = 0;
  size_t bytes = 0;
  std::vector<char> buffer(std::filesystem::file_size(host) + 1);
  for (auto _ : state) {
    double t0 = Seconds();
    velm::LoadList(velm::DATA, nullptr, &loaded);
    double t1 = Seconds();
    bytes += ReadWhole(host.c_str(), &buffer);
    double t2 = Seconds();
    ours += t1 - t0;
    read += t2 - t1;
  }
  benchmark::DoNotOptimize(bytes);
  velm::bench::ReportAgainstBaseline(state, "ours", ours, "read", read);
}
BENCHMARK(BM_LoadAgainstRead)->Arg(20)->Arg(1)->ArgName("D")->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
