// The committed Data/ files are the generator's output: this test runs the generator
// into a scratch folder and requires the same bytes, and checks that what it makes is
// what the game can use (the cities file names the three menu cities, the bitmaps
// have the sizes and transparency the game relies on).
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LineReading.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kDataFiles[] = {
    "Cities.txt",           "Cities/Chicago.bmp",   "Cities/NewYork.bmp",   "Cities/Houston.bmp",
    "Images/CloudySky.png", "Images/OkPointer.bmp", "Images/NoPointer.bmp",
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path SourceDir() { return Env("KAVEL_SOURCE_DIR"); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the generator with the given arguments and returns its exit status, or -1 when
// it could not be started or did not exit normally.
int RunGenerator(const std::vector<std::string>& args) {
  const std::string program = Env("TORVANE_ASSETS");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class AssetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(Env("KAVEL_SOURCE_DIR").empty()) << "KAVEL_SOURCE_DIR must name the repository";
    ASSERT_FALSE(Env("TORVANE_ASSETS").empty()) << "TORVANE_ASSETS must name the generator";
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ASSERT_TRUE(al_init_image_addon());
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  }
  static void TearDownTestSuite() {
    al_shutdown_image_addon();
    al_uninstall_system();
  }

  void TearDown() override {
    for (ALLEGRO_BITMAP* b : loaded_) al_destroy_bitmap(b);
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  fs::path Scratch() {
    if (scratch_.empty()) {
      std::string pattern = (fs::current_path() / "assets-XXXXXX").string();
      if (mkdtemp(pattern.data())) scratch_ = pattern;
    }
    return scratch_;
  }

  // A committed image, loaded as the game's backend would, but into main memory.
  ALLEGRO_BITMAP* LoadData(const std::string& relative) {
    ALLEGRO_BITMAP* b = al_load_bitmap((SourceDir() / "Data" / relative).c_str());
    if (b) loaded_.push_back(b);
    return b;
  }

 private:
  fs::path scratch_;
  std::vector<ALLEGRO_BITMAP*> loaded_;
};

bool IsMagenta(ALLEGRO_BITMAP* b, int x, int y) {
  unsigned char r, g, bl, a;
  al_unmap_rgba(al_get_pixel(b, x, y), &r, &g, &bl, &a);
  return r == 255 && g == 0 && bl == 255;
}

// For each column, the first row that is not magenta (the bitmap's height when none).
std::vector<int> Silhouette(ALLEGRO_BITMAP* b) {
  const int w = al_get_bitmap_width(b), h = al_get_bitmap_height(b);
  std::vector<int> tops(w, h);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (!IsMagenta(b, x, y)) {
        tops[x] = y;
        break;
      }
  return tops;
}

TEST_F(AssetsTest, CommittedDataIsExactlyWhatTheGeneratorWrites) {
  const fs::path out = Scratch();
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(RunGenerator({out.string()}), 0);

  std::set<std::string> written;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) written.insert(fs::relative(e.path(), out).generic_string());
  const std::set<std::string> expected(std::begin(kDataFiles), std::end(kDataFiles));
  EXPECT_EQ(written, expected);

  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    const std::string fresh = ReadBytes(out / name);
    const std::string committed = ReadBytes(SourceDir() / "Data" / name);
    ASSERT_FALSE(fresh.empty());
    ASSERT_EQ(fresh.size(), committed.size()) << "Data/" << name << " is out of date: regenerate it with "
                                              << "cmake --build <build> --target torvane_data";
    size_t first = 0;
    while (first < fresh.size() && fresh[first] == committed[first]) ++first;
    EXPECT_EQ(first, fresh.size()) << "Data/" << name << " first differs at byte " << first;
  }
}

TEST_F(AssetsTest, GeneratorReportsFailures) {
  EXPECT_EQ(RunGenerator({}), 2);
  EXPECT_EQ(RunGenerator({"a", "b"}), 2);
  // A folder cannot be made below a plain file.
  const fs::path blocker = Scratch() / "plain-file";
  std::ofstream(blocker) << "x";
  EXPECT_EQ(RunGenerator({(blocker / "Data").string()}), 1);
}

// Read the way the game reads it: lines split at the first comma, empty lines skipped,
// names and paths untrimmed, paths relative to the working directory (the repository).
TEST_F(AssetsTest, CitiesFileNamesTheThreeMenuCitiesWithExistingBitmaps) {
  std::ifstream in(SourceDir() / "Data" / "Cities.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  std::map<std::string, std::string> cities;
  std::string line;
  while (in) {
    GetLinePlatformIndependent(in, line);
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_TRUE(cities.emplace(line.substr(0, comma), line.substr(comma + 1)).second) << "repeated: " << line;
  }
  ASSERT_EQ(cities.size(), 3u);
  for (const char* name : {"Chicago", "New York", "Houston"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cities.count(name), 1u);
    const std::string& path = cities[name];
    EXPECT_EQ(path.rfind("Data/", 0), 0u) << path;
    EXPECT_TRUE(fs::is_regular_file(SourceDir() / path)) << path;
  }
}

// The game scales a city by the window width over the bitmap width and stands it on the
// bottom edge; magenta is its sky. The 1024-pixel window uses them at scale 1.
TEST_F(AssetsTest, CityBitmapsStandOnTheStreetUnderTransparentSky) {
  std::vector<std::vector<int>> silhouettes;
  for (const char* name : {"Cities/Chicago.bmp", "Cities/NewYork.bmp", "Cities/Houston.bmp"}) {
    SCOPED_TRACE(name);
    ALLEGRO_BITMAP* b = LoadData(name);
    ASSERT_NE(b, nullptr);
    const int w = al_get_bitmap_width(b), h = al_get_bitmap_height(b);
    EXPECT_EQ(w, 1024);
    EXPECT_GE(h, 200);
    EXPECT_LE(h, 300);
    int standing = 0, sky_on_top = 0, street_below = 0;
    for (int x = 0; x < w; ++x) {
      sky_on_top += IsMagenta(b, x, 0) ? 1 : 0;
      street_below += IsMagenta(b, x, h - 1) ? 0 : 1;
      for (int y = 0; y < h; ++y) standing += IsMagenta(b, x, y) ? 0 : 1;
    }
    EXPECT_EQ(sky_on_top, w) << "the top row is all sky";
    EXPECT_EQ(street_below, w) << "the bottom row is all street";
    // A skyline, neither a solid block nor a strip: enough to defend, enough sky.
    EXPECT_GT(standing, w * h / 4);
    EXPECT_LT(standing, w * h * 3 / 4);
    silhouettes.push_back(Silhouette(b));
  }
  ASSERT_EQ(silhouettes.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) {
      int different = 0;
      for (size_t x = 0; x < silhouettes[i].size(); ++x)
        different += std::abs(silhouettes[i][x] - silhouettes[j][x]) > 8 ? 1 : 0;
      EXPECT_GT(different, 1024 / 2) << "cities " << i << " and " << j << " share their outline";
    }
}

// The game draws a pointer with its centre pixel (16, 16) under the mouse and makes
// magenta transparent.
TEST_F(AssetsTest, PointersAreCrosshairsOnTransparentBackground) {
  ALLEGRO_BITMAP* ok = LoadData("Images/OkPointer.bmp");
  ALLEGRO_BITMAP* no = LoadData("Images/NoPointer.bmp");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(no, nullptr);
  int differing = 0;
  for (ALLEGRO_BITMAP* b : {ok, no}) {
    ASSERT_EQ(al_get_bitmap_width(b), 32);
    ASSERT_EQ(al_get_bitmap_height(b), 32);
    for (int x : {0, 31})
      for (int y : {0, 31}) EXPECT_TRUE(IsMagenta(b, x, y)) << x << "," << y;
    EXPECT_FALSE(IsMagenta(b, 16, 16));
    // The arms of the crosshair cross at the centre.
    EXPECT_FALSE(IsMagenta(b, 16, 4));
    EXPECT_FALSE(IsMagenta(b, 4, 16));
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      unsigned char r1, g1, b1, r2, g2, b2;
      al_unmap_rgb(al_get_pixel(ok, x, y), &r1, &g1, &b1);
      al_unmap_rgb(al_get_pixel(no, x, y), &r2, &g2, &b2);
      differing += (r1 != r2 || g1 != g2 || b1 != b2) ? 1 : 0;
    }
  EXPECT_GT(differing, 100) << "the two pointers must be told apart at a glance";
}

// The sky is multiplied over the laser light at window size: opaque, and with both
// blue sky and white cloud in it.
TEST_F(AssetsTest, SkyIsAnOpaqueCloudyTextureAtWindowSize) {
  ALLEGRO_BITMAP* sky = LoadData("Images/CloudySky.png");
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(al_get_bitmap_width(sky), 1024);
  ASSERT_EQ(al_get_bitmap_height(sky), 768);
  int blue = 0, cloud = 0, transparent = 0;
  for (int y = 0; y < 768; y += 4)
    for (int x = 0; x < 1024; x += 4) {
      unsigned char r, g, b, a;
      al_unmap_rgba(al_get_pixel(sky, x, y), &r, &g, &b, &a);
      transparent += a != 255 ? 1 : 0;
      blue += (b > 180 && r < 140) ? 1 : 0;
      cloud += (r > 220 && g > 220 && b > 220) ? 1 : 0;
    }
  const int samples = 256 * 192;
  EXPECT_EQ(transparent, 0);
  EXPECT_GT(blue, samples / 5);
  EXPECT_GT(cloud, samples / 10);
}

}  // namespace
