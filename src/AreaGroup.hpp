#ifndef KAVEL_AREA_GROUP_HPP
#define KAVEL_AREA_GROUP_HPP

#include <map>
#include <vector>

#include "AreaBase.hpp"

// An area made of other areas, in the order they were added; the group deletes the
// members it was told to own. Each area is held at most once.
class AreaGroup : public AreaBase {
 public:
  AreaGroup();
  // A copy would delete the owned members twice; Clone and CloneAreasFrom copy them.
  AreaGroup(const AreaGroup&) = delete;
  AreaGroup& operator=(const AreaGroup&) = delete;
  ~AreaGroup() override;

  // Null and the group itself are ignored; a member already held only gets its flag replaced.
  void AddArea(AreaBase* area, bool delete_when_done);
  void RemoveArea(AreaBase* area);
  void ClearAreas();
  // Takes over the other group's members and flags, leaving it empty.
  void TakeAreas(AreaGroup& other);
  // Replaces the members by owned clones of the other group's members.
  void CloneAreasFrom(const AreaGroup& other);

  const std::vector<AreaBase*>& Areas() const { return areas; }
  // Whether the group deletes the member; false for an area it does not hold.
  bool Owns(const AreaBase* area) const;

  bool Contains(int x, int y) const override;
  void MoveBy(int dx, int dy) override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  std::vector<Rectangle*> GetBoundingRectangles() const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;

 private:
  std::vector<AreaBase*> areas;
  std::map<AreaBase*, bool> ownership;
};

// Deletes every area of the vector (null entries are skipped) and empties it.
void ClearAndDeleteAreas(std::vector<AreaBase*>& areas);

#endif
