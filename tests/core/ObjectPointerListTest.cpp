/*
 * Tests ObjectPointerList<T>. Add skips nullptr and repeats. Free deletes only members and keeps
 * the order of the rest. FreeAll and the destructor delete newest first, and the destructor does
 * so only when the list was built to delete. Tracked writes its name into a shared journal when
 * deleted, which makes the order of deletion visible, and TrackedChild shows that the deletion
 * runs the derived destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectPointerList.hpp"

namespace {

// Records its name in a shared journal when deleted.
class Tracked {
 public:
  Tracked(std::vector<std::string>* journal, std::string name) : journal(journal), name(std::move(name)) {}
  // Virtual, so deleting a TrackedChild through a Tracked* runs both destructors.
  virtual ~Tracked() { journal->push_back(name); }

 private:
  std::vector<std::string>* journal;
  std::string name;
};

class TrackedChild : public Tracked {
 public:
  TrackedChild(std::vector<std::string>* journal, std::string name, bool* child_gone)
      : Tracked(journal, std::move(name)), child_gone(child_gone) {}
  // Runs before the base destructor, so the flag is set before the journal entry is written.
  ~TrackedChild() override { *child_gone = true; }

 private:
  bool* child_gone;
};

TEST(ObjectPointerListTest, AddIgnoresNullAndDuplicatesAndReturnsThePointer) {
  std::vector<std::string> journal;
  ObjectPointerList<Tracked> list;
  Tracked* a = new Tracked(&journal, "a");
  EXPECT_EQ(list.Add(nullptr), nullptr);
  EXPECT_EQ(list.Add(a), a);
  EXPECT_EQ(list.Add(a), a);
  EXPECT_EQ(list.Size(), 1u);
  // The list deletes by default. journal is declared first so it outlives the list, whose
  // destructor deletes a.
  EXPECT_TRUE(list.DeleteWhenDone());
}

TEST(ObjectPointerListTest, FreeDeletesOnlyAMemberAndKeepsTheOrderOfTheRest) {
  std::vector<std::string> journal;
  ObjectPointerList<Tracked> list;
  Tracked* a = list.Add(new Tracked(&journal, "a"));
  Tracked* b = list.Add(new Tracked(&journal, "b"));
  Tracked* c = list.Add(new Tracked(&journal, "c"));
  Tracked stranger(&journal, "stranger");

  // A stack object that was never added, and nullptr, are both ignored: nothing is deleted.
  list.Free(&stranger);
  list.Free(nullptr);
  EXPECT_TRUE(journal.empty());

  list.Free(b);
  EXPECT_EQ(journal, std::vector<std::string>({"b"}));
  EXPECT_EQ(list.Pointers(), std::vector<Tracked*>({a, c}));

  // After the first Free, b is a stale pointer used only as a value to look up, so nothing matches
  // and nothing is deleted again.
  list.Free(b);  // already gone: no second delete
  EXPECT_EQ(journal.size(), 1u);
}

TEST(ObjectPointerListTest, FreeAllDeletesNewestFirstThroughTheVirtualDestructor) {
  std::vector<std::string> journal;
  bool child_gone = false;
  ObjectPointerList<Tracked> list;
  list.Add(new Tracked(&journal, "first"));
  list.Add(new TrackedChild(&journal, "second", &child_gone));
  list.Add(new Tracked(&journal, "third"));
  list.FreeAll();
  // Insertion order was first, second, third, so newest-first deletion writes them in reverse.
  EXPECT_EQ(journal, std::vector<std::string>({"third", "second", "first"}));
  EXPECT_TRUE(child_gone);
  EXPECT_TRUE(list.Empty());
}

TEST(ObjectPointerListTest, DestructionDeletesRemainingMembersNewestFirstOnlyWhenAsked) {
  std::vector<std::string> journal;
  {
    ObjectPointerList<Tracked> list;
    list.Add(new Tracked(&journal, "old"));
    list.Add(new Tracked(&journal, "new"));
  }
  EXPECT_EQ(journal, std::vector<std::string>({"new", "old"}));

  journal.clear();
  Tracked kept(&journal, "kept");
  {
    // Built with false, the list leaves its members alone, so the stack object kept is not
    // deleted.
    ObjectPointerList<Tracked> list(false);
    list.Add(&kept);
  }
  EXPECT_TRUE(journal.empty());
}

}  // namespace
