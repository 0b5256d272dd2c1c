/*
 * Looks names up in the ordered map of input groups. Check answers false for an absent name, while
 * both operator[] overloads throw and never insert one.
 */
#include "InputMap.hpp"

#include "KavelException.hpp"
#include "StringUtils.hpp"

bool InputMap::Check(const std::string& name) const {
  const auto found = groups.find(name);
  // The group is evaluated only when the name was found.
  return found != groups.end() && static_cast<bool>(found->second);
}

InputGroup& InputMap::operator[](const std::string& name) {
  const auto found = groups.find(name);
  if (found == groups.end()) throw KavelException(StringPrintF("Failed to find %s in input map.", name.c_str()));
  return found->second;
}

const InputGroup& InputMap::operator[](const std::string& name) const {
  const auto found = groups.find(name);
  if (found == groups.end()) throw KavelException(StringPrintF("Failed to find %s in input map.", name.c_str()));
  return found->second;
}
