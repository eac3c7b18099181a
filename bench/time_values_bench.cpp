// Parsing and formatting of time texts, the inner work of a CSV import of thousands of lines.
#include <benchmark/benchmark.h>

#include "core/time_values.h"

static void BM_ParseTimeText(benchmark::State& state) {
  velm::PlayingTime out = 0;
  for (auto _ : state) {
    velm::ParseTimeText("1:02:03", &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ParseTimeText);

static void BM_FormatPlayingTime(benchmark::State& state) {
  velm::PlayingTime t = 0;
  for (auto _ : state) benchmark::DoNotOptimize(velm::FormatPlayingTime(t++ % 100000));
}
BENCHMARK(BM_FormatPlayingTime);
