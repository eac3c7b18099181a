// What the terminal side costs: bytes sent for a full redraw and for one moved highlight
// bar, and the processor time velm uses while it waits 10 seconds for a key.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "ui/console.h"
#include "ui/console/terminal_device.h"

namespace {

size_t Drain(int fd) {
  size_t total = 0;
  char buffer[8192];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

struct Pty {
  int master = -1, slave = -1;
  std::FILE* out = nullptr;
  Pty() {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &ws);
    fcntl(master, F_SETFL, O_NONBLOCK);
    out = fdopen(dup(slave), "w");
  }
  ~Pty() {
    fclose(out);
    close(slave);
    close(master);
  }
};

void FillScreen() {
  for (int row = 1; row < 23; ++row) {
    velm::set_cursor(0, row);
    velm::put_text("0001 ﾃｽﾄ 曲名のテキスト         アーティスト名      4:30  1997/02/24");
  }
}

void BM_FullRedrawBytes(benchmark::State& state) {
  Pty pty;
  velm::terminal::TerminalDevice device(pty.slave, pty.out, "xterm-256color");
  velm::console_attach(&device);
  device.Start();
  Drain(pty.master);
  size_t bytes = 0;
  int round = 0;
  for (auto _ : state) {
    velm::console_clear();
    velm::console_flush();
    Drain(pty.master);
    velm::set_attribute(++round % 2 ? 0xE1 : 0xA1);
    FillScreen();
    velm::console_flush();
    bytes = Drain(pty.master);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  device.End();
  velm::console_attach(nullptr);
}
BENCHMARK(BM_FullRedrawBytes)->Iterations(20);

void BM_MovedHighlightBarBytes(benchmark::State& state) {
  Pty pty;
  velm::terminal::TerminalDevice device(pty.slave, pty.out, "xterm-256color");
  velm::console_attach(&device);
  device.Start();
  FillScreen();
  velm::console_flush();
  Drain(pty.master);
  size_t bytes = 0;
  int row = 1;
  for (auto _ : state) {
    velm::paint_rect(2, row, 76, 1, 0xE1);
    row = row % 21 + 1;
    velm::paint_rect(2, row, 76, 1, 0xC5);
    velm::console_flush();
    bytes = Drain(pty.master);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  device.End();
  velm::console_attach(nullptr);
}
BENCHMARK(BM_MovedHighlightBarBytes)->Iterations(50);

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_IdleWaitCpu(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    int master;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(VELM_PATH, VELM_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (int i = 0; i < 50; ++i) Drain(master);  // one second to settle
    double before = CpuSeconds(pid);
    for (int i = 0; i < 500; ++i) Drain(master);  // ten seconds of waiting
    cpu = CpuSeconds(pid) - before;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    close(master);
  }
  state.counters["cpu_seconds_in_10s"] = cpu;
}
BENCHMARK(BM_IdleWaitCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
