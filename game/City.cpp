#include "City.hpp"

#include <cstdint>
#include <utility>

#include "GameGlobals.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLogger.hpp"
#include "Rectangle.hpp"
#include "StringUtils.hpp"

namespace {

const int kCityMemoryType = 2;
const double kShieldDepth = 100.0;

KavelColor TransparentBlack() { return KavelColor(0, 0, 0, 0); }

int TransparentBlackPixels(Allegro5Image* image) { return CountPixelsOfColor(image, al_map_rgba(0, 0, 0, 0)); }

// Leaving a city image as the window's target would leave the window pointing at it
// once the city is gone.
void RestoreTarget(KavelGraphicsContext* window, KavelImage* previous) {
  if (previous) {
    window->SetDrawingTarget(previous);
  } else if (window->GetBackBuffer()) {
    window->DrawToBackBuffer();
  }
}

}  // namespace

City::City(std::string city_name, std::string path, int width, int height)
    : original(game_window, "City::original - " + QuoteFileText(path, kQuotedPathBytes)),
      workingcopy(game_window, "City::workingcopy - " + QuoteFileText(path, kQuotedPathBytes)),
      name(std::move(city_name)),
      x(0),
      y(0),
      total(-1),
      left(0),
      shield() {
  // The path comes from the cities file: its lines show it as a file's text.
  const std::string shown = QuoteFileText(path, kQuotedPathBytes);
  KavelGraphicsContext* window = game_window;
  if (!window) throw KavelException(StringPrintF("City::City - no game window to build %s with!\n", shown.c_str()));
  if (!original.Load(path, kCityMemoryType)) {
    throw KavelException(StringPrintF("Failed to load city (%s).\n", shown.c_str()));
  }
  ConvertMaskToAlpha(&original, 255, 0, 255, 255);
  // Scaled by the window width over none, it would have a size that is not a number.
  if (original.Width() <= 0) {
    throw KavelException(StringPrintF("City bitmap is 0 pixels wide (%s).\n", shown.c_str()));
  }

  // The width alone sets the scale, so the bitmap's proportions set how high the city
  // stands.
  const double scale = static_cast<double>(width) / original.Width();
  Rectangle scaled(0, 0, original.Width(), original.Height());
  scaled.Scale(scale);
  const int w = scaled.w;
  const int h = scaled.h;
  // A size that scales down to nothing leaves a city without a single pixel to lose.
  if (!workingcopy.Allocate(w, h, kCityMemoryType) || !workingcopy.Valid()) {
    throw KavelException("Failed to allocate working copy.\n");
  }

  KavelImage* previous_target = window->GetDrawingTarget();
  window->SetDrawingTarget(&workingcopy);
  window->Clear(TransparentBlack());
  window->DrawStretchedRegion(&original, Rectangle(0, 0, original.Width(), original.Height()), Rectangle(0, 0, w, h),
                              0);

  // Unchecked, a failure here would leave the working copy as the target, so the clear
  // below would wipe it and the city would count as whole with nothing to restore.
  if (!original.Allocate(w, h, kCityMemoryType) || !original.Valid()) {
    RestoreTarget(window, previous_target);
    throw KavelException(StringPrintF("Failed to allocate scaled city (%s).\n", shown.c_str()));
  }
  window->SetDrawingTarget(&original);
  window->Clear(TransparentBlack());
  window->SetCopyBlender();
  window->Draw(&workingcopy, 0.0f, 0.0f, 0);
  window->RestoreLastBlendingState();
  RestoreTarget(window, previous_target);

  x = (width - w) / 2;
  y = height - h;
  shield.Setup(0.5, y + 0.5, width - 0.5, y + 0.5, height, kShieldDepth);

  total = w * h - TransparentBlackPixels(&original);
  KavelInfo() << StringPrintF("%s pixel count = %i\n", shown.c_str(), total);
  KavelInfo() << StringPrintF("Total size = %i\n", w * h);
  // Nothing to lose would make the fraction left not a number, and the game unlosable.
  if (total <= 0) {
    throw KavelException(
        StringPrintF("City bitmap has no standing pixel, only magenta or transparent ones (%s).\n", shown.c_str()));
  }
  left = total;
}

void City::Draw() {
  if (game_window) game_window->Draw(&workingcopy, static_cast<float>(x), static_cast<float>(y), 0);
  shield.Draw();
}

void City::Reset() {
  KavelGraphicsContext* window = game_window;
  if (window) {
    KavelImage* previous_target = window->GetDrawingTarget();
    window->SetDrawingTarget(&workingcopy);
    window->SetCopyBlender();
    window->Draw(&original, 0.0f, 0.0f, 0);
    window->RestoreLastBlendingState();
    RestoreTarget(window, previous_target);
  }
  left = total;
  shield.Reset();
}

void City::EraseCircle(KavelGraphicsContext* context, int ex, int ey, int r) {
  if (!context) return;
  // In double: a point far outside the window is more than an int away from the city.
  context->DrawFilledCircle(static_cast<float>(static_cast<double>(ex) - x + 0.5),
                            static_cast<float>(static_cast<double>(ey) - y + 0.5), static_cast<float>(r),
                            TransparentBlack());
}

void City::DamageShield(double area) { shield.Damage(area); }

double City::FractionLeft() const { return static_cast<double>(left) / total; }

bool City::HitTest(int px, int py) {
  if (ShieldHitTest(px, py)) return true;
  const long long cx = static_cast<long long>(px) - x;
  const long long cy = static_cast<long long>(py) - y;
  if (cx < 0 || cy < 0 || cx >= workingcopy.Width() || cy >= workingcopy.Height() || !workingcopy.bitmap) {
    return false;
  }
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  unsigned char a = 0;
  al_unmap_rgba(al_get_pixel(workingcopy.bitmap, static_cast<int>(cx), static_cast<int>(cy)), &r, &g, &b, &a);
  return a != 0;
}

bool City::ShieldHitTest(int px, int py) const { return shield.Contains(px + 0.5, py + 0.5); }

void City::RecountPixels() { left = original.Width() * original.Height() - TransparentBlackPixels(&workingcopy); }

namespace {

// The words of a region of byte words that hold (r, g, b, a): an 8-bit value read
// through al_get_pixel and al_unmap_rgba comes back as itself, so this is the count
// that unmapping every pixel gives.
int CountWords(const ALLEGRO_LOCKED_REGION& region, int w, int h, uint32_t wanted) {
  // Blocks of a fixed length, which the compiler turns into vector compares.
  const int kBlock = 16;
  int count = 0;
  for (int py = 0; py < h; ++py) {
    const uint32_t* row = ByteWordRow(region, py);
    int px = 0;
    for (; px + kBlock <= w; px += kBlock) {
      int in_block = 0;
      for (int i = 0; i < kBlock; ++i) in_block += row[px + i] == wanted;
      count += in_block;
    }
    for (; px < w; ++px) count += row[px] == wanted;
  }
  return count;
}

}  // namespace

int CountPixelsRGBA(Allegro5Image* image, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  if (!image || !image->bitmap) return 0;
  ALLEGRO_BITMAP* bitmap = image->bitmap;
  if (const ALLEGRO_LOCKED_REGION* region = LockAsByteWords(bitmap, ALLEGRO_LOCK_READONLY)) {
    const int count =
        CountWords(*region, al_get_bitmap_width(bitmap), al_get_bitmap_height(bitmap), ByteWord(r, g, b, a));
    al_unlock_bitmap(bitmap);
    return count;
  }
  // Every other format through Allegro's own reading of each pixel. Without the lock
  // (a bitmap someone else holds locked) every read still works, only more slowly;
  // unlocking what this call did not lock would assert.
  const bool locked = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY) != nullptr;
  const int count = CountPixelsRGBAEachPixel(bitmap, r, g, b, a);
  if (locked) al_unlock_bitmap(bitmap);
  return count;
}

int CountPixelsRGBAEachPixel(ALLEGRO_BITMAP* bitmap, unsigned char r, unsigned char g, unsigned char b,
                             unsigned char a) {
  const int w = al_get_bitmap_width(bitmap);
  const int h = al_get_bitmap_height(bitmap);
  int count = 0;
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      unsigned char pr = 0;
      unsigned char pg = 0;
      unsigned char pb = 0;
      unsigned char pa = 0;
      al_unmap_rgba(al_get_pixel(bitmap, px, py), &pr, &pg, &pb, &pa);
      if (pr == r && pg == g && pb == b && pa == a) ++count;
    }
  }
  return count;
}

int CountPixelsOfColor(Allegro5Image* image, ALLEGRO_COLOR color) {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  unsigned char a = 0;
  al_unmap_rgba(color, &r, &g, &b, &a);
  return CountPixelsRGBA(image, r, g, b, a);
}
