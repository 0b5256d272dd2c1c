/*
 * Tests the Allegro 5 transform wrapper and the transformer that keeps view and projection stacks.
 * Expected matrices are built with plain Allegro calls, and results are compared entry by entry or
 * by mapping known points through the wrapped matrix. The pure matrix tests need no display. The
 * TransformTest cases run on a display fixture and change Allegro's current transforms. They end
 * by resetting them or restoring the identity, so later cases start clean.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "A5DisplayFixture.hpp"
#include "Allegro5TransformBase.hpp"
#include "Allegro5Transformer.hpp"
#include "KavelException.hpp"
#include "RecordingGraphicsContext.hpp"

namespace {

// acos(0) is pi/2, a quarter turn in radians, used by the Rotate cases.
const double kQuarterTurn = std::acos(0.0);

// Every matrix builder starts from this identity, so each al_*_transform call modifies a known
// base.
ALLEGRO_TRANSFORM Identity() {
  ALLEGRO_TRANSFORM t;
  al_identity_transform(&t);
  return t;
}

ALLEGRO_TRANSFORM Translation(float x, float y, float z) {
  ALLEGRO_TRANSFORM t = Identity();
  al_translate_transform_3d(&t, x, y, z);
  return t;
}

// The projection the transformer is expected to fit to a w by h target: x spans 0 to w, y spans 0
// to h, z spans -1 to 1.
ALLEGRO_TRANSFORM Orthographic(float w, float h) {
  ALLEGRO_TRANSFORM t = Identity();
  al_orthographic_transform(&t, 0, 0, -1, w, h, 1);
  return t;
}

::testing::AssertionResult SameMatrix(const ALLEGRO_TRANSFORM& got, const ALLEGRO_TRANSFORM& want) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The 1e-5 tolerance absorbs float rounding from trigonometry and inversion; the first
      // differing entry is reported with its indices.
      if (std::fabs(got.m[i][j] - want.m[i][j]) > 1e-5f) {
        return ::testing::AssertionFailure()
               << "m[" << i << "][" << j << "] is " << got.m[i][j] << ", want " << want.m[i][j];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Point {
  float x, y, z;
};

Point Apply(const Allegro5TransformBase& t, Point p) {
  // Points go through a5transform with Allegro's own routine, so the tests check the stored matrix
  // rather than any arithmetic of the class.
  al_transform_coordinates_3d(&t.a5transform, &p.x, &p.y, &p.z);
  return p;
}

void ExpectPoint(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
}

// A transform of some other backend.
class ForeignTransform : public TransformBase {
 public:
  // Each override does nothing and returns itself; only its dynamic type matters, being a
  // TransformBase that is not an Allegro5TransformBase.
  TransformBase& Rotate(double, double, double, double) override { return *this; }
  TransformBase& Scale(double, double, double) override { return *this; }
  TransformBase& Translate(double, double, double) override { return *this; }
  TransformBase& Invert() override { return *this; }
  TransformBase& Copy(const TransformBase*) override { return *this; }
  TransformBase& ComposeWith(const TransformBase*) override { return *this; }
  TransformBase& SetIdentity() override { return *this; }
  TransformBase& GetViewTransform() override { return *this; }
  TransformBase& GetProjectionTransform() override { return *this; }
  TransformBase* Clone() const override { return new ForeignTransform; }
};

// In chained cases the operations reach the point in call order. Translating by (3,4,0) and then
// scaling by (2,5,1) takes (3,3,0) to (6,7,0) and then to (12,35,0). The inverse therefore maps
// (12,35,0) back to (3,3,0).
TEST(Allegro5TransformBase, OperationsMoveKnownPoints) {
  struct Case {
    const char* what;
    // A plain function pointer, which the captureless lambdas below convert to.
    void (*build)(Allegro5TransformBase&);
    Point in, out;
  } cases[] = {
      {"identity", [](Allegro5TransformBase&) {}, {1, 2, 3}, {1, 2, 3}},
      {"translate", [](Allegro5TransformBase& t) { t.Translate(3, 4, 5); }, {1, 2, 0}, {4, 6, 5}},
      {"scale", [](Allegro5TransformBase& t) { t.Scale(2, 3, 4); }, {1, 1, 1}, {2, 3, 4}},
      {"quarter turn about z, y pointing down",
       [](Allegro5TransformBase& t) { t.Rotate(kQuarterTurn, 0, 0, 1); },
       {1, 0, 0},
       {0, 1, 0}},
      {"quarter turn about x", [](Allegro5TransformBase& t) { t.Rotate(kQuarterTurn, 1, 0, 0); }, {0, 1, 0}, {0, 0, 1}},
      {"translate, then scale",
       [](Allegro5TransformBase& t) { t.Translate(1, 0, 0).Scale(2, 2, 1); },
       {0, 0, 0},
       {2, 0, 0}},
      {"set identity forgets",
       [](Allegro5TransformBase& t) { t.Translate(9, 9, 9).SetIdentity(); },
       {1, 2, 3},
       {1, 2, 3}},
      {"inverse undoes",
       [](Allegro5TransformBase& t) { t.Translate(3, 4, 0).Scale(2, 5, 1).Invert(); },
       {12, 35, 0},
       {3, 3, 0}},
  };
  // Each case builds on a freshly constructed transform, which the identity case shows to be the
  // identity.
  for (const Case& c : cases) {
    // Failures inside the loop carry the case's name.
    SCOPED_TRACE(c.what);
    Allegro5TransformBase t;
    c.build(t);
    ExpectPoint(Apply(t, c.in), c.out);
  }
}

// a.ComposeWith(&b) applies a first and then b. Translate-then-scale takes the origin to (1,0,0)
// and then to (2,0,0). Scale-then-translate leaves the origin at (0,0,0) and then moves it to
// (1,0,0).
TEST(Allegro5TransformBase, ComposingAppliesThisTransformFirst) {
  Allegro5TransformBase translate;
  translate.Translate(1, 0, 0);
  Allegro5TransformBase scale;
  scale.Scale(2, 2, 1);

  Allegro5TransformBase translate_then_scale(translate);
  translate_then_scale.ComposeWith(&scale);
  ExpectPoint(Apply(translate_then_scale, {0, 0, 0}), {2, 0, 0});

  Allegro5TransformBase scale_then_translate(scale);
  scale_then_translate.ComposeWith(&translate);
  ExpectPoint(Apply(scale_then_translate, {0, 0, 0}), {1, 0, 0});

  Allegro5TransformBase twice(translate);
  // Target and argument are the same object; the expected shift of 2 holds only if the product is
  // formed from the operand as it was before the call.
  twice.ComposeWith(&twice);
  ExpectPoint(Apply(twice, {0, 0, 0}), {2, 0, 0});
}

TEST(Allegro5TransformBase, CopiesAndClonesAreIndependent) {
  Allegro5TransformBase original(Translation(1, 2, 3));
  Allegro5TransformBase copy(original);
  TransformBase* clone = original.Clone();
  // Scaling the original after copying and cloning shows that neither shares its matrix.
  original.Scale(5, 5, 5);
  EXPECT_TRUE(SameMatrix(copy.a5transform, Translation(1, 2, 3)));
  // Clone hands back an owning TransformBase pointer, so its dynamic type is checked before the
  // static_cast and the test deletes it.
  ASSERT_NE(dynamic_cast<Allegro5TransformBase*>(clone), nullptr);
  EXPECT_TRUE(SameMatrix(static_cast<Allegro5TransformBase*>(clone)->a5transform, Translation(1, 2, 3)));
  delete clone;

  Allegro5TransformBase target;
  target.Copy(&copy);
  EXPECT_TRUE(SameMatrix(target.a5transform, Translation(1, 2, 3)));
}

TEST(Allegro5TransformBase, CopyAndComposeRefuseTransformsTheyCannotRead) {
  ForeignTransform foreign;
  // Both null and another backend's transform are expected to be refused.
  const TransformBase* refused[] = {nullptr, &foreign};
  for (const TransformBase* other : refused) {
    SCOPED_TRACE(other ? "another backend" : "null");
    Allegro5TransformBase t(Translation(7, 8, 9));
    try {
      t.Copy(other);
      ADD_FAILURE() << "Copy did not throw";
    } catch (const KavelException& e) {
      // The same message is expected for both inputs.
      EXPECT_STREQ(e.what(), "Allegro5TransformBase::Copy(Allegro5TransformBase*) : transform_base is NULL!\n");
    }
    EXPECT_THROW(t.ComposeWith(other), KavelException);
    // A refused Copy or ComposeWith leaves the matrix as it was.
    EXPECT_TRUE(SameMatrix(t.a5transform, Translation(7, 8, 9)));
  }
}

using TransformTest = A5DisplayTest;

// The getters overwrite a5transform with the target's current view or projection. The identity is
// restored at the end for the cases that follow.
TEST_F(TransformTest, ReadingTheCurrentTransformsCopiesTheTargets) {
  ALLEGRO_TRANSFORM view = Translation(5, 6, 0);
  al_use_transform(&view);
  Allegro5TransformBase t;
  t.GetViewTransform();
  EXPECT_TRUE(SameMatrix(t.a5transform, view));
  t.GetProjectionTransform();
  EXPECT_TRUE(SameMatrix(t.a5transform, *al_get_current_projection_transform()));
  ALLEGRO_TRANSFORM identity = Identity();
  al_use_transform(&identity);
}

TEST_F(TransformTest, WithoutATargetTheCurrentTransformsAreTheIdentity) {
  // A new thread has no target bitmap, and Allegro then gives no transform at all.
  std::thread worker([] {
    // Inside the worker no target bitmap exists, so every call below runs without one.
    ASSERT_EQ(al_get_target_bitmap(), nullptr);
    // Starting from a translation rather than the identity makes an untouched matrix fail the
    // check.
    Allegro5TransformBase view(Translation(1, 1, 1));
    view.GetViewTransform();
    EXPECT_TRUE(SameMatrix(view.a5transform, Identity()));
    Allegro5TransformBase projection(Translation(1, 1, 1));
    projection.GetProjectionTransform();
    EXPECT_TRUE(SameMatrix(projection.a5transform, Identity()));

    Allegro5Transformer transformer;
    // Even with nothing to read, syncing leaves exactly one view entry.
    transformer.SyncTransforms(nullptr);
    ASSERT_EQ(transformer.ViewStack().size(), 1u);
    transformer.PushViewTransform(Transform(new Allegro5TransformBase(Translation(2, 0, 0))));
    transformer.PopViewTransform();
    transformer.ResetTransforms(nullptr);
    const auto* top = dynamic_cast<const Allegro5TransformBase*>(transformer.ProjectionStack().back().Base());
    ASSERT_NE(top, nullptr);
    // With neither a context nor a target there is no size to fit, so the projection falls back to
    // the identity.
    EXPECT_TRUE(SameMatrix(top->a5transform, Identity())) << "no size to fit a projection to";
  });
  worker.join();
}

TEST_F(TransformTest, SyncingLeavesOneCopyOfEachCurrentTransform) {
  ALLEGRO_TRANSFORM view = Translation(5, 6, 0);
  ALLEGRO_TRANSFORM projection = Orthographic(160, 120);
  al_use_transform(&view);
  al_use_projection_transform(&projection);

  Allegro5Transformer transformer;
  // Each push applies its new top as the current transform, so the view is set again before
  // syncing.
  transformer.PushViewTransform(transformer.CreateTransform());
  transformer.PushViewTransform(transformer.CreateTransform());
  al_use_transform(&view);
  // Syncing collapses each stack to one entry copied from Allegro's current transforms. Those
  // current transforms stay as they were.
  transformer.SyncTransforms(nullptr);
  ASSERT_EQ(transformer.ViewStack().size(), 1u);
  ASSERT_EQ(transformer.ProjectionStack().size(), 1u);
  const auto* view_top = dynamic_cast<const Allegro5TransformBase*>(transformer.ViewStack().back().Base());
  const auto* projection_top = dynamic_cast<const Allegro5TransformBase*>(transformer.ProjectionStack().back().Base());
  ASSERT_NE(view_top, nullptr);
  ASSERT_NE(projection_top, nullptr);
  EXPECT_TRUE(SameMatrix(view_top->a5transform, view));
  EXPECT_TRUE(SameMatrix(projection_top->a5transform, projection));
  EXPECT_TRUE(SameMatrix(*al_get_current_transform(), view));
  EXPECT_TRUE(SameMatrix(*al_get_current_projection_transform(), projection));

  // Restores the default transforms for later cases.
  transformer.ResetTransforms(nullptr);
}

TEST_F(TransformTest, PushingAndPoppingApplyTheNewTop) {
  Allegro5Transformer transformer;
  const ALLEGRO_TRANSFORM steps[] = {Translation(1, 0, 0), Translation(0, 2, 0), Translation(0, 0, 3)};
  for (const ALLEGRO_TRANSFORM& step : steps) {
    transformer.PushViewTransform(Transform(new Allegro5TransformBase(step)));
    // Each push makes exactly its own transform current, not a product with the entries below it.
    EXPECT_TRUE(SameMatrix(*al_get_current_transform(), step));
  }
  transformer.PopViewTransform();
  EXPECT_TRUE(SameMatrix(*al_get_current_transform(), steps[1]));
  transformer.PopViewTransform();
  transformer.PopViewTransform();
  // Popping all three pushed entries leaves the identity bottom entry; the stack does not empty.
  ASSERT_EQ(transformer.ViewStack().size(), 1u);
  EXPECT_TRUE(SameMatrix(*al_get_current_transform(), Identity()));
  const auto* top = dynamic_cast<const Allegro5TransformBase*>(transformer.ViewStack().back().Base());
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(SameMatrix(top->a5transform, Identity()));

  // A stack the transformer never filled: popping applies nothing.
  Allegro5Transformer fresh;
  const ALLEGRO_TRANSFORM untouched = Translation(4, 4, 0);
  al_use_transform(&untouched);
  // This transformer never filled its stacks, so both pops find nothing and change no current
  // transform.
  fresh.PopViewTransform();
  fresh.PopProjectionTransform();
  EXPECT_TRUE(fresh.ViewStack().empty());
  EXPECT_TRUE(SameMatrix(*al_get_current_transform(), untouched));
  // Resets the transforms changed by the first transformer.
  transformer.ResetTransforms(nullptr);
}

TEST_F(TransformTest, ResetFitsTheProjectionToTheContextsDrawingTarget) {
  RecordingGraphicsContext context("context");
  ASSERT_TRUE(context.Create(1024, 768, 0));
  ALLEGRO_TRANSFORM view = Translation(5, 6, 0);
  al_use_transform(&view);

  Allegro5Transformer transformer;
  // With a context, the reset leaves one identity view and one projection fitted to the context's
  // 1024 by 768 size.
  transformer.ResetTransforms(&context);
  EXPECT_EQ(transformer.ViewStack().size(), 1u);
  EXPECT_EQ(transformer.ProjectionStack().size(), 1u);
  EXPECT_TRUE(SameMatrix(*al_get_current_transform(), Identity()));
  EXPECT_TRUE(SameMatrix(*al_get_current_projection_transform(), Orthographic(1024, 768)));

  // Without a context the target bitmap gives the size.
  transformer.ResetTransforms(nullptr);
  // Here the fixture's target bitmap is 320 by 240.
  EXPECT_TRUE(SameMatrix(*al_get_current_projection_transform(), Orthographic(320, 240)));
}

TEST_F(TransformTest, ApplyingATransformOfAnotherBackendIsRefused) {
  Allegro5Transformer transformer;
  ForeignTransform foreign;
  // Applying another backend's transform or null throws instead of touching Allegro's state.
  EXPECT_THROW(transformer.ApplyViewTransform(&foreign), KavelException);
  EXPECT_THROW(transformer.ApplyProjectionTransform(nullptr), KavelException);
}

}  // namespace
