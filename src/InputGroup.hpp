#ifndef KAVEL_INPUT_GROUP_HPP
#define KAVEL_INPUT_GROUP_HPP

#include <ostream>
#include <string>
#include <vector>

#include "Indenter.hpp"
#include "Input.hpp"

// An AND or OR of conditions and nested groups, optionally negated. A value type:
// copies are deep. Evaluated against the input state of the current event.
class InputGroup {
 public:
  // AND, IS, empty.
  InputGroup();
  InputGroup(const Input& input);
  InputGroup(bool all, bool is, const Input& input);
  InputGroup(bool all, bool is, const InputGroup& group);

  // An empty group is false, negated or not.
  operator bool() const;

  InputGroup& AddInput(const Input& input);
  // Flattens the group into this one when both are plain groups of the same
  // operator; otherwise appends it as a subgroup one level deeper.
  InputGroup& AddGroup(const InputGroup& group);
  // This group at the level, each subgroup one level deeper than its parent.
  void SetLevel(int level);
  void Clear();

  InputGroup operator!() const;
  // AND (OR) with the other group's content first, then this group's.
  InputGroup operator&&(const InputGroup& other) const;
  InputGroup operator||(const InputGroup& other) const;

  bool HasPressInput() const;
  // A PRESS input of the mouse or a joystick.
  bool HasClickInput() const;
  // The first PRESS input, depth first; the default Input when there is none.
  Input FindPressInput() const;

  void DescribeTo(std::ostream& os, const Indenter& indent) const;
  // !(kb_press(A) && (ms_press(LMB) || ms_press(RMB)))
  void ShortDescribeTo(std::ostream& os) const;
  // The lines of DescribeTo without line ends, indented by the groups' own levels.
  void DescribeLines(std::vector<std::string>& lines) const;

  bool all;  // true AND, false OR
  bool is;   // false: the result is negated
  std::vector<Input> inputs;
  std::vector<InputGroup> groups;
  int level;  // nesting depth, for DescribeLines only
};

std::ostream& operator<<(std::ostream& os, const InputGroup& group);

// AND, NOT of the input.
InputGroup operator!(const Input& input);
InputGroup operator&&(const Input& a, const Input& b);
InputGroup operator||(const Input& a, const Input& b);
// The group's operator with the input first and the group's content after it.
InputGroup operator&&(const Input& input, const InputGroup& group);
InputGroup operator||(const Input& input, const InputGroup& group);

#endif
