// velm: starts into the program's screen, shows the running clock and ends on a key.
#include <cstdio>
#include <unistd.h>

#include "core/time_values.h"
#include "ui/console.h"
#include "ui/console/terminal_device.h"

int main() {
  velm::terminal::TerminalDevice terminal(STDIN_FILENO, stdout);
  velm::console_attach(&terminal);
  velm::SetTimeZone(true);
  velm::console_start_program_screen();
  velm::read_key(0);
  velm::console_end_program_screen();
  return 0;
}
