// Loading and saving a full database of 10 000 records (D = 20), scrambled and plain.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/scripted_device.h"

namespace {

struct FullDatabase {
  std::string dir;
  velm::ScriptedDevice device;
  FullDatabase() {
    dir = std::filesystem::temp_directory_path() / ("velm-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/CD_SYS");
    if (chdir(dir.c_str()) != 0) std::abort();
    velm::console_attach(&device);
    std::string message;
    velm::PrepareRecordStore(20, &message);
    velm::AllocateRecordStore();
    velm::data_file_state().databaseCount = 20;
    velm::FillSystemDefaults(&velm::system_control());
    velm::CdRecord r;
    velm::ClearRecord(&r);
    std::strcpy(r.title, "タイトル名のテキスト");
    std::strcpy(r.artist, "アーチスト名");
    r.inUse = 1;
    for (int i = 0; i < 10000; ++i) {
      std::snprintf(r.barcode, sizeof r.barcode, "49%011d", i);
      velm::PutListRecord(velm::DATA, i, r);
    }
  }
  ~FullDatabase() {
    velm::ReleaseRecordStore(9);
    if (chdir("/") == 0) std::filesystem::remove_all(dir);
  }
};

void BM_SaveDatabase(benchmark::State& state) {
  FullDatabase db;
  velm::data_file_state().scramble = state.range(0) != 0;
  for (auto _ : state) velm::SaveList(velm::DATA, nullptr);
}
BENCHMARK(BM_SaveDatabase)->Arg(1)->Arg(0)->ArgName("scrambled")->Unit(benchmark::kMillisecond);

void BM_LoadDatabase(benchmark::State& state) {
  FullDatabase db;
  velm::data_file_state().scramble = state.range(0) != 0;
  velm::SaveList(velm::DATA, nullptr);
  int loaded = 0;
  for (auto _ : state) velm::LoadList(velm::DATA, nullptr, &loaded);
}
BENCHMARK(BM_LoadDatabase)->Arg(1)->Arg(0)->ArgName("scrambled")->Unit(benchmark::kMillisecond);

}  // namespace
