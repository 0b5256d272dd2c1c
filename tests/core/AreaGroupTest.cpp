/*
 * Tests AreaGroup's ownership rules. Each member is added with a flag saying whether the group
 * owns it, and only owned members are deleted: on removal, when TakeAreas replaces them, or when
 * the group is destroyed. TrackedArea writes every destruction into a set that the test shares, so
 * each test can compare exactly which areas were freed. Further tests cover adding null, adding
 * the same area twice, adding the group to itself, taking from or cloning from itself, and check
 * that Contains, MoveBy, bounds and descriptions go through every member in order.
 */
#include "AreaGroup.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <type_traits>

#include "Circle.hpp"
#include "Rectangle.hpp"

namespace {

// A rectangle that records its own deletion.
class TrackedArea : public Rectangle {
 public:
  // The deleted set must outlive the area, because the destructor writes into it.
  TrackedArea(int x, int y, int w, int h, std::set<const AreaBase*>* deleted)
      : Rectangle(x, y, w, h), deleted(deleted) {}
  ~TrackedArea() override { deleted->insert(this); }
  // A clone is given the same set, so deleting it is recorded too. The final count in
  // CloneAreasFromOwnsCopiesInOrder depends on this.
  AreaBase* Clone() const override { return new TrackedArea(x, y, w, h, deleted); }

 private:
  std::set<const AreaBase*>* deleted;
};

// Copying is disabled because two groups would then both own the same members.
static_assert(!std::is_copy_constructible<AreaGroup>::value, "a copied group would delete its members twice");
static_assert(!std::is_copy_assignable<AreaGroup>::value, "an assigned group would delete its members twice");

// Indenter(1, 2) indents by two spaces, which is the leading "  " in the expected descriptions.
std::string Describe(const AreaBase& area) {
  std::ostringstream os;
  area.DescribeTo(os, Indenter(1, 2));
  return os.str();
}

// The null area is dropped, so three adds leave two entries. When the group ends only owned is
// deleted; kept is deleted later, when it goes out of scope.
TEST(AreaGroup, DeletesOnlyTheAreasItOwns) {
  std::set<const AreaBase*> deleted;
  TrackedArea kept(0, 0, 1, 1, &deleted);
  TrackedArea* owned = new TrackedArea(5, 5, 1, 1, &deleted);
  {
    AreaGroup group;
    group.AddArea(&kept, false);
    group.AddArea(owned, true);
    group.AddArea(nullptr, true);
    EXPECT_EQ(group.Areas().size(), 2u);
  }
  EXPECT_EQ(deleted, std::set<const AreaBase*>{owned});
}

// A second add of the same pointer changes its flag instead of adding a new entry, so the area
// ends up owned and is deleted exactly once.
TEST(AreaGroup, AddingAnAreaTwiceKeepsOneEntryAndTheLastFlag) {
  std::set<const AreaBase*> deleted;
  TrackedArea* area = new TrackedArea(0, 0, 1, 1, &deleted);
  {
    AreaGroup group;
    group.AddArea(area, false);
    group.AddArea(area, true);
    EXPECT_EQ(group.Areas().size(), 1u);
    EXPECT_TRUE(group.Owns(area));
  }
  EXPECT_EQ(deleted.count(area), 1u);
}

// If the group could hold itself, Contains and the destructor would recurse, so adding the group
// to itself leaves it empty.
TEST(AreaGroup, AGroupIsNeverItsOwnMember) {
  AreaGroup group;
  group.AddArea(&group, true);
  EXPECT_TRUE(group.Areas().empty());
  EXPECT_FALSE(group.Contains(0, 0));
}

// Removing null, or an area that is not a member, changes nothing. Removing an owned member
// deletes it; removing an unowned one only drops the entry, so deleted still holds one area.
TEST(AreaGroup, RemoveAreaDeletesOwnedMembersAndIgnoresStrangers) {
  std::set<const AreaBase*> deleted;
  TrackedArea kept(0, 0, 1, 1, &deleted);
  TrackedArea stranger(0, 0, 1, 1, &deleted);
  TrackedArea* owned = new TrackedArea(5, 5, 1, 1, &deleted);
  AreaGroup group;
  group.AddArea(&kept, false);
  group.AddArea(owned, true);
  group.RemoveArea(nullptr);
  group.RemoveArea(&stranger);
  EXPECT_EQ(group.Areas().size(), 2u);
  group.RemoveArea(owned);
  EXPECT_EQ(deleted, std::set<const AreaBase*>{owned});
  group.RemoveArea(&kept);
  EXPECT_TRUE(group.Areas().empty());
  EXPECT_EQ(deleted.size(), 1u);
  EXPECT_FALSE(group.Owns(&kept));
}

// TakeAreas first frees the target's own owned members (previous is deleted before the target's
// scope ends), then moves the source's entries in order with their flags, which leaves the source
// empty. Taking from itself keeps both entries.
TEST(AreaGroup, TakeAreasMovesMembersAndFlags) {
  std::set<const AreaBase*> deleted;
  TrackedArea* owned = new TrackedArea(0, 0, 2, 2, &deleted);
  TrackedArea kept(5, 5, 2, 2, &deleted);
  TrackedArea* previous = new TrackedArea(9, 9, 1, 1, &deleted);
  AreaGroup source;
  source.AddArea(owned, true);
  source.AddArea(&kept, false);
  {
    AreaGroup target;
    target.AddArea(previous, true);
    target.TakeAreas(source);
    EXPECT_EQ(deleted, std::set<const AreaBase*>{previous});
    EXPECT_TRUE(source.Areas().empty());
    ASSERT_EQ(target.Areas().size(), 2u);
    EXPECT_EQ(target.Areas()[0], owned);
    EXPECT_TRUE(target.Owns(owned));
    EXPECT_FALSE(target.Owns(&kept));

    target.TakeAreas(target);
    EXPECT_EQ(target.Areas().size(), 2u);
  }
  // When the target goes out of scope it frees owned, which it took over with its flag. kept is
  // not freed here, because it was never owned.
  EXPECT_EQ(deleted, (std::set<const AreaBase*>{previous, owned}));
}

// Every copy is a new clone and is owned, even when the original was not owned. Entry 0 is
// therefore a new object and not &kept, yet it describes the same as kept.
TEST(AreaGroup, CloneAreasFromOwnsCopiesInOrder) {
  std::set<const AreaBase*> deleted;
  TrackedArea kept(5, 5, 2, 2, &deleted);
  AreaGroup source;
  source.AddArea(&kept, false);
  source.AddArea(new Circle(1, 2, 3), true);

  AreaGroup copy;
  copy.CloneAreasFrom(source);
  ASSERT_EQ(copy.Areas().size(), 2u);
  EXPECT_NE(copy.Areas()[0], &kept);
  EXPECT_TRUE(copy.Owns(copy.Areas()[0]));
  EXPECT_TRUE(copy.Owns(copy.Areas()[1]));
  EXPECT_EQ(Describe(copy), Describe(source));

  // Cloning from itself must not free the members it is about to copy.
  copy.CloneAreasFrom(copy);
  EXPECT_EQ(Describe(copy), Describe(source));
  EXPECT_TRUE(deleted.empty());

  // A cloned group owns the clones of both members. Only the TrackedArea clone writes to the set,
  // so resetting the clone records one deletion, and that deletion is not kept.
  std::unique_ptr<AreaBase> clone(source.Clone());
  EXPECT_EQ(Describe(*clone), Describe(source));
  clone.reset();
  EXPECT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.count(&kept), 0u);
}

// The rectangle (0,0,2,2) covers 0..1, so (2,2) is outside. (11,11) lies sqrt(2) from the circle's
// centre, which is more than its radius of 1. MoveBy(1,-1) moves the circle's centre to (11,9).
// Its bounding box is (x-r, y-r, 2r+1, 2r+1) = (10,8,3,3).
TEST(AreaGroup, ContainsMoveByAndBoundsGoThroughEveryMember) {
  AreaGroup group;
  EXPECT_FALSE(group.Contains(0, 0));
  group.AddArea(new Rectangle(0, 0, 2, 2), true);
  group.AddArea(new Circle(10, 10, 1), true);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {10, 9, true}, {11, 11, false}};
  for (const Case& t : cases) EXPECT_EQ(group.Contains(t.x, t.y), t.inside) << t.x << "," << t.y;

  group.MoveBy(1, -1);
  EXPECT_TRUE(group.Contains(11, 9));
  EXPECT_FALSE(group.Contains(0, 0));

  // GetBoundingRectangles returns new rectangles, and the caller has to delete them.
  std::vector<Rectangle*> bounds = group.GetBoundingRectangles();
  ASSERT_EQ(bounds.size(), 2u);
  EXPECT_EQ(bounds[0]->Text(), Rectangle(1, -1, 2, 2).Text());
  EXPECT_EQ(bounds[1]->Text(), Rectangle(10, 8, 3, 3).Text());
  for (Rectangle* r : bounds) delete r;
}

// An empty group describes itself as "Undefined". Members appear in the order they were added,
// each in brackets and followed by a space.
TEST(AreaGroup, DescribesItsMembersInOrder) {
  AreaGroup group;
  EXPECT_EQ(Describe(group), "  0 areas. Area = Undefined");
  group.AddArea(new Circle(1, 2, 3), true);
  group.AddArea(new Rectangle(0, 0, 1, 1), true);
  EXPECT_EQ(Describe(group),
            "  2 areas. Area = [Circle (x,y,r) = (1,2,3)] [Rectangle (x,y,brx,bry,w,h) = (0,0,0,0,1,1)] ");
}

// Null entries are skipped, the two tracked areas are deleted, and the vector ends up empty.
TEST(AreaGroup, ClearAndDeleteAreasSkipsNulls) {
  std::set<const AreaBase*> deleted;
  std::vector<AreaBase*> areas = {new TrackedArea(0, 0, 1, 1, &deleted), nullptr,
                                  new TrackedArea(1, 1, 1, 1, &deleted)};
  ClearAndDeleteAreas(areas);
  EXPECT_TRUE(areas.empty());
  EXPECT_EQ(deleted.size(), 2u);
}

}  // namespace
