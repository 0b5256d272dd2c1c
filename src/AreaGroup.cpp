/*
 * Keeps an ordered list of member areas for the shape operations, plus a map from each member to
 * whether the group deletes it. AddArea, RemoveArea and ClearAreas keep the two containers in
 * step, so that each member appears once in each. Every shape operation forwards to the members in
 * the order they were added. TakeAreas and CloneAreasFrom first clear the group, deleting its
 * owned members, and then fill it from the other group.
 */
#include "AreaGroup.hpp"

#include <algorithm>

#include "Rectangle.hpp"

AreaGroup::AreaGroup() {}

// Only the owned members are deleted; borrowed ones are left to whoever holds them.
AreaGroup::~AreaGroup() { ClearAreas(); }

void AreaGroup::AddArea(AreaBase* area, bool delete_when_done) {
  // A group inside itself would recurse forever and, owned, delete itself.
  if (!area || area == this) return;
  auto found = ownership.find(area);
  if (found != ownership.end()) {
    // Adding an area again keeps its original place in the order.
    found->second = delete_when_done;
    return;
  }
  areas.push_back(area);
  ownership[area] = delete_when_done;
}

void AreaGroup::RemoveArea(AreaBase* area) {
  if (!area) return;
  auto found = ownership.find(area);
  if (found == ownership.end()) return;
  const bool owned = found->second;
  ownership.erase(found);
  areas.erase(std::remove(areas.begin(), areas.end(), area), areas.end());
  // The area is deleted only after both containers have forgotten it, so the group never holds a
  // dangling pointer.
  if (owned) delete area;
}

void AreaGroup::ClearAreas() {
  // Emptied before deleting, so a member's destructor never sees a half-cleared group.
  std::map<AreaBase*, bool> owned;
  owned.swap(ownership);
  areas.clear();
  for (const auto& entry : owned) {
    if (entry.second) delete entry.first;
  }
}

void AreaGroup::TakeAreas(AreaGroup& other) {
  if (&other == this) return;
  // The swap leaves the other group empty, because this group was cleared just before it.
  ClearAreas();
  areas.swap(other.areas);
  ownership.swap(other.ownership);
}

void AreaGroup::CloneAreasFrom(const AreaGroup& other) {
  if (&other == this) return;
  ClearAreas();
  // Each clone is owned, whatever the other group's flag for the original.
  for (const AreaBase* area : other.areas) AddArea(area->Clone(), true);
}

bool AreaGroup::Owns(const AreaBase* area) const {
  // The map's keys are non-const pointers; the cast only serves the lookup, and nothing is changed
  // through it.
  auto found = ownership.find(const_cast<AreaBase*>(area));
  return found != ownership.end() && found->second;
}

bool AreaGroup::Contains(int x, int y) const {
  for (const AreaBase* area : areas) {
    // The scan stops at the first member that holds the pixel, so an empty group holds none.
    if (area->Contains(x, y)) return true;
  }
  return false;
}

void AreaGroup::MoveBy(int dx, int dy) {
  for (AreaBase* area : areas) area->MoveBy(dx, dy);
}

void AreaGroup::Draw(KavelGraphicsContext* win, KavelColor c) const {
  for (const AreaBase* area : areas) area->Draw(win, c);
}

void AreaGroup::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  for (const AreaBase* area : areas) area->Draw(win, thickness, c);
}

void AreaGroup::Fill(KavelGraphicsContext* win, KavelColor c) const {
  for (const AreaBase* area : areas) area->Fill(win, c);
}

std::vector<Rectangle*> AreaGroup::GetBoundingRectangles() const {
  std::vector<Rectangle*> all;
  for (const AreaBase* area : areas) {
    std::vector<Rectangle*> some = area->GetBoundingRectangles();
    // The caller takes ownership of every rectangle collected from all the members.
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

AreaBase* AreaGroup::Clone() const {
  AreaGroup* copy = new AreaGroup();
  copy->CloneAreasFrom(*this);
  return copy;
}

std::ostream& AreaGroup::DescribeTo(std::ostream& os, Indenter indent) const {
  os << indent << areas.size() << " areas. Area = ";
  if (areas.empty()) return os << "Undefined";
  for (const AreaBase* area : areas) {
    os << "[";
    area->DescribeTo(os, Indenter());
    os << "] ";
  }
  return os;
}

void ClearAndDeleteAreas(std::vector<AreaBase*>& areas) {
  for (AreaBase* area : areas) delete area;
  areas.clear();
}
