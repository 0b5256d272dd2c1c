#ifndef KAVEL_ALLEGRO5_MOUSE_POINTER_HPP
#define KAVEL_ALLEGRO5_MOUSE_POINTER_HPP

#include <allegro5/allegro.h>

#include "MousePointer.hpp"

class KavelImage;

// A custom pointer: owns the Allegro cursor made from an Allegro5Image.
class Allegro5MousePointer : public MousePointer {
 public:
  Allegro5MousePointer();
  // Calls Create with the same values; test Valid afterwards.
  Allegro5MousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y);
  ~Allegro5MousePointer() override;

  // A focus of -1 is the middle of the image, as the pointer's info has it. A focus
  // outside the image is refused: X ends the whole program over such a cursor. On
  // failure there is no cursor and the info stays as it was.
  bool Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) override;
  void Free() override;
  bool Valid() override;

  ALLEGRO_MOUSE_CURSOR* AllegroCursor() const { return cursor; }

 private:
  ALLEGRO_MOUSE_CURSOR* cursor;
};

#endif
