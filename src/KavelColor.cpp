#include "KavelColor.hpp"

#include <atomic>

namespace {

std::atomic<bool> premultiply_default{true};

int NotNegative(int v) { return v < 0 ? 0 : v; }

// The product is taken wide so that channels far above 255 truncate instead of overflowing.
int Premultiplied(int channel, int alpha) {
  return static_cast<int>(static_cast<long long>(channel) * alpha / 255);
}

// Truncates toward zero; values beyond int's range saturate instead of being undefined.
int Truncated(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

KavelColor::KavelColor() : r(0), g(0), b(0), a(0), fr(0.0f), fg(0.0f), fb(0.0f), fa(0.0f) {}

KavelColor::KavelColor(int red, int green, int blue, int alpha) : KavelColor() {
  SetColor(red, green, blue, alpha, premultiply_default.load());
}

KavelColor::KavelColor(float red, float green, float blue, float alpha) : KavelColor() {
  SetFloatColor(red, green, blue, alpha, premultiply_default.load());
}

// No upper clamp: callers that pass 300 get 300, and a float channel above 1.
void KavelColor::SetColor(int red, int green, int blue, int alpha, bool premultiply) {
  red = NotNegative(red);
  green = NotNegative(green);
  blue = NotNegative(blue);
  alpha = NotNegative(alpha);
  a = alpha;
  fa = static_cast<float>(alpha / 255.0);
  if (premultiply) {
    // The floats follow the already truncated integers, so both sets name one colour.
    red = Premultiplied(red, alpha);
    green = Premultiplied(green, alpha);
    blue = Premultiplied(blue, alpha);
  }
  r = red;
  g = green;
  b = blue;
  fr = static_cast<float>(red / 255.0);
  fg = static_cast<float>(green / 255.0);
  fb = static_cast<float>(blue / 255.0);
}

void KavelColor::SetFloatColor(float red, float green, float blue, float alpha, bool premultiply) {
  fa = alpha;
  a = Truncated(alpha * 255.0f);
  fr = premultiply ? red * alpha : red;
  fg = premultiply ? green * alpha : green;
  fb = premultiply ? blue * alpha : blue;
  r = Truncated(fr * 255.0f);
  g = Truncated(fg * 255.0f);
  b = Truncated(fb * 255.0f);
}

void KavelColor::SetDefaultPremultipliedAlpha(bool premultiply) { premultiply_default.store(premultiply); }

bool KavelColor::DefaultPremultipliedAlpha() { return premultiply_default.load(); }

std::ostream& operator<<(std::ostream& os, const KavelColor& c) {
  return os << "RGBA = " << c.r << "," << c.g << "," << c.b << "," << c.a;
}
