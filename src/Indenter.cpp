/*
 * Keeps a cached string of level times spaces blanks and rebuilds it on every change, so writing
 * an Indenter only copies that string.
 */
#include "Indenter.hpp"

Indenter::Indenter() : level(0), spaces(3) {}

// Out-of-range arguments are clamped: negative levels become 0 and spaces below 1 become 1, so
// (-2, 0) gives level 0 and 1 space.
Indenter::Indenter(int lvl, int spc) : level(lvl < 0 ? 0 : lvl), spaces(spc < 1 ? 1 : spc) { Rebuild(); }

void Indenter::SetLevel(int lvl) {
  level = lvl;
  Rebuild();
}

void Indenter::SetSpaces(int spc) {
  spaces = spc;
  Rebuild();
}

void Indenter::Rebuild() {
  const int n = level * spaces;
  // The setters do not clamp, so a negative product is possible here; it gives an empty indent.
  indent.assign(n > 0 ? static_cast<size_t>(n) : 0u, ' ');
}

Indenter& Indenter::operator++() {
  ++level;
  Rebuild();
  return *this;
}

Indenter& Indenter::operator--() {
  if (level > 0) --level;
  Rebuild();
  return *this;
}

Indenter Indenter::operator++(int) {
  Indenter before = *this;
  ++*this;
  return before;
}

Indenter Indenter::operator--(int) {
  Indenter before = *this;
  --*this;
  return before;
}

std::ostream& operator<<(std::ostream& os, const Indenter& indent) { return os << indent.Indent(); }
