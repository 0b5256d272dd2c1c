#ifndef KAVEL_TEST_RECORDING_IMAGE_HPP
#define KAVEL_TEST_RECORDING_IMAGE_HPP

#include <string>
#include <vector>

#include "KavelImage.hpp"

// An image without a platform: its "pixels" are a size and a flag, and it records
// the clipping calls it receives as text ("Set(x, y, w, h)", "Reset()").
class RecordingImage : public KavelImage {
 public:
  explicit RecordingImage(KavelGraphicsContext* owner = nullptr, std::string object_name = "RecordingImage");
  RecordingImage(KavelGraphicsContext* owner, std::string object_name, int w, int h);
  ~RecordingImage() override;

  void SetClippingRectangle(Rectangle r) override;
  void ResetClippingRectangle() override;
  KavelImage* Clone(KavelGraphicsContext* context) override;
  bool Allocate(int w, int h, int memory_type) override;
  // Files whose name is empty or contains "missing" fail to load.
  bool Load(std::string file, int memory_type) override;
  bool CreateSubBitmap(KavelImage* parent, int x, int y, int w, int h) override;
  bool Save(std::string name, std::string extension) override;
  bool Valid() override { return has_pixels; }
  void Free() override;
  KavelColor GetPixel(int x, int y) override;

  void SetSize(int w, int h);

  std::vector<std::string> clip_calls;

 private:
  bool has_pixels = false;
};

#endif
