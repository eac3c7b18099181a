// A 10 000-record list printed to PDF beside the same job to a byte-stream file, in the
// same run: the time per page of each.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;

void BM_ListToPdfAgainstBytes(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("velm-pdf-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  velm::bench::PrepareStore(20);
  for (int i = 0; i < 10000; ++i) {
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::snprintf(r.barcode, sizeof r.barcode, "49%06d", i);
    std::snprintf(r.title, sizeof r.title, "タイトル %05d", i);
    std::strcpy(r.artist, "アーチスト名");
    r.time = 240;
    r.inUse = 1;
    velm::PutListRecord(velm::DATA, i, r);
  }
  const velm::PrinterSettings settings = velm::LoadPrinterSettings();
  const int pages = 10000 / (settings.linesPerPage - 5) + 1;
  double pdf = 0, bytes = 0;
  for (auto _ : state) {
    velm::printer_targets().list = velm::ParsePrinterTarget("pdf:" + dir + "/LIST.pdf");
    double t0 = Seconds();
    velm::PrintRecordList(velm::DATA, 10000, 0);
    double t1 = Seconds();
    velm::printer_targets().list = velm::ParsePrinterTarget(dir + "/LIST.PRN");
    std::filesystem::remove(dir + "/LIST.PRN");
    velm::PrintRecordList(velm::DATA, 10000, 0);
    double t2 = Seconds();
    pdf += t1 - t0;
    bytes += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
  state.counters["pdf_ms_per_page"] = pdf * 1000 / n / pages;
  state.counters["bytes_ms_per_page"] = bytes * 1000 / n / pages;
  // The goal is 10 ms a PDF page: the ratio is the share of that used.
  state.counters["ratio"] = pdf * 1000 / n / pages / 10;
  velm::ReleaseRecordStore(9);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListToPdfAgainstBytes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
