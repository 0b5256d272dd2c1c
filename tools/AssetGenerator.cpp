// Draws the game's run-time images and writes its cities file:
//   torvane_assets <output folder>
// writes <folder>/Cities.txt, <folder>/Cities/{Chicago,NewYork,Houston}.bmp and
// <folder>/Images/{CloudySky.png,OkPointer.bmp,NoPointer.bmp}. The committed Data/
// folder is this program's output; a test regenerates it and compares the bytes, so
// everything here is deterministic: fixed seeds, integer noise, no clock, and only
// memory bitmaps, which Allegro draws in software and needs no display for.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kCityWidth = 1024;
const int kCityHeight = 256;
const int kGround = 250;  // top of the street along the bottom edge
const int kSkyWidth = 1024;
const int kSkyHeight = 768;
const int kPointerSize = 32;

struct Rgb {
  unsigned char r, g, b;
};

// Magenta becomes transparent in the game: it is the empty sky around the buildings
// and the background of the pointers. No other colour here comes near it.
const Rgb kMagenta{255, 0, 255};
const Rgb kStreet{58, 58, 64};
const Rgb kLitWindow{255, 214, 120};
const Rgb kWarmWindow{250, 180, 90};
const Rgb kDarkWindow{34, 40, 56};

ALLEGRO_COLOR Map(Rgb c) { return al_map_rgb(c.r, c.g, c.b); }

// A small xorshift generator: the same sequence on every machine and compiler,
// which the standard distributions do not promise.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed ? seed : 1u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
  bool Percent(int p) { return Range(0, 99) < p; }

 private:
  uint32_t state_;
};

// Rectangles are half-open, [x0, x1) by [y0, y1): with integer corners the software
// rasteriser fills exactly those pixels, so shapes meet without gaps or overlaps.
void Rect(int x0, int y0, int x1, int y1, Rgb c) {
  al_draw_filled_rectangle(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                           static_cast<float>(y1), Map(c));
}

void Tri(float x0, float y0, float x1, float y1, float x2, float y2, Rgb c) {
  al_draw_filled_triangle(x0, y0, x1, y1, x2, y2, Map(c));
}

bool Same(ALLEGRO_COLOR a, Rgb b) {
  unsigned char r, g, bl;
  al_unmap_rgb(a, &r, &g, &bl);
  return r == b.r && g == b.g && bl == b.b;
}

// Windows go only where the whole window lands on the building's own colour, so a
// grid laid over a tapered or stepped tower follows its outline and never spills
// onto the sky or a neighbour. Lit and dark windows are picked by the generator.
struct WindowGrid {
  int cell_w, cell_h;  // spacing
  int win_w, win_h;    // size of one window inside its cell
  int lit_percent;
};

void PunchWindows(ALLEGRO_BITMAP* bmp, Rng& rng, int x0, int y0, int x1, int y1, Rgb body, const WindowGrid& g) {
  if (!al_lock_bitmap(bmp, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READWRITE)) return;
  const int w = al_get_bitmap_width(bmp);
  const int h = al_get_bitmap_height(bmp);
  for (int cy = y0 + 1; cy + g.win_h <= y1; cy += g.cell_h) {
    for (int cx = x0 + 1; cx + g.win_w <= x1; cx += g.cell_w) {
      const bool lit = rng.Percent(g.lit_percent);
      const Rgb light = rng.Percent(30) ? kWarmWindow : kLitWindow;
      bool fits = cx >= 0 && cy >= 0 && cx + g.win_w <= w && cy + g.win_h <= h;
      for (int y = cy - 1; fits && y <= cy + g.win_h; ++y)
        for (int x = cx - 1; fits && x <= cx + g.win_w; ++x)
          if (x >= 0 && y >= 0 && x < w && y < h && !Same(al_get_pixel(bmp, x, y), body)) fits = false;
      if (!fits) continue;
      const ALLEGRO_COLOR c = Map(lit ? light : kDarkWindow);
      for (int y = cy; y < cy + g.win_h; ++y)
        for (int x = cx; x < cx + g.win_w; ++x) al_put_pixel(x, y, c);
    }
  }
  al_unlock_bitmap(bmp);
}

const WindowGrid kOfficeGrid{5, 6, 3, 3, 45};
const WindowGrid kTowerGrid{4, 5, 2, 3, 40};
const WindowGrid kStripGrid{4, 3, 2, 2, 55};
const WindowGrid kDistantGrid{6, 7, 2, 2, 18};

// A plain block from its top to the street, with its windows.
void Block(ALLEGRO_BITMAP* bmp, Rng& rng, int x0, int x1, int top, Rgb body, const WindowGrid& grid) {
  Rect(x0, top, x1, kGround, body);
  PunchWindows(bmp, rng, x0, top + 2, x1, kGround - 2, body, grid);
}

// A tower of tiers stacked on one centre line, widest first, each from its top down.
struct Tier {
  int width, top;
};

void SteppedTower(ALLEGRO_BITMAP* bmp, Rng& rng, int cx, const std::vector<Tier>& tiers, Rgb body,
                  const WindowGrid& grid) {
  for (const Tier& t : tiers) Rect(cx - t.width / 2, t.top, cx - t.width / 2 + t.width, kGround, body);
  int top = kGround;
  int widest = 0;
  for (const Tier& t : tiers) {
    if (t.top < top) top = t.top;
    if (t.width > widest) widest = t.width;
  }
  PunchWindows(bmp, rng, cx - widest / 2, top + 2, cx + widest / 2 + 1, kGround - 2, body, grid);
}

// A mast or needle: a thin bar ending at top.
void Mast(int x, int width, int top, int bottom, Rgb c) { Rect(x, top, x + width, bottom, c); }

// A trapezoid from the street up to top, narrowing from bottom_w to top_w.
void Tapered(int cx, int bottom_w, int top_w, int top, int bottom, Rgb c) {
  const float l0 = cx - bottom_w / 2.0f, r0 = cx + bottom_w / 2.0f;
  const float l1 = cx - top_w / 2.0f, r1 = cx + top_w / 2.0f;
  const float t = static_cast<float>(top), b = static_cast<float>(bottom);
  Tri(l0, b, r0, b, r1, t, c);
  Tri(l0, b, r1, t, l1, t, c);
}

// Low distant buildings behind the landmarks, with a few late lights.
void DistantRow(ALLEGRO_BITMAP* bmp, Rng& rng, int min_h, int max_h, int min_w, int max_w, Rgb body) {
  for (int x = 0; x < kCityWidth;) {
    const int w = rng.Range(min_w, max_w);
    const int top = kGround - rng.Range(min_h, max_h);
    Block(bmp, rng, x, x + w, top, body, kDistantGrid);
    x += w;
  }
}

// Mid-rise blocks of varied colour and height between x0 and x1, leaving gaps.
void Fillers(ALLEGRO_BITMAP* bmp, Rng& rng, int x0, int x1, int min_h, int max_h, const std::vector<Rgb>& palette,
             int gap_percent) {
  for (int x = x0; x < x1;) {
    const int w = rng.Range(18, 44);
    const int right = x + w < x1 ? x + w : x1;
    if (!rng.Percent(gap_percent)) {
      const Rgb body = palette[rng.Range(0, static_cast<int>(palette.size()) - 1)];
      const int top = kGround - rng.Range(min_h, max_h);
      Block(bmp, rng, x, right, top, body, rng.Percent(50) ? kOfficeGrid : kTowerGrid);
      if (rng.Percent(25)) Rect(x + 3, top - 4, right - 3, top, body);  // a plant room on the roof
    }
    x = right + rng.Range(1, 4);
  }
}

void Street() {
  Rect(0, kGround, kCityWidth, kCityHeight, kStreet);
  for (int x = 6; x < kCityWidth; x += 24) Rect(x, kGround + 3, x + 10, kGround + 4, Rgb{150, 150, 120});
}

void DrawChicago(ALLEGRO_BITMAP* bmp) {
  Rng rng(0xC41CA60u);
  const std::vector<Rgb> palette{{120, 110, 100}, {150, 140, 120}, {105, 115, 130}, {135, 125, 130}, {95, 100, 110}};
  DistantRow(bmp, rng, 30, 70, 14, 30, Rgb{62, 68, 86});
  Fillers(bmp, rng, 0, kCityWidth, 40, 110, palette, 15);

  // The tallest: a dark bundle of square tubes ending at different heights, with two
  // white masts on the roof.
  const Rgb black_steel{84, 86, 96};
  const int bx = 372;
  const int tube_tops[4] = {96, 34, 34, 62};
  for (int i = 0; i < 4; ++i) Rect(bx + 15 * i, tube_tops[i], bx + 15 * (i + 1), kGround, black_steel);
  Rect(bx - 6, 150, bx + 66, kGround, black_steel);
  PunchWindows(bmp, rng, bx - 6, 36, bx + 66, kGround - 2, black_steel, kTowerGrid);
  for (int y = 104; y < kGround; y += 46) Rect(bx, y, bx + 60, y + 2, Rgb{60, 62, 70});  // service floors
  Mast(bx + 19, 3, 2, 34, Rgb{225, 225, 225});
  Mast(bx + 38, 3, 6, 34, Rgb{225, 225, 225});

  // A tapering black tower braced by great crosses, with twin antennas.
  const Rgb dark{76, 78, 88};
  const int hx = 760;
  Tapered(hx, 60, 38, 44, kGround, dark);
  PunchWindows(bmp, rng, hx - 31, 46, hx + 31, kGround - 2, dark, kTowerGrid);
  const Rgb brace{150, 150, 162};
  const int bands[5] = {44, 85, 126, 167, 208};
  for (int i = 0; i + 1 < 5; ++i) {
    const float y0 = static_cast<float>(bands[i]), y1 = static_cast<float>(bands[i + 1]);
    const float half0 = 19.0f + (bands[i] - 44) * 11.0f / 206.0f, half1 = 19.0f + (bands[i + 1] - 44) * 11.0f / 206.0f;
    al_draw_line(hx - half0, y0, hx + half1, y1, Map(brace), 2.0f);
    al_draw_line(hx + half0, y0, hx - half1, y1, Map(brace), 2.0f);
  }
  Mast(hx - 10, 3, 6, 44, Rgb{200, 200, 200});
  Mast(hx + 8, 3, 10, 44, Rgb{200, 200, 200});

  // A white marble slab with a flat top and fine vertical stripes.
  const Rgb marble{214, 212, 202};
  Rect(600, 40, 640, kGround, marble);
  for (int x = 603; x < 638; x += 4) Rect(x, 44, x + 1, kGround - 2, Rgb{170, 170, 165});

  // A glass tower setting back in three steps towards a spire.
  const Rgb glass{150, 172, 194};
  SteppedTower(bmp, rng, 520, {{44, 78}, {32, 62}, {20, 50}}, glass, kStripGrid);
  Mast(519, 2, 22, 50, Rgb{190, 200, 210});

  // A tower with a stepped pyramid crown and a spire.
  const Rgb stone{176, 150, 130};
  Rect(680, 84, 716, kGround, stone);
  PunchWindows(bmp, rng, 680, 86, 716, kGround - 2, stone, kOfficeGrid);
  Tri(680, 84, 716, 84, 698, 60, stone);
  for (int i = 0; i < 3; ++i) Rect(686 + 4 * i, 78 - 6 * i, 710 - 4 * i, 80 - 6 * i, Rgb{230, 220, 200});
  Mast(697, 2, 40, 62, Rgb{220, 220, 220});

  // The tower on the river: rounded at the corners, glass in narrow strips.
  const Rgb river_glass{120, 150, 170};
  al_draw_filled_rounded_rectangle(240, 90, 280, kGround, 8, 8, Map(river_glass));
  PunchWindows(bmp, rng, 240, 96, 280, kGround - 2, river_glass, kStripGrid);

  // Low warehouses along the lake on the far left, and a pier.
  Rect(0, 232, 90, kGround, Rgb{100, 94, 88});
  PunchWindows(bmp, rng, 0, 234, 90, kGround - 2, Rgb{100, 94, 88}, kOfficeGrid);
  al_draw_filled_circle(60, 236, 10, Map(Rgb{190, 190, 200}));  // the wheel on the pier
  Street();
}

void DrawNewYork(ALLEGRO_BITMAP* bmp) {
  Rng rng(0x0E11A4Bu);
  const std::vector<Rgb> palette{{140, 130, 120}, {118, 120, 128}, {160, 150, 130}, {130, 110, 100}, {110, 125, 140}};
  DistantRow(bmp, rng, 50, 110, 12, 26, Rgb{60, 66, 84});
  Fillers(bmp, rng, 132, kCityWidth, 60, 130, palette, 5);

  // The new downtown tower: a square base, a body tapering to a crown, a long spire.
  const Rgb glass{146, 176, 204};
  Rect(146, 200, 196, kGround, glass);
  Tapered(171, 50, 26, 54, 200, glass);
  PunchWindows(bmp, rng, 146, 56, 196, kGround - 2, glass, kStripGrid);
  Rect(157, 50, 185, 54, Rgb{190, 205, 220});
  Mast(170, 3, 6, 50, Rgb{230, 230, 235});

  // The art-deco tower in limestone: setbacks, a mast and a needle.
  const Rgb limestone{190, 178, 150};
  SteppedTower(bmp, rng, 560, {{96, 196}, {72, 160}, {52, 72}, {40, 60}, {30, 52}, {20, 44}}, limestone, kOfficeGrid);
  Rect(555, 32, 565, 44, limestone);
  Rect(557, 24, 563, 32, Rgb{210, 200, 175});
  Mast(559, 2, 4, 24, Rgb{230, 230, 230});

  // The steel crown of stacked arches with triangular windows and a needle.
  const Rgb steel{202, 206, 216};
  const int cx = 720;
  Rect(cx - 20, 84, cx + 20, kGround, steel);
  PunchWindows(bmp, rng, cx - 20, 86, cx + 20, kGround - 2, steel, kTowerGrid);
  for (int i = 0; i < 5; ++i) {
    const float r = 20.0f - 3.5f * i, y = 84.0f - 7.0f * i;
    al_draw_filled_pieslice(cx, y, r, ALLEGRO_PI, ALLEGRO_PI, Map(steel));
    for (int k = 1; k < 6; ++k) {
      const float a = ALLEGRO_PI + ALLEGRO_PI * k / 6.0f;
      const float px = cx + (r - 3.0f) * std::cos(a), py = y + (r - 3.0f) * std::sin(a);
      Tri(px - 1.5f, py + 2.0f, px + 1.5f, py + 2.0f, px, py - 2.0f, Rgb{40, 44, 60});
    }
  }
  Mast(cx - 1, 2, 12, 60, Rgb{235, 235, 240});

  // A slab of the midtown centre with vertical piers.
  const Rgb slab{170, 165, 155};
  Rect(400, 76, 444, kGround, slab);
  PunchWindows(bmp, rng, 400, 80, 444, kGround - 2, slab, kTowerGrid);
  for (int x = 403; x < 442; x += 6) Rect(x, 78, x + 1, kGround - 2, Rgb{140, 135, 128});

  // A pencil-thin tower of square windows.
  const Rgb white{222, 222, 216};
  Rect(826, 26, 844, kGround, white);
  PunchWindows(bmp, rng, 826, 28, 844, kGround - 2, white, WindowGrid{6, 6, 4, 4, 50});

  // A tower whose roof slopes at forty-five degrees.
  const Rgb alu{185, 190, 196};
  Rect(890, 92, 928, kGround, alu);
  Tri(890, 92, 928, 92, 928, 54, alu);
  PunchWindows(bmp, rng, 890, 94, 928, kGround - 2, alu, kStripGrid);

  // A suspension bridge over the river at the left edge: a stone tower with two
  // gothic arches, the main cable hanging from it, and the hangers.
  const Rgb deck{150, 140, 124}, tower{160, 128, 104}, cable{200, 196, 180};
  Rect(0, 0, 132, 219, kMagenta);               // open sky over the river
  Rect(0, 219, 132, kGround, Rgb{30, 44, 80});  // the river
  Rect(0, 214, 132, 219, deck);
  Rect(52, 150, 76, kGround, tower);
  Rect(56, 164, 62, 206, kMagenta);
  Rect(66, 164, 72, 206, kMagenta);
  Rect(50, 146, 78, 150, tower);
  for (int x = 0; x < 132; x += 5) {
    // Each span sags between this tower and the next one, out of sight on either side.
    const float u = (x < 64 ? x + 4 : x - 132) / 68.0f;
    const int hang = static_cast<int>(150 + 56 * (1.0f - u * u));
    Rect(x, hang, x + 2, hang + 2, cable);
    if (x < 50 || x >= 78) Rect(x, hang + 2, x + 1, 214, cable);
  }
  Street();
}

void DrawHouston(ALLEGRO_BITMAP* bmp) {
  Rng rng(0x4057047u);
  const std::vector<Rgb> palette{{120, 130, 140}, {150, 145, 135}, {100, 120, 130}, {140, 150, 160}, {125, 118, 110}};
  DistantRow(bmp, rng, 12, 40, 20, 40, Rgb{58, 66, 80});
  Fillers(bmp, rng, 0, kCityWidth, 30, 90, palette, 35);

  // The tallest: a granite tower with a flat top and one corner cut away, shown as a
  // darker facet.
  const Rgb granite{118, 118, 130};
  Rect(452, 30, 508, kGround, granite);
  PunchWindows(bmp, rng, 452, 32, 508, kGround - 2, granite, kTowerGrid);
  Rect(496, 30, 508, kGround, Rgb{92, 92, 104});
  PunchWindows(bmp, rng, 496, 32, 508, kGround - 2, Rgb{92, 92, 104}, kTowerGrid);

  // Green glass with rounded shoulders in two steps.
  const Rgb green_glass{84, 146, 150};
  al_draw_filled_rounded_rectangle(534, 66, 590, kGround, 18, 18, Map(green_glass));
  al_draw_filled_rounded_rectangle(544, 48, 580, 120, 14, 14, Map(green_glass));
  PunchWindows(bmp, rng, 534, 50, 590, kGround - 2, green_glass, kStripGrid);

  // Red granite in three ranks, each ending in stepped gables, with a finial.
  const Rgb red_granite{174, 94, 82};
  const int gx = 650;
  const Tier ranks[3] = {{34, 62}, {54, 100}, {76, 140}};
  for (const Tier& t : ranks) {
    const int l = gx - t.width / 2;
    Rect(l, t.top, l + t.width, kGround, red_granite);
    for (int s = 1; s <= 3; ++s) Rect(l + 4 * s, t.top - 5 * s, l + t.width - 4 * s, t.top - 5 * (s - 1), red_granite);
  }
  PunchWindows(bmp, rng, gx - 38, 50, gx + 38, kGround - 2, red_granite, kOfficeGrid);
  Mast(gx - 1, 3, 30, 48, Rgb{220, 190, 150});

  // Twin dark towers with steeply sloping roofs, a slot between them.
  const Rgb dark_glass{96, 104, 120};
  Rect(340, 120, 370, kGround, dark_glass);
  Tri(340, 120, 370, 120, 370, 100, dark_glass);
  Rect(376, 120, 406, kGround, dark_glass);
  Tri(376, 120, 406, 120, 376, 100, dark_glass);
  PunchWindows(bmp, rng, 340, 122, 406, kGround - 2, dark_glass, kStripGrid);

  // A tower with a stepped-pyramid crown.
  const Rgb sand{196, 176, 146};
  SteppedTower(bmp, rng, 260, {{40, 92}, {30, 84}, {20, 76}, {10, 70}}, sand, kOfficeGrid);

  // The lone uptown tower far to the right: glass bands and a pyramid roof with a beacon.
  const Rgb blue_glass{150, 162, 176};
  Rect(882, 56, 912, kGround, blue_glass);
  Tri(882, 56, 912, 56, 897, 38, blue_glass);
  for (int y = 60; y < kGround - 2; y += 3) Rect(884, y, 910, y + 1, Rgb{200, 210, 220});
  al_draw_filled_circle(897.5f, 36.5f, 2.0f, Map(Rgb{255, 255, 255}));

  // Palm trees at street level.
  for (int x = 30; x < kCityWidth; x += 137) {
    Rect(x, 226, x + 2, kGround, Rgb{110, 80, 50});
    for (int k = -2; k <= 2; ++k)
      Tri(x + 1, 226, x + 1 + 6 * k, 230 - (k * k), x + 1 + 5 * k, 228 - (k * k), Rgb{40, 130, 60});
  }
  Street();
}

// The sky: value noise from an integer hash, summed over octaves, so every pixel is
// the same on every build.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

double Lattice(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFF) / 65535.0; }

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Tiles horizontally at period cells so the texture has no seam if it is ever repeated.
double ValueNoise(double x, double y, int period, uint32_t seed) {
  const int xi = static_cast<int>(x), yi = static_cast<int>(y);
  const double fx = Smooth(x - xi), fy = Smooth(y - yi);
  const int x0 = xi % period, x1 = (xi + 1) % period;
  const double a = Lattice(x0, yi, seed), b = Lattice(x1, yi, seed);
  const double c = Lattice(x0, yi + 1, seed), d = Lattice(x1, yi + 1, seed);
  const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
  return top + (bottom - top) * fy;
}

double Clouds(int px, int py) {
  double sum = 0.0, amplitude = 0.5, norm = 0.0;
  int cells = 4;
  for (int octave = 0; octave < 6; ++octave) {
    const double scale = static_cast<double>(cells) / kSkyWidth;
    sum += amplitude * ValueNoise(px * scale, py * scale * 1.6, cells, 0x5C1Eu + octave);
    norm += amplitude;
    amplitude *= 0.56;
    cells *= 2;
  }
  return sum / norm;
}

unsigned char Channel(double v) {
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<unsigned char>(v + 0.5);
}

void DrawSky(ALLEGRO_BITMAP* bmp) {
  ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bmp, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
  if (!region) return;
  for (int y = 0; y < kSkyHeight; ++y) {
    unsigned char* row = static_cast<unsigned char*>(region->data) + static_cast<std::ptrdiff_t>(y) * region->pitch;
    const double height = static_cast<double>(y) / (kSkyHeight - 1);
    // Deep blue overhead, paler towards the horizon.
    const double sky_r = 60 + 90 * height, sky_g = 110 + 80 * height, sky_b = 200 + 40 * height;
    for (int x = 0; x < kSkyWidth; ++x) {
      const double n = Clouds(x, y);
      double cover = (n - 0.40) / 0.22;  // clouds where the noise is high, soft at their edges
      cover = cover < 0.0 ? 0.0 : (cover > 1.0 ? 1.0 : Smooth(cover));
      // Thicker clouds are greyer underneath.
      const double shade = 255.0 - 70.0 * (n > 0.6 ? (n - 0.6) / 0.4 : 0.0) * (0.6 + 0.4 * height);
      unsigned char* p = row + 4 * x;
      p[0] = Channel(sky_r + (shade - sky_r) * cover);
      p[1] = Channel(sky_g + (shade - sky_g) * cover);
      p[2] = Channel(sky_b + (shade * 1.02 - sky_b) * cover);
      p[3] = 255;
    }
  }
  al_unlock_bitmap(bmp);
}

// A crosshair on pixel (16, 16), which the game puts under the mouse: a ring and four
// arms, each arm one bright pixel wide between two darker edges so it shows on the
// sky and on lit buildings alike.
void DrawCrosshair(Rgb bright, Rgb edge) {
  const int c = kPointerSize / 2;
  al_draw_circle(c + 0.5f, c + 0.5f, 10.0f, Map(edge), 3.0f);
  al_draw_circle(c + 0.5f, c + 0.5f, 10.0f, Map(bright), 1.0f);
  const int inner = 5, outer = 15;
  for (int sign = -1; sign <= 1; sign += 2) {
    const int a = c + sign * inner, b = c + sign * outer;
    const int lo = a < b ? a : b, hi = (a < b ? b : a) + 1;
    Rect(lo, c - 1, hi, c + 2, edge);
    Rect(c - 1, lo, c + 2, hi, edge);
    Rect(lo, c, hi, c + 1, bright);
    Rect(c, lo, c + 1, hi, bright);
  }
  Rect(c, c, c + 1, c + 1, bright);
}

void DrawOkPointer() { DrawCrosshair(Rgb{60, 255, 80}, Rgb{0, 90, 20}); }

// Not ready: the same crosshair in red, struck through as on a prohibition sign.
void DrawNoPointer() {
  DrawCrosshair(Rgb{255, 60, 40}, Rgb{110, 0, 0});
  const float lo = 6.5f, hi = kPointerSize - 5.5f;
  al_draw_line(lo, lo, hi, hi, Map(Rgb{110, 0, 0}), 6.0f);
  al_draw_line(lo, lo, hi, hi, Map(Rgb{255, 60, 40}), 3.0f);
}

// Draws one image into a new memory bitmap cleared to magenta and saves it; the
// format follows the file's extension.
template <typename Painter>
bool Render(const std::string& path, int w, int h, Painter paint) {
  ALLEGRO_BITMAP* bmp = al_create_bitmap(w, h);
  if (!bmp) {
    std::fprintf(stderr, "torvane_assets: cannot create a %dx%d bitmap\n", w, h);
    return false;
  }
  al_set_target_bitmap(bmp);
  // Plain copy: every shape replaces what lies under it.
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  al_clear_to_color(Map(kMagenta));
  paint(bmp);
  al_set_target_bitmap(nullptr);
  const bool saved = al_save_bitmap(path.c_str(), bmp);
  al_destroy_bitmap(bmp);
  if (!saved) std::fprintf(stderr, "torvane_assets: cannot write %s\n", path.c_str());
  return saved;
}

// The game resolves these paths from its working directory, the repository root, so
// they name Data/ whatever folder the generator writes to.
bool WriteCitiesFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Chicago,Data/Cities/Chicago.bmp\n"
      << "New York,Data/Cities/NewYork.bmp\n"
      << "Houston,Data/Cities/Houston.bmp\n";
  out.close();
  if (!out) std::fprintf(stderr, "torvane_assets: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool Generate(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder + "/Cities", error);
  std::filesystem::create_directories(folder + "/Images", error);
  if (error) {
    std::fprintf(stderr, "torvane_assets: cannot create folders under %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return false;
  }
  bool ok = WriteCitiesFile(folder + "/Cities.txt");
  ok = Render(folder + "/Cities/Chicago.bmp", kCityWidth, kCityHeight, DrawChicago) && ok;
  ok = Render(folder + "/Cities/NewYork.bmp", kCityWidth, kCityHeight, DrawNewYork) && ok;
  ok = Render(folder + "/Cities/Houston.bmp", kCityWidth, kCityHeight, DrawHouston) && ok;
  ok = Render(folder + "/Images/CloudySky.png", kSkyWidth, kSkyHeight, DrawSky) && ok;
  ok = Render(folder + "/Images/OkPointer.bmp", kPointerSize, kPointerSize, [](ALLEGRO_BITMAP*) { DrawOkPointer(); }) &&
       ok;
  ok = Render(folder + "/Images/NoPointer.bmp", kPointerSize, kPointerSize, [](ALLEGRO_BITMAP*) { DrawNoPointer(); }) &&
       ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "torvane_assets");
    return 2;
  }
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr) || !al_init_image_addon() || !al_init_primitives_addon()) {
    std::fprintf(stderr, "torvane_assets: cannot start Allegro\n");
    return 1;
  }
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ARGB_8888);
  const bool ok = Generate(argv[1]);
  al_shutdown_primitives_addon();
  al_shutdown_image_addon();
  al_uninstall_system();
  return ok ? 0 : 1;
}
