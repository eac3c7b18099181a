// What the terminal side costs: bytes sent for a full redraw and for one moved highlight
// bar, and the processor time velm uses while it waits 10 seconds for a key.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/correction.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/console/terminal_device.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;

using velm::bench::Pty;

void FillScreen() {
  for (int row = 1; row < 23; ++row) {
    velm::set_cursor(0, row);
    velm::put_text("0001 ﾃｽﾄ 曲名のテキスト         アーティスト名      4:30  1997/02/24"_sj);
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

// A running process's processor time so far, to the nanosecond (the scheduler's own count;
// /proc/PID/stat counts in ticks of 10 ms).
double CpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long onCpuNs = 0;
  schedstat >> onCpuNs;
  return static_cast<double>(onCpuNs) * 1e-9;
}

// A folder in which velm starts straight into its main menu: the settings file with the
// correction times set, and the three data directories.
std::string MainMenuFolder() {
  std::string dir = "/tmp/velm-idle-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  char cwd[4096];
  std::string previous = getcwd(cwd, sizeof cwd) ? cwd : "/";
  if (chdir(dir.c_str()) == 0) {
    velm::FillSystemDefaults(&velm::system_control());
    velm::system_control().correction.referenceDiscTime = 3820;
    velm::system_control().correction.machineTime = 3825;
    velm::system_control().correction.correctionRatio = velm::CorrectionRatio(3820, 3825);
    velm::SaveSystemControl();
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT"}) std::filesystem::create_directory(d);
    if (chdir(previous.c_str()) != 0) std::abort();
  }
  return dir;
}

// The processor time of a program over 20 seconds: velm at its main menu in a terminal,
// and `sleep 20` in the same run.
double ChildCpuSeconds(const char* path, const char* arg, const std::string& dir, bool terminal) {
  int master = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_t pid = terminal ? forkpty(&master, nullptr, nullptr, &ws) : fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(path, path, arg, static_cast<char*>(nullptr));
    _exit(127);
  }
  double cpu = 0;
  if (terminal) {
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (int i = 0; i < 50; ++i) Drain(master);  // one second to reach the main menu
    double before = CpuSeconds(pid);
    for (int i = 0; i < 1000; ++i) Drain(master);  // twenty seconds of waiting
    cpu = CpuSeconds(pid) - before;
    kill(pid, SIGTERM);
  }
  int status;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!terminal)
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  if (master >= 0) close(master);
  return cpu;
}

void BM_IdleAtTheMainMenu(benchmark::State& state) {
  const std::string dir = MainMenuFolder();
  double velm = 0, sleeping = 0;
  for (auto _ : state) {
    velm = ChildCpuSeconds(VELM_PATH, "-END", dir, true);
    sleeping = ChildCpuSeconds("/bin/sleep", "20", "", false);
  }
  std::filesystem::remove_all(dir);
  state.counters["velm_cpu_us"] = velm * 1e6;
  state.counters["sleep_cpu_us"] = sleeping * 1e6;
  state.counters["percent_of_wall_time"] = velm / 20 * 100;
  // The goal is 0.1 % of the 20 s of wall time: the ratio is the share of that allowance.
  state.counters["ratio"] = velm / (0.001 * 20);
}
BENCHMARK(BM_IdleAtTheMainMenu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
