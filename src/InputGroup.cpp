/*
 * Builds and evaluates boolean trees of input conditions. Each group joins its plain inputs and
 * nested groups with AND or OR, and it may negate the result. The operators !, && and || on Input
 * and InputGroup build these trees. AddGroup folds a plain operand of the same operator into its
 * parent, so a chain like a && b && c stays one flat group instead of nesting. SetLevel keeps
 * level in step whenever a group is nested, and only DescribeLines reads it; DescribeTo indents
 * from the Indenter it is handed.
 */
#include "InputGroup.hpp"

#include <sstream>

namespace {

// Indent width per nesting level in DescribeLines.
const int kIndentSpaces = 3;

// This header line is shared by DescribeTo and DescribeLines. A negated AND group prints as
// "InputGroup [Logical AND , NOT]".
void DescribeHeader(std::ostream& os, const InputGroup& group) {
  os << "InputGroup [Logical " << (group.all ? "AND" : "OR") << " , " << (group.is ? "IS" : "NOT") << "]";
}

}  // namespace

InputGroup::InputGroup() : all(true), is(true), level(0) {}

InputGroup::InputGroup(const Input& input) : all(true), is(true), inputs{input}, level(0) {}

InputGroup::InputGroup(bool all_members, bool is_plain, const Input& input)
    : all(all_members), is(is_plain), inputs{input}, level(0) {}

InputGroup::InputGroup(bool all_members, bool is_plain, const InputGroup& group)
    : all(all_members), is(is_plain), level(0) {
  AddGroup(group);
}

// Inputs are checked before subgroups, and subgroups only when no input has already decided the
// result. Example: in an OR group (all false) with inputs x false and y true, y differs from all,
// so result becomes true and the subgroups are skipped; with is false the group then returns
// false.
InputGroup::operator bool() const {
  if (inputs.empty() && groups.empty()) return false;
  // AND stops at the first false member, OR at the first true one.
  bool result = all;
  for (const Input& input : inputs) {
    if (input() != all) {
      result = !all;
      break;
    }
  }
  if (result == all) {
    for (const InputGroup& group : groups) {
      if (static_cast<bool>(group) != all) {
        result = !all;
        break;
      }
    }
  }
  return is ? result : !result;
}

InputGroup& InputGroup::AddInput(const Input& input) {
  inputs.push_back(input);
  return *this;
}

InputGroup& InputGroup::AddGroup(const InputGroup& group) {
  // Only plain groups of one operator may be merged member by member: flattening a
  // negated group would change its logic (!(a && b) is not !a && !b).
  const bool flatten = group.all == all && group.is && is;
  if (!flatten) {
    // The argument is nested as a copy and its levels are renumbered to sit one below this group.
    InputGroup sub = group;
    sub.SetLevel(level + 1);
    groups.push_back(std::move(sub));
    return *this;
  }
  inputs.insert(inputs.end(), group.inputs.begin(), group.inputs.end());
  // The flattened group's subgroups go through AddGroup again, which nests each one at this
  // group's level plus one, or flattens any that is plain with this group's operator.
  for (const InputGroup& sub : group.groups) AddGroup(sub);
  return *this;
}

// Recursion keeps every descendant one level deeper than its parent.
void InputGroup::SetLevel(int new_level) {
  level = new_level;
  for (InputGroup& group : groups) group.SetLevel(new_level + 1);
}

// all, is and level survive, so the emptied group evaluates false but keeps its operator for later
// additions.
void InputGroup::Clear() {
  inputs.clear();
  groups.clear();
}

// Only is flips and the members are untouched, so !!g evaluates like g.
InputGroup InputGroup::operator!() const {
  InputGroup copy = *this;
  copy.is = !is;
  return copy;
}

// other seeds the result and *this is appended after it. With g1 = a && b and g2 holding c, g1 &&
// g2 is one AND group with inputs c, a, b. A negated operand such as !(a && b) stays a subgroup
// one level down.
InputGroup InputGroup::operator&&(const InputGroup& other) const {
  InputGroup result(true, true, other);
  result.AddGroup(*this);
  return result;
}

InputGroup InputGroup::operator||(const InputGroup& other) const {
  InputGroup result(false, true, other);
  result.AddGroup(*this);
  return result;
}

// The search is depth first and stops at the first PRESS condition it finds.
bool InputGroup::HasPressInput() const {
  for (const Input& input : inputs) {
    if (input.type == PRESS) return true;
  }
  for (const InputGroup& group : groups) {
    if (group.HasPressInput()) return true;
  }
  return false;
}

bool InputGroup::HasClickInput() const {
  for (const Input& input : inputs) {
    if (input.type == PRESS && input.source != INPUT_KB) return true;
  }
  for (const InputGroup& group : groups) {
    if (group.HasClickInput()) return true;
  }
  return false;
}

// Own inputs are scanned before any subgroup, so a PRESS at this level wins over a deeper one.
Input InputGroup::FindPressInput() const {
  for (const Input& input : inputs) {
    if (input.type == PRESS) return input;
  }
  const Input none;
  for (const InputGroup& group : groups) {
    const Input found = group.FindPressInput();
    if (found != none) return found;
  }
  return none;
}

// Each nesting step bumps a copy of the caller's Indenter; the level field plays no part here.
void InputGroup::DescribeTo(std::ostream& os, const Indenter& indent) const {
  os << indent;
  DescribeHeader(os, *this);
  os << std::endl;
  os << indent << "{" << std::endl;
  Indenter deeper = indent;
  ++deeper;
  for (const Input& input : inputs) os << deeper << input << std::endl;
  for (const InputGroup& group : groups) group.DescribeTo(os, deeper);
  os << indent << "}" << std::endl;
}

// Inputs always print before subgroups, whatever order they were added in.
void InputGroup::ShortDescribeTo(std::ostream& os) const {
  const char* joiner = all ? " && " : " || ";
  if (!is) os << "!";
  os << "(";
  bool first = true;
  for (const Input& input : inputs) {
    if (!first) os << joiner;
    input.ShortDescribeTo(os);
    first = false;
  }
  for (const InputGroup& group : groups) {
    if (!first) os << joiner;
    group.ShortDescribeTo(os);
    first = false;
  }
  os << ")";
}

// Lines are appended without clearing the vector. The indentation comes from level, so it matches
// the nesting only while the levels are in step, as AddGroup keeps them.
void InputGroup::DescribeLines(std::vector<std::string>& lines) const {
  const Indenter here(level, kIndentSpaces);
  const Indenter deeper(level + 1, kIndentSpaces);
  std::ostringstream header;
  header << here;
  DescribeHeader(header, *this);
  lines.push_back(header.str());
  lines.push_back(here.Indent() + "{");
  for (const Input& input : inputs) {
    std::ostringstream line;
    line << deeper << input;
    lines.push_back(line.str());
  }
  for (const InputGroup& group : groups) group.DescribeLines(lines);
  lines.push_back(here.Indent() + "}");
}

std::ostream& operator<<(std::ostream& os, const InputGroup& group) {
  group.DescribeTo(os, Indenter());
  return os;
}

// !input gives a one-member AND group with is false.
InputGroup operator!(const Input& input) { return InputGroup(true, false, input); }

InputGroup operator&&(const Input& a, const Input& b) { return InputGroup(true, true, a).AddInput(b); }

InputGroup operator||(const Input& a, const Input& b) { return InputGroup(false, true, a).AddInput(b); }

// The input is wrapped in a group of the operator being applied, so it merges in as
// a plain member ahead of the group's content rather than as a nested group.
InputGroup operator&&(const Input& input, const InputGroup& group) { return group && InputGroup(true, true, input); }

InputGroup operator||(const Input& input, const InputGroup& group) { return group || InputGroup(false, true, input); }
