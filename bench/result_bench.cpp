// What one f･6 step of the result screen (the next shuffle number) sends to the terminal,
// against the floor of that step: the text of the cells that changed and one cursor move
// for each run of them, measured on the same screens in the same run. 18 tracks whose
// sides always land in their window, so that every step is a full optimiser run with its
// report and no message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/e2e/terminal_harness.h"
#include "tests/e2e/velm_files.h"

namespace {

using velm::test::TerminalSession;

std::vector<std::string> Cells(TerminalSession& t) {
  std::vector<std::string> cells;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      velm::test::ScreenCell cell = t.Cell(r, c);
      cells.push_back(cell.text + (cell.reverse ? "\x01" : "") + std::to_string(cell.foreground));
    }
  return cells;
}

// The changed cells' text plus a cursor move ("ESC [ row ; col H", 8 bytes) a run.
size_t FloorBytes(TerminalSession& t, const std::vector<std::string>& before, const std::vector<std::string>& after) {
  size_t bytes = 0;
  for (int r = 0; r < 25; ++r) {
    bool inRun = false;
    for (int c = 0; c < 80; ++c) {
      const size_t i = static_cast<size_t>(r * 80 + c);
      if (before[i] == after[i]) {
        inRun = false;
        continue;
      }
      if (!inRun) bytes += 8;
      inRun = true;
      const std::string text = t.Cell(r, c).text;
      bytes += text.empty() ? 0 : text.size();
    }
  }
  return bytes;
}

void BM_ResultStepBytes(benchmark::State& state) {
  const std::string dir = velm::test::MakeVelmFolder("bench-result");
  std::vector<velm::test::FileRecord> tracks;
  for (int i = 0; i < 18; ++i)
    tracks.push_back(velm::test::TrackRecord("49100000000" + std::to_string(10 + i), "TRACK" + std::to_string(10 + i),
                                             180 + (i * 37) % 150));
  velm::test::WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, tracks);
  velm::test::WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, tracks);
  TerminalSession t(VELM_PATH, {"-END"}, dir);
  if (!t.WaitForText("最適化処理")) return state.SkipWithError("no main menu");
  t.Settle();
  t.SendText("1");
  if (!t.WaitForText("TRACK27")) return state.SkipWithError("no distribution screen");
  t.Settle();
  t.SendFunctionKey(6);
  if (!t.WaitForText("[ 振り分け結果 ]")) return state.SkipWithError("no result screen");
  t.Settle(300);
  size_t sent = 0, floor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> before = Cells(t);
    const size_t start = t.BytesReceived();
    state.ResumeTiming();
    t.SendFunctionKey(6);
    t.Settle(300);
    state.PauseTiming();
    sent += t.BytesReceived() - start;
    floor += FloorBytes(t, before, Cells(t));
    state.ResumeTiming();
  }
  state.counters["step_bytes"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
  state.counters["floor_bytes"] = static_cast<double>(floor) / static_cast<double>(state.iterations());
  state.counters["ratio"] = floor ? static_cast<double>(sent) / static_cast<double>(floor) : 0;
}
BENCHMARK(BM_ResultStepBytes)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
