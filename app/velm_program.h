#pragma once
// velm from its entry to its exit: options, the start-up order, the main menu and the end.

#include <functional>
#include <string>
#include <vector>

#include "ui/console.h"

namespace velm {

// The console velm runs on: the device of its screen and the lines outside it.
struct ProgramConsole {
  ConsoleDevice* device = nullptr;
  // Prints a Shift-JIS text on the console outside the program's screen (the usage text,
  // start-up failures, the last line break).
  std::function<void(const std::string&)> print;
  // Prints a Shift-JIS text on standard error (errors about the command line).
  std::function<void(const std::string&)> printError;
};

// Runs velm with the arguments after the program's name: the exit status.
int RunVelm(const std::vector<std::string>& args, const ProgramConsole& console);

}  // namespace velm
