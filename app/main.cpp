// velm: the full-screen program in a UTF-8 terminal.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/velm_program.h"
#include "ui/console/sjis_convert.h"
#include "ui/console/terminal_device.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  velm::terminal::TerminalDevice terminal(STDIN_FILENO, stdout);
  velm::ProgramConsole console;
  console.device = &terminal;
  console.print = [](const std::string& sjis) {
    std::fputs(velm::terminal::Utf8FromSjis(sjis).c_str(), stdout);
    std::fflush(stdout);
  };
  return velm::RunVelm(args, console);
}
