// Feeds one input to the readers of outside text: the terminal key decoder (in one piece
// and split at every point, as reads would split it) and the UTF-8 / Shift-JIS
// converters. Run as `text_fuzz FILE...`, or `text_fuzz --make-seeds DIR`.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/console/key_decoder.h"
#include "core/sjis/sjis_convert.h"
#include "fuzz/fuzz_main.h"

namespace {

void RunOne(const std::string& bytes) {
  using velm::terminal::DecodeTerminalKeys;
  velm::KeyQueue whole;
  DecodeTerminalKeys(bytes, true, {}, &whole);
  // The same bytes as two reads: what the first leaves unconsumed comes again.
  for (size_t cut = 0; cut <= bytes.size() && cut < 64; ++cut) {
    velm::KeyQueue keys;
    std::string pending = bytes.substr(0, cut);
    auto first = DecodeTerminalKeys(pending, false, {true}, &keys);
    pending = pending.substr(first.consumed) + bytes.substr(cut);
    DecodeTerminalKeys(pending, true, {true}, &keys);
  }
  int replaced = 0;
  if (velm::terminal::IsValidUtf8(bytes)) velm::terminal::SjisFromUtf8(bytes, &replaced);
  velm::terminal::Utf8FromSjis(bytes);
  velm::terminal::TextForOutput(bytes);
}

void Seed(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
    std::filesystem::create_directories(argv[2]);
    // Key sequences of the decoder's table, UTF-8 and Shift-JIS text.
    Seed(argv[2], "keys.txt", "\x1b[15~\x1bOP\x1b[1;2P\x1b[5~\x1b[6~\x1b[A\x1b[1;2B\x1b" "c\r\t\x7f");
    Seed(argv[2], "utf8.txt", "\xEF\xBB\xBF\xE3\x82\xAB\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 4:30 \xF0\x9F\x98\x80");
    Seed(argv[2], "sjis.txt", "\x83\x4A\x83\x5A\x83\x62\x83\x67\x81\x40\xB1\xB2\x87\x40\x85\x40");
    return 0;
  }
  return velm::fuzz::RunInputs(argc, argv, [] {}, RunOne);
}
