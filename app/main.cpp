// velm: the full-screen program in a UTF-8 terminal.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/velm_program.h"
#include "core/sjis/sjis_convert.h"
#include "storage/unsaved_work.h"
#include "ui/console/terminal_device.h"

namespace {

// The usage text and the version line need no terminal.
bool AsksForUsage(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "--version" ||
        (a.size() >= 2 && (a[0] == '-' || a[0] == '/') && (a[1] == 'h' || a[1] == 'H' || a[1] == '?')))
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  velm::terminal::LocaleIsUtf8();  // read before the terminal side sets a UTF-8 locale
  std::vector<std::string> args(argv + 1, argv + argc);
  // A command line that cannot be followed is said first, terminal or not; the options
  // that change nothing are named whenever velm ends.
  const velm::Options parsed = velm::ParseOptions(args);
  const std::string ignored = velm::terminal::TextForOutput(velm::IgnoredOptionsText(parsed));
  if (!parsed.error.empty()) {
    std::fputs((velm::terminal::TextForOutput(parsed.error) + ignored).c_str(), stderr);
    return 1;
  }
  if (!AsksForUsage(args) && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
    std::fputs(("velm: standard input and output must be a terminal\n" + ignored).c_str(), stderr);
    return 1;
  }
  velm::terminal::TerminalDevice terminal(STDIN_FILENO, stdout);
  velm::ProgramConsole console;
  console.device = &terminal;
  console.print = [](const std::string& sjis) {
    std::fputs(velm::terminal::TextForOutput(sjis).c_str(), stdout);
    std::fflush(stdout);
  };
  console.printError = [](const std::string& sjis) {
    std::fflush(stdout);
    std::fputs(velm::terminal::TextForOutput(sjis).c_str(), stderr);
  };
  // The terminal closed or SIGTERM: what is not saved goes to recovery files first.
  velm::terminal::SetEndRequestHandler([] { velm::KeepUnsavedWork(); });
  return velm::RunVelm(args, console);
}
