/*
 * Builds an input condition from a source, a type and a value, looking up its check once at
 * construction; evaluating the condition calls that check with the value. The descriptions name
 * each part through the name tables and fall back to numbers where a table has no name.
 */
#include "Input.hpp"

#include "InputNames.hpp"

namespace {

// A name that has no text is written as its number.
void WriteName(std::ostream& os, const char* name, int number) {
  if (name)
    os << name;
  else
    os << number;
}

}  // namespace

Input::Input() : source(INPUT_KB), type(PRESS), value(KEY_NONE), check(kb_press) {}

// The check is fixed here, so assigning a new source or type to the public fields later leaves the
// old check in place.
Input::Input(int src, int typ, int val) : source(src), type(typ), value(val), check(InputCheckFunction(src, typ)) {}

bool Input::operator()() const { return check ? check(value) : false; }

bool Input::operator==(const Input& other) const {
  if (value != other.value || check != other.check) return false;
  // Without a check the source and type are all that tell two inputs apart.
  return check || (source == other.source && type == other.type);
}

void Input::DescribeTo(std::ostream& os, const Indenter& indent) const {
  os << indent << "Input <src = \"";
  WriteName(os, InputSourceName(source), source);
  os << "\" type = \"";
  WriteName(os, InputTypeName(type), type);
  os << "\" value = \"";
  WriteName(os, InputValueName(source, value), value);
  os << "\" >";
}

void Input::ShortDescribeTo(std::ostream& os) const {
  const char* name = InputCheckName(source, type);
  if (name)
    os << name;
  else
    os << source << "_" << type;
  os << "(";
  WriteName(os, InputValueName(source, value), value);
  os << ")";
}

std::ostream& operator<<(std::ostream& os, const Input& input) {
  // Uses a default Indenter, which is level 0, so no leading blanks are written.
  input.DescribeTo(os, Indenter());
  return os;
}
