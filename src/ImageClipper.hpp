#ifndef KAVEL_IMAGE_CLIPPER_HPP
#define KAVEL_IMAGE_CLIPPER_HPP

#include "Rectangle.hpp"

class KavelImage;

// Clips drawing into an image to a rectangle for the scope's lifetime. A null
// image is allowed and clips nothing.
class ImageClipper {
 public:
  ImageClipper(KavelImage* image, Rectangle r);
  ImageClipper(const ImageClipper&) = delete;
  ImageClipper& operator=(const ImageClipper&) = delete;
  ~ImageClipper();

 private:
  KavelImage* image;
};

#endif
