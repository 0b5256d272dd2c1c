#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "SetupStrings.hpp"

namespace {

// A launcher string of `count` positions, as a settings file might hold one.
std::string LauncherText(int count) {
  std::string text = std::to_string(count);
  for (int i = 0; i < count; ++i) text += " 0.5";
  return text;
}

// The reading as it was: sscanf over the whole rest of the text at each position.
int ReadOverTheWholeRest(const std::string& text) {
  int count = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d%n", &count, &used) != 1) return 0;
  const char* rest = text.c_str() + used;
  int read = 0;
  for (; read < count; ++read) {
    float fraction = 0.0f;
    if (std::sscanf(rest, "%f%n", &fraction, &used) != 1) break;
    rest += used;
  }
  return read;
}

template <bool OneNumberAtATime>
void BM_ReadLauncherString(benchmark::State& state) {
  const std::string text = LauncherText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (OneNumberAtATime) {
      benchmark::DoNotOptimize(ReadLauncherString(text).fractions.size());
    } else {
      benchmark::DoNotOptimize(ReadOverTheWholeRest(text));
    }
  }
  state.SetComplexityN(state.range(0));
}

void BM_ReadOneNumberAtATime(benchmark::State& state) { BM_ReadLauncherString<true>(state); }
void BM_ReadOverTheWholeRest(benchmark::State& state) { BM_ReadLauncherString<false>(state); }

BENCHMARK(BM_ReadOneNumberAtATime)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK(BM_ReadOverTheWholeRest)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
