#include <benchmark/benchmark.h>

#include <allegro5/allegro.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Allegro5FileSystem.hpp"
#include "ConfigFile.hpp"
#include "FileSystem.hpp"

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

// A file the size of the game's: 18 commented keys of five lines each.
ConfigFile GameSizedFile() {
  std::string text = "[AI]\n";
  for (int key = 0; key < 18; ++key) {
    text += "\n# the comment of key " + std::to_string(key) + "\n";
    for (int d = 0; d < 5; ++d) text += "some_setting_" + std::to_string(key) + "_d" + std::to_string(d) + " = 1.5\n";
  }
  text += "\n[RAND]\nseed = 232\n";
  ConfigFile file;
  file.LoadFromText(text);
  return file;
}

// A folder of its own in the working directory, on the disk the game's files are
// on, removed with what it holds at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "config-bench-XXXXXX";
    if (mkdtemp(pattern)) path = std::string(pattern);
  }
  ~ScratchFolder() {
    std::remove((path + "/out.txt").c_str());
    rmdir(path.c_str());
  }
  std::string path;
};

bool FileSystemReady() {
  if (!al_is_system_installed() && !al_install_system(ALLEGRO_VERSION_INT, nullptr)) return false;
  filesystem_creation_function = &CreateAllegro5FileSystem;
  return true;
}

// The save as it was: the information, the text, then the file cut and written in
// place.
bool SaveInPlace(ConfigFile& file, const char* path) {
  const FSInfo info = GetFileInfo(path);
  file.BuildText();
  FILE* out = std::fopen(info.path.Path().c_str(), "w");
  if (!out) return false;
  bool ok = std::fwrite(file.text.data(), 1, file.text.size(), out) == file.text.size();
  ok = std::fputc('\n', out) != EOF && ok;
  ok = std::fflush(out) == 0 && ok;
  return std::fclose(out) == 0 && ok;
}

template <bool Replacing>
void BM_Save(benchmark::State& state) {
  if (!FileSystemReady()) {
    state.SkipWithError("no file system");
    return;
  }
  ScratchFolder folder;
  const std::string path = folder.path + "/out.txt";
  ConfigFile file = GameSizedFile();
  for (auto _ : state) {
    const bool saved = Replacing ? file.SaveToFile(path.c_str()) : SaveInPlace(file, path.c_str());
    if (!saved) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.text.size()));
}

void BM_SaveReplacing(benchmark::State& state) { BM_Save<true>(state); }
void BM_SaveInPlace(benchmark::State& state) { BM_Save<false>(state); }

BENCHMARK(BM_SaveReplacing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
