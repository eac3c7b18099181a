// The baseline of velm's start-up: the smallest full-screen ncurses program that shows
// a menu line and waits for a key, on the same terminal.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  mvaddstr(3, 4, "最適化処理");
  refresh();
  getch();
  endwin();
  return 0;
}
