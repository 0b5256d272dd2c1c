/*
 * Times ConsolidateRectangles on dirty-region lists of 8, 32 and 128 rectangles, each list built
 * once per run from a fixed seed, so every run merges the same input.
 */
#include <benchmark/benchmark.h>

#include <list>
#include <random>

#include "RectangleMerging.hpp"

namespace {

// A dirty-region list of a frame: many small overlapping rectangles on a window.
std::list<Rectangle> DirtyRegions(int count) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> x(0, 1000), y(0, 740), size(4, 40);
  std::list<Rectangle> list;
  // Positions span 0 to 1000 by 0 to 740, sides 4 to 40.
  for (int i = 0; i < count; ++i) list.emplace_back(x(rng), y(rng), size(rng), size(rng));
  return list;
}

void BM_ConsolidateRectangles(benchmark::State& state) {
  const std::list<Rectangle> input = DirtyRegions(static_cast<int>(state.range(0)));
  // DoNotOptimize keeps the merged result from being dropped as unused.
  for (auto _ : state) benchmark::DoNotOptimize(ConsolidateRectangles(input));
}
BENCHMARK(BM_ConsolidateRectangles)->Arg(8)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
