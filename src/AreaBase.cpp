/*
 * Gives the shape base its destructor definition and a fallback description, and provides a stream
 * operator that starts describing at a default indent.
 */
#include "AreaBase.hpp"

AreaBase::~AreaBase() {}

std::ostream& AreaBase::DescribeTo(std::ostream& os, Indenter indent) const {
  return os << indent << "AreaBase::DescribeTo - This classes DescribeTo has not yet been implented.";
}

std::ostream& operator<<(std::ostream& os, const AreaBase& area) { return area.DescribeTo(os, Indenter()); }
