// Feeds one input to the CSV import (its line cleaning and parse_csv_line) with every
// question answered with its first button (go on). Run as `csv_fuzz FILE...`, or `csv_fuzz --make-seeds DIR`.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "database/text_io.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"
#include "ui/dialog.h"
#include "core/sjis/sjis_literal.h"
#include "fuzz/answering_port.h"
#include "fuzz/fuzz_main.h"
using velm::operator""_sj;

namespace {


void Setup(const std::string& dir) {
  // The questions come through the answering port, which reads no clock: the screens'
  // wait box, drawn only after 100 ms, made runs differ by their speed.
  static velm::EnterDevice device;
  static velm::fuzz::AnsweringPort port;
  velm::console_attach(&device);
  velm::SetUserPort(&port);
  std::filesystem::create_directories(dir);
  if (chdir(dir.c_str()) != 0) std::exit(2);
  std::string message;
  velm::PrepareRecordStore(1, &message);
  velm::AllocateRecordStore();
  velm::FillSystemDefaults(&velm::system_control());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
    std::filesystem::create_directories(argv[2]);
    std::ofstream(std::string(argv[2]) + "/line.txt", std::ios::binary)
        << "\"4988001\",\"U1\",\"AC\",\"タイトル\",\"アーチスト\",    4:30,1997/02/24,1997/02/24,   0/00/00, 1, 1, 1, 0,"_sj
           "1997/02/24 09:00,----/--/-- --:--\r\n; comment\r\n1,,,A,B,1,0,0,0,1,1,0,0\r\n";
    return 0;
  }
  std::string work = velm::fuzz::WorkFolder("velm-csv-fuzz");
  Setup(work);
  // Each input is imported from a file of the work folder, as the import reads it.
  const int status = velm::fuzz::RunInputs(
      argc, argv, [] { velm::ClearListFrom(velm::ADD_, 0); },
      [](const std::string& bytes) {
        std::ofstream("INPUT.TXT", std::ios::binary) << bytes;
        velm::read_csv("INPUT.TXT");
      });
  if (chdir("/") == 0) std::filesystem::remove_all(work);
  return status;
}
