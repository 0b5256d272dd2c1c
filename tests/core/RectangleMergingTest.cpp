/*
 * Tests the rectangle functions on two levels. RectangleAdjacency and RectangleContainment
 * classify a pair of rectangles. CombineRectangles turns a pair that overlaps or shares a whole
 * edge into rectangles covering the same pixels without overlap, or into an empty list when the
 * two stay apart. ConsolidateRectangles repeats such combining over a list until no pair combines.
 * Fixed tables pin exact outputs and their order, and random rounds on a 40 by 40 board compare
 * pixel coverage.
 */
#include "RectangleMerging.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Fails the whole run with a message instead of letting a pass that never ends hang it.
class Watchdog {
 public:
  // The handler uses only write and _exit, both callable from a signal handler, and exit status 1
  // fails the run.
  explicit Watchdog(unsigned seconds) {
    std::signal(SIGALRM, [](int) {
      const char message[] = "watchdog: rectangle consolidation did not finish\n";
      (void)!write(2, message, sizeof message - 1);
      _exit(1);
    });
    alarm(seconds);
  }
  // Cancels the pending alarm so it cannot fire during a later test.
  ~Watchdog() { alarm(0); }
};

// Prints each rectangle as (x,y,w,h) with no separator, so an empty list prints as an empty string
// and list order is part of every comparison.
std::string Text(const std::list<Rectangle>& list) {
  std::ostringstream os;
  for (const Rectangle& r : list) os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
  return os.str();
}

// Every output rectangle must hold at least one pixel, and brx and bry are its inclusive
// bottom-right corner.
void ExpectConsistent(const Rectangle& r) {
  EXPECT_EQ(r.brx, r.x + r.w - 1);
  EXPECT_EQ(r.bry, r.y + r.h - 1);
  EXPECT_GT(r.w, 0);
  EXPECT_GT(r.h, 0);
}

struct PairCase {
  const char* what;
  Rectangle a, b;
  // The table sets these codes. Adjacency is 0 for none, 1 when a is directly below b, 2 when b is
  // below a, 3 when b is right of a and 4 when a is right of b. Containment is 0 for none, 1 when
  // a contains b (equal rectangles included) and 2 when b contains a.
  int adjacency, containment;
  const char* combined;
};

// For corners crossing, rows 0 to 4 hold only a, giving (0,0,10,5). Rows 5 to 9 hold both, which
// join into (0,5,15,5), and rows 10 to 14 hold only b, giving (5,10,10,5).
TEST(RectangleMerging, PairsCombineAsTheirLayoutSays) {
  const PairCase cases[] = {
      {"b directly below a", {0, 0, 10, 5}, {0, 5, 10, 5}, 2, 0, "(0,0,10,10)"},
      {"a directly below b", {0, 5, 10, 5}, {0, 0, 10, 5}, 1, 0, "(0,0,10,10)"},
      {"b directly right of a", {0, 0, 10, 5}, {10, 0, 3, 5}, 3, 0, "(0,0,13,5)"},
      {"a directly right of b", {10, 0, 3, 5}, {0, 0, 10, 5}, 4, 0, "(0,0,13,5)"},
      {"a contains b", {0, 0, 10, 10}, {2, 2, 3, 3}, 0, 1, "(0,0,10,10)"},
      {"b contains a", {2, 2, 3, 3}, {0, 0, 10, 10}, 0, 2, "(0,0,10,10)"},
      {"equal", {1, 1, 4, 4}, {1, 1, 4, 4}, 0, 1, "(1,1,4,4)"},
      {"apart", {0, 0, 10, 10}, {20, 20, 5, 5}, 0, 0, ""},
      {"touching at a corner", {0, 0, 10, 10}, {10, 10, 5, 5}, 0, 0, ""},
      {"along part of an edge", {0, 0, 10, 5}, {2, 5, 10, 5}, 0, 0, ""},
      {"along part of a side edge", {0, 0, 10, 5}, {10, 1, 3, 5}, 0, 0, ""},
      {"a gap of one row", {0, 0, 10, 5}, {0, 6, 10, 5}, 0, 0, ""},
      {"corners crossing", {0, 0, 10, 10}, {5, 5, 10, 10}, 0, 0, "(0,0,10,5)(0,5,15,5)(5,10,10,5)"},
      {"corners crossing the other way", {5, 0, 10, 10}, {0, 5, 10, 10}, 0, 0, "(5,0,10,5)(0,5,15,5)(0,10,10,5)"},
      {"same columns", {0, 0, 10, 10}, {0, 5, 10, 10}, 0, 0, "(0,0,10,15)"},
      {"same rows", {0, 0, 10, 10}, {5, 0, 10, 10}, 0, 0, "(0,0,15,10)"},
      {"same top", {0, 0, 10, 5}, {5, 0, 10, 10}, 0, 0, "(0,0,15,5)(5,5,10,5)"},
      {"same bottom", {0, 5, 10, 5}, {5, 0, 10, 10}, 0, 0, "(5,0,10,5)(0,5,15,5)"},
      {"same left", {0, 0, 5, 10}, {0, 5, 10, 10}, 0, 0, "(0,0,5,15)(5,5,5,10)"},
      {"same right", {5, 0, 5, 10}, {0, 5, 10, 10}, 0, 0, "(0,5,5,10)(5,0,5,15)"},
      {"a cross", {2, 0, 3, 10}, {0, 4, 10, 2}, 0, 0, "(2,0,3,4)(0,4,10,2)(2,6,3,4)"},
      {"lower within the upper's columns reaching below", {0, 0, 10, 10}, {2, 5, 3, 10}, 0, 0, "(0,0,10,10)(2,10,3,5)"},
      {"upper within the lower's columns", {2, 0, 3, 10}, {0, 5, 10, 10}, 0, 0, "(2,0,3,5)(0,5,10,10)"},
      {"right within the left's rows", {0, 0, 10, 10}, {5, 2, 10, 3}, 0, 0, "(0,0,10,10)(10,2,5,3)"},
      {"left within the right's rows", {0, 2, 10, 3}, {5, 0, 10, 10}, 0, 0, "(0,2,5,3)(5,0,10,10)"},
  };
  for (const PairCase& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(RectangleAdjacency(t.a, t.b), t.adjacency);
    EXPECT_EQ(RectangleContainment(t.a, t.b), t.containment);
    const std::list<Rectangle> combined = CombineRectangles(t.a, t.b);
    EXPECT_EQ(Text(combined), t.combined);
    for (const Rectangle& r : combined) ExpectConsistent(r);
  }
}

TEST(RectangleMerging, RectanglesWithoutPixelsAreAbsorbed) {
  // A rectangle with zero or negative width or height holds no pixels and disappears into the
  // other one, wherever it lies.
  EXPECT_EQ(Text(CombineRectangles(Rectangle(0, 0, 10, 10), Rectangle(30, 30, 0, 5))), "(0,0,10,10)");
  EXPECT_EQ(Text(CombineRectangles(Rectangle(5, 5, -2, 0), Rectangle(4, 0, 3, 20))), "(4,0,3,20)");
  // Such a rectangle reaching across another once made the passes run forever.
  Watchdog watchdog(60);
  EXPECT_EQ(Text(ConsolidateRectangles({Rectangle(5, 5, 0, 0), Rectangle(4, 0, 3, 20), Rectangle(5, 5, -3, 4)})),
            "(4,0,3,20)");
}

TEST(RectangleMerging, ConsolidateLeavesShortListsAlone) {
  EXPECT_EQ(Text(ConsolidateRectangles({})), "");
  EXPECT_EQ(Text(ConsolidateRectangles({Rectangle(1, 2, 3, 4)})), "(1,2,3,4)");
}

TEST(RectangleMerging, ConsolidateRepeatsPassesUntilNothingCombines) {
  // Four quarters join into halves in the first pass and the halves in the second.
  EXPECT_EQ(Text(ConsolidateRectangles({Rectangle(0, 0, 5, 5), Rectangle(5, 5, 5, 5), Rectangle(5, 0, 5, 5),
                                        Rectangle(0, 5, 5, 5)})),
            "(0,0,10,10)");
  // Combinations go to the end of the list; the untouched keep their order.
  EXPECT_EQ(Text(ConsolidateRectangles({Rectangle(0, 0, 2, 2), Rectangle(50, 50, 1, 1), Rectangle(0, 2, 2, 2),
                                        Rectangle(90, 0, 1, 1)})),
            "(50,50,1,1)(90,0,1,1)(0,0,2,4)");
  // The pass goes on after a pair of neighbours with the rectangle after the second.
  EXPECT_EQ(Text(ConsolidateRectangles({Rectangle(0, 0, 2, 2), Rectangle(2, 0, 2, 2), Rectangle(10, 0, 2, 2),
                                        Rectangle(12, 0, 2, 2)})),
            "(0,0,4,2)(10,0,4,2)");
}

// Pixels on a small board, each counted once per rectangle that holds it.
constexpr int kBoard = 40;

// Counts how many rectangles of the list hold each board pixel, indexed y times 40 plus x;
// rectangles must lie within the board.
std::vector<int> Coverage(const std::list<Rectangle>& list) {
  std::vector<int> counts(kBoard * kBoard, 0);
  for (const Rectangle& r : list) {
    for (int y = r.y; y <= r.bry; ++y) {
      for (int x = r.x; x <= r.brx; ++x) ++counts[y * kBoard + x];
    }
  }
  return counts;
}

// Positions run 0 to 24 and sizes 1 to 15, so the far edge is at most 38 and stays on the 40-pixel
// board.
std::list<Rectangle> RandomRectangles(std::mt19937& rng, int count) {
  std::uniform_int_distribution<int> pos(0, 24);
  std::uniform_int_distribution<int> size(1, 15);
  std::list<Rectangle> list;
  for (int i = 0; i < count; ++i) list.emplace_back(pos(rng), pos(rng), size(rng), size(rng));
  return list;
}

// Fails if a pixel is covered by the output but not by the input, or the other way round, or is
// covered twice by the output. Inputs may overlap, since only their presence is compared.
void ExpectDisjointCoverOf(const std::list<Rectangle>& input, const std::list<Rectangle>& output) {
  for (const Rectangle& r : output) ExpectConsistent(r);
  const std::vector<int> in = Coverage(input);
  const std::vector<int> out = Coverage(output);
  for (int i = 0; i < kBoard * kBoard; ++i) {
    ASSERT_EQ(out[i] > 0, in[i] > 0) << "pixel (" << i % kBoard << "," << i / kBoard << ")";
    ASSERT_LE(out[i], 1) << "pixel (" << i % kBoard << "," << i / kBoard << ") covered twice";
  }
}

TEST(RectangleMerging, CombinedPairsCoverTheSamePixelsWithoutOverlap) {
  // Fixed seeds make every random round repeatable, and the trace records the input and result of
  // a failing round.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 5000; ++round) {
    const std::list<Rectangle> pair = RandomRectangles(rng, 2);
    const std::list<Rectangle> combined = CombineRectangles(pair.front(), pair.back());
    SCOPED_TRACE(Text(pair) + " -> " + Text(combined));
    if (combined.empty()) {
      // Only pairs that neither overlap nor share a whole edge stay apart.
      const std::vector<int> in = Coverage(pair);
      for (int c : in) ASSERT_LE(c, 1);
      ASSERT_EQ(RectangleAdjacency(pair.front(), pair.back()), 0);
      continue;
    }
    ExpectDisjointCoverOf(pair, combined);
  }
}

TEST(RectangleMerging, ConsolidatedListsCoverTheSamePixelsWithoutOverlap) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> count(2, 10);
  for (int round = 0; round < 1000; ++round) {
    const std::list<Rectangle> input = RandomRectangles(rng, count(rng));
    const std::list<Rectangle> output = ConsolidateRectangles(input);
    SCOPED_TRACE(Text(input) + " -> " + Text(output));
    ExpectDisjointCoverOf(input, output);
    // An ASSERT inside ExpectDisjointCoverOf leaves only that helper, so the loop checks for a
    // fatal failure to stop at the first bad round.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
  }
}

}  // namespace
