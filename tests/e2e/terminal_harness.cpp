/*
 * Starts a child program on a pseudo-terminal and feeds what it writes into a libvterm screen,
 * which the tests read back as text and cell attributes. Input goes the other way, with named keys
 * encoded by libvterm and plain text written as it is. Output is read only in Pump, so the screen,
 * the byte count and the cursor and alternate-screen flags follow the program only while a call
 * such as WaitForText, Settle or WaitForExit is pumping. A test therefore sends input, waits, and
 * only then looks at the screen. The folder helpers prepare the directory a session runs in.
 */
#include "tests/e2e/terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "storage/system_control.h"
#include "core/sjis/sjis_convert.h"

namespace velm::test {
namespace {

// write may take only part of the bytes, so the loop carries on with the rest until an error ends
// it. The descriptor is read through the pointer at each call, so the -1 that HangUp stores takes
// effect here too.
void OnOutput(const char* s, size_t len, void* user) {
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = write(fd, s, len);
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

// libvterm keeps a pointer to this table, so it must outlive the sessions. They can share it
// because the session itself travels as the user pointer.
VTermScreenCallbacks g_callbacks = {};

std::string Utf8(uint32_t cp) { return terminal::Utf8FromCodePoint(cp); }

using Clock = std::chrono::steady_clock;
int MsSince(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

int TerminalSession::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<TerminalSession*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean;
  return 1;
}

TerminalSession::TerminalSession(const std::string& binary, const std::vector<std::string>& args,
                                 const std::string& workdir, int rows, int cols)
    : rows_(rows), cols_(cols) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The size is handed over at the fork, so the child finds the right rows and columns at its
  // first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    if (chdir(workdir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. 127 marks a
    // failed exec, 126 a failed chdir.
    _exit(127);
  }
  // Pump reads until nothing is left, and on a blocking descriptor its last read would hang.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, OnOutput, &master_);
  screen_ = vterm_obtain_screen(vt_);
  g_callbacks.settermprop = &TerminalSession::OnTermProp;
  vterm_screen_set_callbacks(screen_, &g_callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

TerminalSession::~TerminalSession() {
  // Running also reaps a child that has ended, so the kill goes only to a process not yet waited
  // for.
  if (Running()) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  if (vt_) vterm_free(vt_);
  if (master_ >= 0) close(master_);
}

void TerminalSession::Pump(int timeoutMs) {
  struct pollfd p = {master_, POLLIN, 0};
  // poll ignores a negative descriptor, so after HangUp this is a plain pause of timeoutMs, which
  // keeps WaitForExit usable.
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    bytesReceived_ += static_cast<size_t>(n);
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  }
  vterm_screen_flush_damage(screen_);
}

void TerminalSession::Flush() { Pump(0); }

// The bytes sent depend on the keyboard modes the program has switched on, as far as its output
// has been pumped.
void TerminalSession::SendKey(VTermKey key, VTermModifier mod) {
  vterm_keyboard_key(vt_, key, mod);
}

void TerminalSession::SendFunctionKey(int n, VTermModifier mod) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
}

void TerminalSession::SendChar(uint32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_, c, mod); }

void TerminalSession::SendText(const std::string& utf8) { SendBytes(utf8); }

void TerminalSession::SendBytes(const std::string& raw) {
  OnOutput(raw.data(), raw.size(), &master_);
}

// Text already on the screen counts at once, even if left from an earlier step. Rows are joined
// with newlines, so a text that wraps onto the next row is not found.
bool TerminalSession::WaitForText(const std::string& utf8, int timeoutMs) {
  auto start = Clock::now();
  for (;;) {
    Pump(20);
    if (Screen().find(utf8) != std::string::npos) return true;
    if (MsSince(start) > timeoutMs) return false;
  }
}

// The start counts as a change, so quietMs must pass even with no output. With 150 ms, output
// arriving at 100 ms moves the return to about 250 ms.
void TerminalSession::Settle(int quietMs, int timeoutMs) {
  auto start = Clock::now();
  auto lastChange = Clock::now();
  size_t seen = bytesReceived_;
  while (MsSince(start) < timeoutMs) {
    Pump(10);
    if (bytesReceived_ != seen) {
      seen = bytesReceived_;
      lastChange = Clock::now();
    } else if (MsSince(lastChange) >= quietMs) {
      return;
    }
  }
}

std::string TerminalSession::Row(int row) {
  std::string s;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell cell;
    VTermPos pos = {row, col};
    vterm_screen_get_cell(screen_, pos, &cell);
    // The right half of a wide character holds this marker. Skipping it means a string position is
    // not a column: 漢a fills three columns but gives two characters.
    if (cell.chars[0] == 0xFFFFFFFFu) continue;
    if (cell.chars[0] == 0) {
      s += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) s += Utf8(cell.chars[i]);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string TerminalSession::Cells(int row, int col, int count) {
  std::string s;
  // Trailing blanks stay, unlike in Row, and the range is cut at the right edge: column 70 with
  // count 20 reads columns 70 to 79 of 80.
  for (int c = col; c < col + count && c < cols_; ++c) s += Cell(row, c).text;
  return s;
}

std::string TerminalSession::Screen() {
  std::string s;
  for (int row = 0; row < rows_; ++row) {
    if (row) s += '\n';
    s += Row(row);
  }
  return s;
}

ScreenCell TerminalSession::Cell(int row, int col) {
  VTermScreenCell cell;
  VTermPos pos = {row, col};
  vterm_screen_get_cell(screen_, pos, &cell);
  ScreenCell c;
  if (cell.chars[0] != 0xFFFFFFFFu)
    c.text = cell.chars[0] ? Utf8(cell.chars[0]) : std::string(" ");
  c.reverse = cell.attrs.reverse;
  c.blink = cell.attrs.blink;
  c.underline = cell.attrs.underline != 0;
  // A direct RGB colour leaves foreground at -1, just as the default colour does.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg))
    c.foreground = cell.fg.indexed.idx;
  return c;
}

bool TerminalSession::Running() {
  if (exited_ || pid_ <= 0) return false;
  int status;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    // waitpid reports an exit only once, so the status is kept. A death by signal becomes 128 plus
    // its number, as in a shell: SIGTERM (15) gives 143.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Flush();
    return false;
  }
  return true;
}

bool TerminalSession::WaitForExit(int* status, int timeoutMs) {
  auto start = Clock::now();
  while (Running()) {
    // Output is drained while waiting, since a program blocked on a full terminal buffer could not
    // reach its exit.
    Pump(10);
    if (MsSince(start) > timeoutMs) return false;
  }
  Pump(0);
  if (status) *status = exitStatus_;
  return true;
}

void TerminalSession::Signal(int sig) { kill(pid_, sig); }

void TerminalSession::HangUp() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the same descriptor number twice.
  master_ = -1;
}

void TerminalSession::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the program is told, so the redraw lands on a screen of the new
  // size.
  vterm_set_size(vt_, rows, cols);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

std::string MakeTempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base ? base : "/tmp") + "/velm-" + name + "-XXXXXX";
  // mkdtemp replaces the X's in place and so needs a writable, null-terminated copy.
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  char* dir = mkdtemp(buffer.data());
  return dir ? dir : "/tmp";
}

}  // namespace velm::test

namespace velm::test {

std::string MakeVelmFolder(const std::string& name, bool withoutCorrection) {
  std::string dir = MakeTempDir(name);
  char cwd[4096];
  std::string previous = getcwd(cwd, sizeof cwd) ? cwd : "/";
  // The directories below are created by relative path, so the work is done inside the new folder
  // and the previous directory is restored afterwards.
  if (chdir(dir.c_str()) != 0) return dir;
  FillSystemDefaults(&system_control());
  if (!withoutCorrection) {
    // The two times are nearly equal (3820 / 3825 is about 0.9987), so corrected track times stay
    // close to those typed.
    system_control().correction.referenceDiscTime = 3820;
    system_control().correction.machineTime = 3825;
    system_control().correction.correctionRatio = CorrectionRatio(3820, 3825);
  }
  SaveSystemControl();
  for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) std::filesystem::create_directory(d);
  if (chdir(previous.c_str()) != 0) return dir;
  return dir;
}

}  // namespace velm::test
