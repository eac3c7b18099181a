#include "ui/console/terminal_device.h"

#include "core/sjis/sjis_convert.h"

// ncurses after our own headers: it defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#undef clear
#undef erase
#undef move
#undef refresh

namespace velm::terminal {
namespace {

// What a signal handler needs to hand the terminal back: set while the program owns it.
volatile sig_atomic_t g_active = 0;
int g_ttyFd = -1;
struct termios g_savedTermios;
char g_restoreBytes[256];
size_t g_restoreLength = 0;
int g_wakePipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;

extern "C" void OnFatalSignal(int sig) {
  RestoreTerminalNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

// SIGHUP and SIGTERM: what the program must keep is written from its key wait, not from
// here (a signal can come in the middle of anything). A second SIGTERM, or a program that
// does not come back to its key wait within 10 seconds, ends it at once. A terminal that
// hangs up sends SIGHUP and then fails every read: further hang-ups change nothing.
void (*g_endHandler)() = nullptr;
volatile sig_atomic_t g_endRequested = 0;

extern "C" void OnEndSignal(int sig) {
  if (g_endRequested && sig == SIGHUP) return;
  if (!g_endHandler || g_endRequested) {
    OnFatalSignal(sig);
    return;
  }
  g_endRequested = sig;
  if (g_wakePipe[1] >= 0) {
    char c = 'e';
    [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &c, 1);
  }
  alarm(10);
}

// Ends the program as the pending SIGHUP or SIGTERM asks, once the handler has run.
void EndAsRequested() {
  const int sig = g_endRequested;
  void (*handler)() = g_endHandler;
  g_endHandler = nullptr;
  if (handler) handler();
  OnFatalSignal(sig);
}

extern "C" void OnResize(int) {
  g_resized = 1;
  if (g_wakePipe[1] >= 0) {
    char c = 'w';
    [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &c, 1);
  }
}

void AppendRestore(const char* s) {
  if (!s || s == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(s);
  if (g_restoreLength + n >= sizeof g_restoreBytes) return;
  std::memcpy(g_restoreBytes + g_restoreLength, s, n);
  g_restoreLength += n;
}

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe(g_wakePipe) == 0) {
    fcntl(g_wakePipe[0], F_SETFL, O_NONBLOCK);
    fcntl(g_wakePipe[1], F_SETFL, O_NONBLOCK);
  }
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails with an error the program reports, instead of
  // ending the program with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnEndSignal;
  for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND;
  // Every other signal whose default action ends the process hands the terminal back first.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGUSR1, SIGUSR2, SIGALRM,
                  SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGIO, SIGPWR, SIGSTKFLT})
    sigaction(sig, &sa, nullptr);
  std::atexit(RestoreTerminalNow);
}

// ncursesw needs a UTF-8 character type; the process locale (not the environment) is set
// to one when the user's locale is not UTF-8.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

short ColourOf(TextAttribute a) {
  static const short kColours[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_RED,    COLOR_MAGENTA,
                                    COLOR_GREEN, COLOR_CYAN, COLOR_YELLOW, COLOR_WHITE};
  return kColours[(a >> 5) & 7];
}

attr_t CursesAttributes(TextAttribute a) {
  attr_t r = 0;
  if (a & attr::REVERSE) r |= A_REVERSE;
  if (a & attr::BLINK) r |= A_BLINK;
  if (a & attr::UNDERLINE) r |= A_UNDERLINE;
  return r;
}

void PutChar(int row, int col, char32_t cp, TextAttribute a) {
  wchar_t text[2] = {static_cast<wchar_t>(cp ? cp : U' '), 0};
  cchar_t c;
  short pair = has_colors() ? static_cast<short>(((a >> 5) & 7) + 1) : 0;
  setcchar(&c, text, CursesAttributes(a), pair, nullptr);
  mvadd_wch(row, col, &c);
}

int Elapsed(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace

void SetEndRequestHandler(void (*handler)()) { g_endHandler = handler; }

void RestoreTerminalNow() {
  if (!g_active) return;
  g_active = 0;
  if (g_restoreLength) {
    [[maybe_unused]] ssize_t n = write(g_ttyFd, g_restoreBytes, g_restoreLength);
  }
  tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
}

TerminalDevice::TerminalDevice(int inFd, std::FILE* out, const char* term)
    : inFd_(inFd), out_(out), term_(term ? term : "") {
  const char* t = term ? term : std::getenv("TERM");
  options_.linuxConsole = t && std::strncmp(t, "linux", 5) == 0;
}

TerminalDevice::~TerminalDevice() {
  if (started_) End();
}

void TerminalDevice::Start() {
  if (started_) return;
  InstallSignalHandlers();
  UseUtf8Locale();
  g_ttyFd = fileno(out_);
  tcgetattr(inFd_, &g_savedTermios);
  screen_ = newterm(term_.empty() ? nullptr : term_.c_str(), out_, stdin);
  if (!screen_) {
    std::fprintf(stderr, "velm: this terminal cannot be used (TERM=%s)\n",
                 term_.empty() ? std::getenv("TERM") : term_.c_str());
    std::exit(1);
  }
  set_term(screen_);
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (!cup || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    tcsetattr(inFd_, TCSANOW, &g_savedTermios);
    std::fprintf(stderr, "velm: this terminal (TERM=%s) cannot place the cursor; use a terminal such as xterm\n",
                 term_.empty() ? std::getenv("TERM") : term_.c_str());
    std::exit(1);
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    use_default_colors();
    for (int i = 0; i < 8; ++i) init_pair(static_cast<short>(i + 1), ColourOf(static_cast<TextAttribute>(i << 5)), -1);
  }
  g_restoreLength = 0;
  AppendRestore("\033[0m");
  AppendRestore(tigetstr(const_cast<char*>("sgr0")));
  AppendRestore(tigetstr(const_cast<char*>("cnorm")));
  AppendRestore("\033[0 q");
  AppendRestore(tigetstr(const_cast<char*>("rmkx")));
  AppendRestore(tigetstr(const_cast<char*>("rmcup")));
  started_ = true;
  g_active = 1;
  haveDrawn_ = false;
  CheckSize();
}

void TerminalDevice::End() {
  if (!started_) return;
  std::fputs("\033[0 q", out_);
  curs_set(1);
  endwin();
  std::fflush(out_);
  delscreen(screen_);
  screen_ = nullptr;
  tcsetattr(inFd_, TCSANOW, &g_savedTermios);
  started_ = false;
  g_active = 0;
}

void TerminalDevice::CheckSize() {
  struct winsize ws {};
  int rows = LINES, cols = COLS;
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
  tooSmall_ = rows < SCREEN_ROWS || cols < SCREEN_COLUMNS;
  if (tooSmall_) {
    DrawTooSmallNotice();
  } else {
    DrawAll();
  }
}

void TerminalDevice::DrawTooSmallNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);  // the whole terminal is cleared, also what lay beyond the new size
  attrset(A_NORMAL);
  mvaddstr(0, 0, reinterpret_cast<const char*>(u8"端末が小さすぎます。"));
  mvaddstr(1, 0, reinterpret_cast<const char*>(u8"80 x 25 以上に広げてください。"));
  char size[64];
  std::snprintf(size, sizeof size, "Terminal %dx%d: needs 80x25", COLS, LINES);
  mvaddstr(2, 0, size);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
  haveDrawn_ = false;
}

// Everything is drawn again: after a start, a resize or a notice.
void TerminalDevice::DrawAll() {
  clearok(curscr, TRUE);
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) shown_.cells[row][col].code = 0xFFFF;
  haveDrawn_ = true;
  Render(wanted_, cursor_);
}

void TerminalDevice::DrawCells(const ScreenGrid& grid, int row, int first, int last) {
  const Cell* cells = grid.cells[row];
  for (int col = first; col <= last;) {
    const Cell& c = cells[col];
    bool pair = c.half == Cell::LEFT && col + 1 < SCREEN_COLUMNS &&
                cells[col + 1].half == Cell::RIGHT && cells[col + 1].code == c.code;
    char32_t cp = (c.attribute & attr::VISIBLE) ? CodePointOfCell(c.code) : 0;
    if (pair) {
      int width = cp ? wcwidth(static_cast<wchar_t>(cp)) : 0;
      if (width == 2) {
        PutChar(row, col, cp, c.attribute);
      } else {
        // Drawn in fewer columns than the grid gives it: padded so later columns stay put.
        PutChar(row, col, width == 1 ? cp : U' ', c.attribute);
        PutChar(row, col + 1, U' ', cells[col + 1].attribute);
      }
      col += 2;
      continue;
    }
    if (c.half != Cell::WHOLE || (cp && wcwidth(static_cast<wchar_t>(cp)) != 1)) cp = U' ';
    PutChar(row, col, cp, c.attribute);
    ++col;
  }
}

void TerminalDevice::PlaceCursor(const CursorState& cursor) {
  bool visible = cursor.shown && cursor.column < SCREEN_COLUMNS && cursor.row < SCREEN_ROWS;
  if (visible) wmove(stdscr, cursor.row, cursor.column);
  curs_set(visible ? 1 : 0);
  leaveok(stdscr, visible ? FALSE : TRUE);
}

void TerminalDevice::Render(const ScreenGrid& grid, const CursorState& cursor) {
  if (&grid != &wanted_) wanted_ = grid;
  cursor_ = cursor;
  if (!started_ || tooSmall_) return;
  bool changed = false;
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    const Cell* want = grid.cells[row];
    const Cell* have = shown_.cells[row];
    int first = -1, last = -1;
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      if (want[col] == have[col]) continue;
      if (first < 0) first = col;
      last = col;
    }
    if (first < 0) continue;
    // Keep both halves of a character in the span.
    if (first > 0 && (want[first].half == Cell::RIGHT || have[first].half == Cell::RIGHT)) --first;
    if (last + 1 < SCREEN_COLUMNS && (want[last].half == Cell::LEFT || have[last].half == Cell::LEFT)) ++last;
    DrawCells(grid, row, first, last);
    std::memcpy(&shown_.cells[row][first], &want[first], sizeof(Cell) * (last - first + 1));
    changed = true;
  }
  PlaceCursor(cursor);
  wnoutrefresh(stdscr);
  doupdate();
  int shape = cursor.underline ? 1 : 0;
  if (shape != cursorShape_) {
    std::fputs(shape ? "\033[4 q" : "\033[2 q", out_);
    cursorShape_ = shape;
    changed = true;
  }
  if (changed) std::fflush(out_);
}

// Waits up to timeoutMs for key bytes and appends them to pending_. Returns false on a
// time-out.
bool TerminalDevice::ReadInput(int timeoutMs) {
  struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
  int r = poll(fds, g_wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
  if (r <= 0) return false;
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(g_wakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[512];
    ssize_t n = read(inFd_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal has gone away: end as after a hang-up (which may be on its way already).
      if (!g_endRequested) raise(SIGHUP);
      return false;
    }
    if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool TerminalDevice::FetchKeys(int timeoutMs, KeyQueue* keys) {
  if (!started_) {
    if (timeoutMs == 0) return false;
    throw KeyboardExhausted();
  }
  constexpr int kSequenceWaitMs = 25;  // how long an ESC waits for the rest of a sequence
  const auto start = std::chrono::steady_clock::now();
  const size_t before = keys->size();
  for (;;) {
    if (g_endRequested) EndAsRequested();
    if (g_resized) {
      g_resized = 0;
      CheckSize();
    }
    if (!pending_.empty()) {
      DecodeResult r = DecodeTerminalKeys(pending_, false, options_, keys);
      pending_.erase(0, r.consumed);
      if (r.capsToggles & 1) capsLock_ = !capsLock_;
    }
    if (tooSmall_) keys->resize(before);  // keys typed at the notice are not kept
    if (keys->size() > before) return true;

    int remaining = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - Elapsed(start));
    bool incomplete = !pending_.empty();
    int wait = incomplete && (remaining < 0 || remaining > kSequenceWaitMs) ? kSequenceWaitMs : remaining;
    if (ReadInput(wait)) continue;
    if (g_resized) continue;
    if (incomplete) {
      DecodeResult r = DecodeTerminalKeys(pending_, true, options_, keys);
      pending_.clear();
      if (r.capsToggles & 1) capsLock_ = !capsLock_;
      if (tooSmall_) keys->resize(before);
      if (keys->size() > before) return true;
    }
    if (remaining >= 0 && Elapsed(start) >= timeoutMs) return false;
  }
}

void TerminalDevice::Bell() {
  if (started_) {
    ::beep();
    std::fflush(out_);
  }
}

}  // namespace velm::terminal
