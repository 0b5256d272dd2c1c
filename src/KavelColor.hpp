#ifndef KAVEL_COLOR_HPP
#define KAVEL_COLOR_HPP

#include <ostream>

// One colour held twice, as integer channels (nominally 0 to 255) and as float
// channels (nominally 0 to 1); the drawing layer reads the floats. The two sets agree
// after every constructor and setter, not after a direct write to a field.
class KavelColor {
 public:
  KavelColor();
  // Both value constructors premultiply by alpha while the process-wide default says
  // so, which matches the premultiplied-alpha blender every window starts with.
  KavelColor(int r, int g, int b, int a);
  KavelColor(float r, float g, float b, float a);

  void SetColor(int r, int g, int b, int a, bool premultiply);
  void SetFloatColor(float r, float g, float b, float a, bool premultiply);

  // Only colours made afterwards are affected.
  static void SetDefaultPremultipliedAlpha(bool premultiply);
  static bool DefaultPremultipliedAlpha();

  int r;
  int g;
  int b;
  int a;
  float fr;
  float fg;
  float fb;
  float fa;
};

std::ostream& operator<<(std::ostream& os, const KavelColor& c);

#endif
