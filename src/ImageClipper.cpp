/*
 * Brackets drawing with a push and a pop of the image's clipping rectangle; both steps are skipped
 * for a null image.
 */
#include "ImageClipper.hpp"

#include "KavelImage.hpp"

ImageClipper::ImageClipper(KavelImage* image, Rectangle r) : image(image) {
  if (image) image->PushClippingRectangle(r);
}

ImageClipper::~ImageClipper() {
  if (image) image->PopClippingRectangle();
}
