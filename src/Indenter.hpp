#ifndef KAVEL_INDENTER_HPP
#define KAVEL_INDENTER_HPP

#include <ostream>
#include <string>

// Indentation shared by nested descriptions: copy it, raise the level, pass it on.
class Indenter {
 public:
  Indenter();
  Indenter(int level, int spaces);

  void SetLevel(int level);
  void SetSpaces(int spaces);
  int Level() const { return level; }
  int Spaces() const { return spaces; }
  const std::string& Indent() const { return indent; }

  Indenter& operator++();
  Indenter& operator--();
  Indenter operator++(int);
  Indenter operator--(int);

 private:
  void Rebuild();
  int level;
  int spaces;
  std::string indent;
};

std::ostream& operator<<(std::ostream& os, const Indenter& indent);

#endif
