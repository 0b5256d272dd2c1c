#ifndef KAVEL_INPUT_MAP_HPP
#define KAVEL_INPUT_MAP_HPP

#include <map>
#include <string>

#include "InputGroup.hpp"

// Input groups under names, ordered by name. Entries go in through the map itself
// (Groups()); operator[] only finds.
class InputMap {
 public:
  // False when the name is absent, else the named group's evaluation.
  bool Check(const std::string& name) const;
  // Throws KavelException "Failed to find <name> in input map." for an absent name.
  InputGroup& operator[](const std::string& name);
  const InputGroup& operator[](const std::string& name) const;
  void Clear() { groups.clear(); }

  std::map<std::string, InputGroup>& Groups() { return groups; }
  const std::map<std::string, InputGroup>& Groups() const { return groups; }

 private:
  std::map<std::string, InputGroup> groups;
};

#endif
