// A 10 000-record list printed to PDF beside the same job to a byte-stream file, in the
// same run: the time per page of each.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "print/label_printer.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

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
    std::snprintf(r.title, sizeof r.title, "タイトル %05d"_sj, i);
    std::strcpy(r.artist, "アーチスト名"_sj);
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
  // The goal: a PDF at most 5 times the byte stream of the same job.
  state.counters["ratio"] = pdf / bytes;
  velm::ReleaseRecordStore(9);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListToPdfAgainstBytes)->Unit(benchmark::kMillisecond)->Iterations(2);

// A label job of 18 tracks as three J-cards beside the same job as a LIPS-III stream to a
// file, in the same run. 18 tracks, each with an artist and a title too long for its
// column, is the worst case: every line is measured, narrowed and cut.
void BM_JCardsAgainstLabelStream(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("velm-jcard-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  velm::bench::PrepareStore(1);
  velm::DistributionResult r;
  r.count = 18;
  r.target = 1620;
  for (int i = 0; i < 18; ++i) {
    velm::ClearRecord(&r.records[i]);
    std::snprintf(r.records[i].title, sizeof r.records[i].title, "曲のタイトル A Very Long Title %02d"_sj, i);
    std::strcpy(r.records[i].artist, "アーチスト The Night Owls"_sj);
    r.records[i].time = 200 + i;
    if (i < 9) r.sideA[r.countA++] = static_cast<int16_t>(i + 1);
    else r.sideB[r.countB++] = static_cast<int16_t>(i + 1);
  }
  velm::LabelSettings s = velm::CurrentLabelSettings();
  s.printTitle = 1;
  std::strcpy(s.labelTitle, "SUMMER MIX");
  for (velm::LabelFormLayout* f : {&s.verticalLayout, &s.horizontalLayout})
    for (velm::LabelSideLayout* side : {&f->a, &f->b}) side->printNumber = side->printArtist = side->printTime = 1;
  double pdf = 0, bytes = 0;
  for (auto _ : state) {
    velm::printer_targets().label = velm::ParsePrinterTarget("pdf:" + dir + "/LABEL.pdf");
    double t0 = Seconds();
    velm::PrintLabels(s, r, 19970224);
    double t1 = Seconds();
    velm::printer_targets().label = velm::ParsePrinterTarget(dir + "/LABEL.PRN");
    std::filesystem::remove(dir + "/LABEL.PRN");
    velm::PrintLabels(s, r, 19970224);
    double t2 = Seconds();
    pdf += t1 - t0;
    bytes += t2 - t1;
  }
  velm::bench::ReportAgainstBaseline(state, "pdf", pdf, "stream", bytes);
  velm::ReleaseRecordStore(9);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JCardsAgainstLabelStream)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
