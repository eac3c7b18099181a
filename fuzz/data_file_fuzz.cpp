// Feeds one input to the data-file and settings-file readers: as the database file, as a
// working-list file read into another kind, and as the settings file. Every question box
// is answered with its first button (yes, continue, ignore), so that a read goes on as far
// as a damaged file lets it. Run as `data_file_fuzz FILE...` (AFL++ passes one file), or
// `data_file_fuzz --make-seeds DIR` to write seed files made by the program itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>
#include <iterator>
#include <string>

#include "storage/data_file.h"
#include "storage/file_access.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "fuzz/answering_port.h"
#include "fuzz/fuzz_main.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {

void Setup(const std::string& dir) {
  static velm::fuzz::AnsweringPort port;
  velm::SetUserPort(&port);
  std::filesystem::create_directories(dir + "/CD_SYS");
  std::filesystem::create_directories(dir + "/CD_ADD");
  std::filesystem::create_directories(dir + "/CD_TXT");
  if (chdir(dir.c_str()) != 0) std::exit(2);
  // The settings file is the same bytes as the data file: a link to it, so that each
  // input is written once.
  std::filesystem::remove("DAXOMSYS.DAT");
  std::filesystem::create_symlink("CD_SYS/CD_DATA.VLM", "DAXOMSYS.DAT");
  std::string message;
  velm::PrepareRecordStore(1, &message);
  velm::AllocateRecordStore();
  velm::FillSystemDefaults(&velm::system_control());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What one input may have changed: the lists read, the data-file and settings state.
void Reset() {
  velm::ResetDataFileStateForTesting();
  velm::data_file_state().databaseCount = 1;
  velm::ClearListFrom(velm::DATA, 0);
  velm::ClearListFrom(velm::SHUF, 0);
  velm::FillSystemDefaults(&velm::system_control());
  velm::SetFileError(0);
}

void RunOne(const std::string& bytes) {
  Write("CD_SYS/CD_DATA.VLM", bytes);
  int loaded = 0;
  velm::LoadList(velm::DATA, nullptr, &loaded);
  velm::data_file_state().kindTest = false;
  velm::LoadList(velm::SHUF, "CD_SYS\\CD_DATA.VLM", &loaded);
  velm::LoadSystemControl(1);  // DAXOMSYS.DAT: the same bytes, through the link
  velm::FillSystemDefaults(&velm::system_control());
}

int MakeSeeds(const std::string& out) {
  std::filesystem::create_directories(out);
  std::string work = std::filesystem::temp_directory_path() / ("velm-seeds-" + std::to_string(getpid()));
  Setup(work);
  std::filesystem::remove("DAXOMSYS.DAT");  // the seeds' settings file is one of its own
  velm::SetSystemDefaults();
  velm::CdRecord r;
  velm::ClearRecord(&r);
  std::strcpy(r.barcode, "4988001234567");
  std::strcpy(r.title, "曲名"_sj);
  r.inUse = 1;
  for (int i = 0; i < 3; ++i) velm::PutListRecord(velm::DATA, i, r);
  velm::SaveList(velm::DATA, nullptr);
  velm::data_file_state().scramble = false;
  velm::SaveList(velm::DATA, "CD_SYS\\PLAIN.VLM");
  velm::CreateDataFile(velm::SHUF);
  std::filesystem::copy_file("DAXOMSYS.DAT", out + "/settings.dat", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("CD_SYS/CD_DATA.VLM", out + "/scrambled.vlm", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("CD_SYS/PLAIN.VLM", out + "/plain.vlm", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("CD_SYS/CD_SHUF.VLM", out + "/shuf.vlm", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(work);
  return 0;
}

}  // namespace

// Byte flips, truncations and huge counts of each seed, from a fixed random sequence.
std::vector<std::string> Mutations(const std::string& seed, int count) {
  std::vector<std::string> out;
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245 + 12345; };
  for (int i = 0; i < count && !seed.empty(); ++i) {
    std::string m = seed;
    switch (next() % 4) {
      case 0: m[next() % m.size()] = static_cast<char>(next()); break;
      case 1: m.resize(next() % m.size()); break;
      case 2: if (m.size() > 192) { m[190] = static_cast<char>(next()); m[191] = static_cast<char>(next() | 0x80); } break;
      default: for (int k = 0; k < 16; ++k) m[next() % m.size()] = static_cast<char>(0x81 + next() % 0x7B); break;
    }
    out.push_back(m);
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
    std::string out = std::filesystem::absolute(argv[2]);
    return MakeSeeds(out);
  }
  if (argc >= 3 && std::strcmp(argv[1], "--mutate") == 0) {
    int count = std::atoi(argv[2]);
    std::vector<std::string> inputs;
    for (int i = 3; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto& m : Mutations(seed, count)) inputs.push_back(std::move(m));
    }
    std::string work = velm::fuzz::WorkFolder("velm-fuzz");
    Setup(work);
    for (const auto& bytes : inputs) RunOne(bytes);
    if (chdir("/") == 0) std::filesystem::remove_all(work);
    std::printf("%zu mutated inputs read\n", inputs.size());
    return 0;
  }
  std::string work = velm::fuzz::WorkFolder("velm-fuzz");
  Setup(work);
  const int status = velm::fuzz::RunInputs(argc, argv, Reset, RunOne);
  if (chdir("/") == 0) std::filesystem::remove_all(work);
  return status;
}
