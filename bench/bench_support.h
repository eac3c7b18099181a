#pragma once
// What the benchmarks share: a monotonic clock in seconds, a record store laid out for D
// databases on a console that answers every question with Enter, and reading a pseudo
// terminal until it is quiet.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/scripted_device.h"

namespace velm::bench {

inline double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A fresh record store for `databases` databases with the settings' defaults; the console
// answers with Enter unless the caller has its own device attached.
inline void PrepareStore(int databases, bool attachEnterDevice = true) {
  static EnterDevice device;
  if (attachEnterDevice) console_attach(&device);
  ResetRecordStoreForTesting();
  std::string message;
  PrepareRecordStore(databases, &message);
  AllocateRecordStore();
  ResetDataFileStateForTesting();
  data_file_state().databaseCount = databases;
  FillSystemDefaults(&system_control());
}

// Reports the time per iteration of the measured work and of its baseline, in
// milliseconds under `<name>_ms`, and their ratio (measured / baseline).
inline void ReportAgainstBaseline(benchmark::State& state, const char* measuredName, double measured,
                                  const char* baselineName, double baseline) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters[std::string(measuredName) + "_ms"] = measured * 1000 / iterations;
  state.counters[std::string(baselineName) + "_ms"] = baseline * 1000 / iterations;
  state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
}

// Reads what a terminal's other side has written until nothing comes for 20 ms.
inline size_t Drain(int fd) {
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

// An 80 x 25 pseudo terminal: the program side (slave, out) and the reading side (master).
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
    std::fclose(out);
    close(slave);
    close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
};

}  // namespace velm::bench
