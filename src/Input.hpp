#ifndef KAVEL_INPUT_HPP
#define KAVEL_INPUT_HPP

#include <ostream>

#include "Indenter.hpp"
#include "InputChecks.hpp"
#include "InputCodes.hpp"

// One condition on the input state of the current event: a source, a state type
// and a key or button, with the check that reads it. An Input whose source or type
// lies outside the check table has no check and is always false.
class Input {
 public:
  // Keyboard, PRESS, key 0.
  Input();
  Input(int source, int type, int value);

  bool operator()() const;
  operator bool() const { return (*this)(); }

  // Equal values and checks (source and type compare through the check).
  bool operator==(const Input& other) const;
  bool operator!=(const Input& other) const { return !(*this == other); }

  // Input <src = "KB" type = "PRESS" value = "A" >, after the indentation, with no
  // line end.
  void DescribeTo(std::ostream& os, const Indenter& indent) const;
  // kb_press(A)
  void ShortDescribeTo(std::ostream& os) const;

  int source;
  int type;
  int value;
  InputCheck check;
};

std::ostream& operator<<(std::ostream& os, const Input& input);

#endif
