// The baseline of `velm --version`: a program that links ncursesw, as velm does, and
// prints one line.
#include <curses.h>

#include <cstdio>

int main() {
  std::printf("minimal %s\n", curses_version());
  return 0;
}
