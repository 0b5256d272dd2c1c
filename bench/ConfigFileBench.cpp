#include <benchmark/benchmark.h>

#include <string>

#include "ConfigFile.hpp"

namespace {

// A settings file of `keys` keys in one section, and an override file of as many
// keys, half of them the settings' own and half new: the start-up merge of a
// large override file.
ConfigFile Settings(int keys) {
  std::string text = "[S]\n# settings\n";
  for (int i = 0; i < keys; ++i) text += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  ConfigFile file;
  file.LoadFromText(text);
  return file;
}

ConfigFile Overrides(int keys) {
  std::string text = "[S]\n";
  for (int i = keys / 2; i < keys / 2 + keys; ++i) text += "key" + std::to_string(i) + " = override\n";
  ConfigFile file;
  file.LoadFromText(text);
  return file;
}

// The merge as it was: each key looked up by a scan of the whole section, in
// the source for its value and in the target for its line.
void AbsorbKeyByKey(ConfigFile& into, const ConfigFile& from) {
  for (const auto& [name, section] : from.sectionmap) {
    for (const std::string& key : section.GetKeys()) into[name][key] = section.GetValue(key);
  }
}

template <bool Indexed>
void BM_Absorb(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const ConfigFile settings = Settings(keys);
  const ConfigFile overrides = Overrides(keys);
  for (auto _ : state) {
    state.PauseTiming();
    ConfigFile merged = settings;
    state.ResumeTiming();
    if (Indexed) {
      merged.Absorb(overrides);
    } else {
      AbsorbKeyByKey(merged, overrides);
    }
    benchmark::DoNotOptimize(merged.sectionmap);
    state.PauseTiming();
    // The copy is freed outside the timing, as it was made.
    { ConfigFile gone = std::move(merged); }
    state.ResumeTiming();
  }
  state.SetComplexityN(keys);
}

void BM_AbsorbIndexed(benchmark::State& state) { BM_Absorb<true>(state); }
void BM_AbsorbKeyByKey(benchmark::State& state) { BM_Absorb<false>(state); }

BENCHMARK(BM_AbsorbIndexed)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AbsorbKeyByKey)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
