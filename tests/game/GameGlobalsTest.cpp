/*
 * Checks the game's global constants and empty handles before main runs, checks that the
 * immediate-mode call table points at OpenGL by default, and checks what DrawShadedDisc sends
 * through that table. ShadedDiscTest swaps the table for recorders that append each call to one
 * shared vector, so a disc can be read back call by call. The fixture saves the table in SetUp and
 * restores it in TearDown, so tests that follow draw through OpenGL again.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "GameGlobals.hpp"
#include "KavelColor.hpp"

namespace {

// One recorded call: a to d hold its arguments in order, and unused ones stay zero.
struct Call {
  char kind;  // 'b' begin, 'c' colour, 'v' vertex, 'e' end
  double a, b, c, d;
};

// Shared by the recorders and emptied in SetUp, so each test sees only its own calls.
std::vector<Call> calls;

void RecordBegin(unsigned int mode) { calls.push_back({'b', static_cast<double>(mode), 0, 0, 0}); }
void RecordColor(double r, double g, double b, double a) { calls.push_back({'c', r, g, b, a}); }
void RecordVertex(double x, double y) { calls.push_back({'v', x, y, 0, 0}); }
void RecordEnd() { calls.push_back({'e', 0, 0, 0, 0}); }

class ShadedDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = immediate_mode_calls;
    immediate_mode_calls = {&RecordBegin, &RecordColor, &RecordVertex, &RecordEnd};
    calls.clear();
  }
  void TearDown() override { immediate_mode_calls = saved; }

  ImmediateModeCalls saved{};
};

}  // namespace

TEST(GameGlobalsTest, HoldTheirValuesBeforeMainRuns) {
  EXPECT_EQ(screen_width, 1024);
  EXPECT_EQ(screen_height, 768);
  EXPECT_EQ(frame_rate, 60);
  EXPECT_EQ(laser_width, 25.0);
  EXPECT_EQ(laser_duration, 0.5);
  EXPECT_EQ(game_system, nullptr);
  EXPECT_EQ(game_window, nullptr);
  EXPECT_EQ(game_timer, nullptr);
  EXPECT_EQ(game_font, nullptr);
  EXPECT_EQ(ok_pointer_path, "Data/Images/OkPointer.bmp");
  EXPECT_EQ(no_pointer_path, "Data/Images/NoPointer.bmp");
}

TEST(GameGlobalsTest, DrawingGoesToOpenGLUnlessReplaced) {
  EXPECT_EQ(immediate_mode_calls.begin, &glBegin);
  EXPECT_EQ(immediate_mode_calls.color4d, &glColor4d);
  EXPECT_EQ(immediate_mode_calls.vertex2d, &glVertex2d);
  EXPECT_EQ(immediate_mode_calls.end, &glEnd);
}

TEST_F(ShadedDiscTest, FanOfCentreAndRimPointsOneDegreeApartClosingOnItsFirstPoint) {
  KavelColor centre(1.0f, 0.5f, 0.25f, 1.0f);
  KavelColor rim(0.0f, 0.0f, 1.0f, 0.5f);
  DrawShadedDisc(100.5f, 200.5f, 10.0f, centre, rim);

  // The expected count is begin, centre colour, centre vertex, rim colour, 361 rim vertices
  // (degrees 0 to 360 inclusive) and end, which makes 366.
  ASSERT_EQ(calls.size(), 1u + 1 + 1 + 1 + 361 + 1);
  EXPECT_EQ(calls.front().kind, 'b');
  EXPECT_EQ(calls.front().a, GL_TRIANGLE_FAN);
  EXPECT_EQ(calls.back().kind, 'e');

  ASSERT_EQ(calls[1].kind, 'c');
  EXPECT_FLOAT_EQ(calls[1].a, centre.fr);
  EXPECT_FLOAT_EQ(calls[1].b, centre.fg);
  EXPECT_FLOAT_EQ(calls[1].c, centre.fb);
  EXPECT_FLOAT_EQ(calls[1].d, centre.fa);
  ASSERT_EQ(calls[2].kind, 'v');
  EXPECT_DOUBLE_EQ(calls[2].a, 100.5);
  EXPECT_DOUBLE_EQ(calls[2].b, 200.5);
  ASSERT_EQ(calls[3].kind, 'c');
  // The expected values come from rim.fr, fb and fa, so a rim colour that was premultiplied on
  // construction reaches the call premultiplied.
  EXPECT_FLOAT_EQ(calls[3].a, rim.fr) << "the rim colour carries its premultiplication";
  EXPECT_FLOAT_EQ(calls[3].c, rim.fb);
  EXPECT_FLOAT_EQ(calls[3].d, rim.fa);

  const double pi = 3.14159265358979323846;
  for (int degree = 0; degree <= 360; ++degree) {
    const Call& v = calls[4 + degree];
    ASSERT_EQ(v.kind, 'v');
    EXPECT_NEAR(v.a, 100.5 + 10.0 * std::cos(degree * pi / 180.0), 1e-9) << degree;
    EXPECT_NEAR(v.b, 200.5 + 10.0 * std::sin(degree * pi / 180.0), 1e-9) << degree;
  }
  EXPECT_DOUBLE_EQ(calls[4].a, 110.5) << "the first rim point lies at angle 0, to the right";
  EXPECT_EQ(calls[4].a, calls[4 + 360].a);
  EXPECT_EQ(calls[4].b, calls[4 + 360].b) << "the last rim point is exactly the first";
  // sin(90°) is 1, so y is 200.5 + 10 = 210.5, which lies below the centre in window coordinates.
  EXPECT_NEAR(calls[4 + 90].b, 210.5, 1e-9) << "90 degrees is below the centre, y downward";
}

TEST_F(ShadedDiscTest, ZeroRadiusPutsEveryVertexOnTheCentre) {
  DrawShadedDisc(3.0f, 4.0f, 0.0f, KavelColor(), KavelColor());
  int vertices = 0;
  for (const Call& call : calls) {
    if (call.kind != 'v') continue;
    ++vertices;
    EXPECT_EQ(call.a, 3.0);
    EXPECT_EQ(call.b, 4.0);
  }
  // 362 is the centre vertex plus the 361 rim vertices, and all of them collapse onto (3, 4).
  EXPECT_EQ(vertices, 362);
}
