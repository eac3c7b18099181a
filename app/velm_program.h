#pragma once
// velm from its entry to its exit: options, the start-up order, the main menu and the end.

#include <functional>
#include <string>
#include <vector>

#include "ui/console.h"

namespace velm {

struct ProgramConsole {
  ConsoleDevice* device = nullptr;
  // Prints a Shift-JIS text on the console outside the program's screen (the usage text,
  // start-up failures, the last line break).
  std::function<void(const std::string&)> print;
  // Prints a Shift-JIS text on standard error (errors about the command line).
  std::function<void(const std::string&)> printError;
};

// Returns the exit status.
int RunVelm(const std::vector<std::string>& args, const ProgramConsole& console);

}  // namespace velm
