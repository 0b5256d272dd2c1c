/*
 * Tests the Transform handle and the Transformer's view and projection stacks against a fake 2D
 * backend. MatrixTransform implements TransformBase with a six-value affine matrix, applying each
 * operation after the current one. FakeTransformer hands out MatrixTransform objects and records
 * every transform it applies into the global FakeBackend. Values and Make convert between handles
 * and matrices. The stack tests use StackOps member pointers, so each case runs once on the view
 * stack and once on the projection stack.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KavelException.hpp"
#include "Transform.hpp"
#include "TransformBase.hpp"
#include "Transformer.hpp"

namespace {

// A 2D affine matrix: x' = a x + c y + e, y' = b x + d y + f.
using Matrix = std::array<double, 6>;
const Matrix kIdentity = {1, 0, 0, 1, 0, 0};

// What a backend would hold as its current transforms.
struct FakeBackend {
  Matrix view = kIdentity;
  Matrix projection = kIdentity;
  // Pointers passed to each Apply call, in call order, so tests can tell whether the given
  // transform or a stored copy was applied.
  std::vector<const TransformBase*> applied_views;
  std::vector<const TransformBase*> applied_projections;
};
// Global so that MatrixTransform and FakeTransformer, which get no backend argument, can read and
// write it; the fixture resets it before each test.
FakeBackend backend;

// Composes affine maps so that a point goes through r first and then l; Multiply(translate by 1,
// scale by 2) maps x to 2x + 1.
Matrix Multiply(const Matrix& l, const Matrix& r) {  // l after r
  return {l[0] * r[0] + l[2] * r[1], l[1] * r[0] + l[3] * r[1],        l[0] * r[2] + l[2] * r[3],
          l[1] * r[2] + l[3] * r[3], l[0] * r[4] + l[2] * r[5] + l[4], l[1] * r[4] + l[3] * r[5] + l[5]};
}

class MatrixTransform : public TransformBase {
 public:
  explicit MatrixTransform(const Matrix& m = kIdentity) : m(m) {}
  // The axis arguments are ignored, so only a rotation in the plane is modelled, applied after the
  // existing matrix.
  TransformBase& Rotate(double angle, double, double, double) override {
    m = Multiply({std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0}, m);
    return *this;
  }
  TransformBase& Scale(double x, double y, double) override {
    m = Multiply({x, 0, 0, y, 0, 0}, m);
    return *this;
  }
  TransformBase& Translate(double x, double y, double) override {
    m = Multiply({1, 0, 0, 1, x, y}, m);
    return *this;
  }
  // Inverts the 2x2 part by its determinant, then sends the old translation through that inverse
  // and negates it. For {2, 0, 0, 2, 4, 6}: det 4, part 0.5, translation (-2, -3).
  TransformBase& Invert() override {
    const double det = m[0] * m[3] - m[1] * m[2];
    const Matrix inv = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, 0, 0};
    m = {inv[0], inv[1], inv[2], inv[3], -(inv[0] * m[4] + inv[2] * m[5]), -(inv[1] * m[4] + inv[3] * m[5])};
    return *this;
  }
  // Copy and ComposeWith cast the other object to MatrixTransform, as every transform in these
  // tests is one.
  TransformBase& Copy(const TransformBase* other) override {
    m = static_cast<const MatrixTransform*>(other)->m;
    return *this;
  }
  // The other transform is applied after this one.
  TransformBase& ComposeWith(const TransformBase* other) override {
    m = Multiply(static_cast<const MatrixTransform*>(other)->m, m);
    return *this;
  }
  TransformBase& SetIdentity() override {
    m = kIdentity;
    return *this;
  }
  TransformBase& GetViewTransform() override {
    m = backend.view;
    return *this;
  }
  TransformBase& GetProjectionTransform() override {
    m = backend.projection;
    return *this;
  }
  // Returns a new heap object with the same matrix.
  TransformBase* Clone() const override { return new MatrixTransform(m); }

  Matrix m;
};

class FakeTransformer : public Transformer {
 public:
  // Each Private getter returns a newly allocated MatrixTransform; the view and projection getters
  // copy the backend's current matrices.
  TransformBase* PrivateCreateTransform() override { return new MatrixTransform(); }
  TransformBase* PrivateGetViewTransform() override { return new MatrixTransform(backend.view); }
  TransformBase* PrivateGetProjectionTransform() override { return new MatrixTransform(backend.projection); }
  // Applying copies the matrix into the backend and records the pointer that was passed in.
  void ApplyViewTransform(TransformBase* transform) override {
    backend.view = static_cast<MatrixTransform*>(transform)->m;
    backend.applied_views.push_back(transform);
  }
  void ApplyProjectionTransform(TransformBase* transform) override {
    backend.projection = static_cast<MatrixTransform*>(transform)->m;
    backend.applied_projections.push_back(transform);
  }
  // Empties both stacks and seeds each with the backend's current transform.
  void SyncTransforms(KavelGraphicsContext*) override {
    view_stack.clear();
    projection_stack.clear();
    PushViewTransform(GetViewTransform());
    PushProjectionTransform(GetProjectionTransform());
  }
  // Seeds the view with identity and the projection with a scale of 2 and -2.
  void ResetTransforms(KavelGraphicsContext*) override {
    view_stack.clear();
    projection_stack.clear();
    PushViewTransform(CreateTransform());
    PushProjectionTransform(CreateTransform().Scale(2.0, -2.0, 1.0));
  }
};

// Reads the matrix of a handle; the handle must not be null.
const Matrix& Values(const Transform& t) { return static_cast<const MatrixTransform*>(t.Base())->m; }

Transform Make(const Matrix& m) { return Transform(new MatrixTransform(m)); }

// Element-wise comparison with a tolerance of 1e-12, for results that pass through cos, sin or
// division.
void ExpectNear(const Matrix& actual, const Matrix& expected) {
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "element " << i;
}

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { backend = FakeBackend(); }
};

TEST_F(TransformTest, ACopiedHandleIsIndependent) {
  Transform original = Make({1, 0, 0, 1, 5, 6});
  Transform copy(original);
  // The copy holds its own object, so changing the original leaves the copy's matrix as it was;
  // copying a null handle gives a null handle.
  EXPECT_NE(copy.Base(), original.Base());
  original.Translate(1, 1, 0);
  EXPECT_EQ(Values(copy), (Matrix{1, 0, 0, 1, 5, 6}));
  EXPECT_TRUE(Transform(Transform()).IsNull());
  EXPECT_TRUE(Transform().IsNull());
}

TEST_F(TransformTest, AssignmentKeepsTheHeldTransformAndTakesTheValues) {
  Transform source = Make({2, 0, 0, 2, 1, 1});
  Transform target = Make(kIdentity);
  const TransformBase* held = target.Base();
  // Assigning to a handle that already holds a transform copies the values into that same object
  // instead of replacing it.
  target = source;
  EXPECT_EQ(target.Base(), held);
  EXPECT_EQ(Values(target), Values(source));
  source.Scale(3, 3, 1);
  EXPECT_EQ(Values(target), (Matrix{2, 0, 0, 2, 1, 1}));

  Transform empty;
  // A null target has nothing to copy into, so it gets an object of its own, separate from the
  // source's.
  empty = source;
  EXPECT_FALSE(empty.IsNull());
  EXPECT_NE(empty.Base(), source.Base());
  EXPECT_EQ(Values(empty), Values(source));

  target = Transform();
  EXPECT_TRUE(target.IsNull());

  Transform self = Make({1, 2, 3, 4, 5, 6});
  const Transform& alias = self;
  // Self-assignment leaves the values intact.
  self = alias;
  EXPECT_EQ(Values(self), (Matrix{1, 2, 3, 4, 5, 6}));
}

TEST_F(TransformTest, AssignCopiesIntoTheHeldTransformOrHoldsAClone) {
  MatrixTransform bare({1, 0, 0, 1, 7, 8});
  Transform held = Make(kIdentity);
  const TransformBase* before = held.Base();
  held.Assign(&bare);
  EXPECT_EQ(held.Base(), before);
  EXPECT_EQ(Values(held), bare.m);

  Transform empty;
  empty.Assign(&bare);
  EXPECT_NE(empty.Base(), &bare);
  EXPECT_EQ(Values(empty), bare.m);

  // A null pointer is refused with a KavelException, and the held values stay as they were.
  EXPECT_THROW(empty.Assign(nullptr), KavelException);
  EXPECT_EQ(Values(empty), bare.m);
}

TEST_F(TransformTest, ForwardingChangesTheHeldTransformAndReturnsTheHandle) {
  Transform t = Make(kIdentity);
  // Each call changes the held matrix and returns the handle itself, so calls can chain.
  // Translate(2, 3) then Scale(2, 2) gives {2, 0, 0, 2, 4, 6}: the scale also doubles the
  // translation because it comes after it.
  EXPECT_EQ(&t.Translate(2, 3, 0), &t);
  EXPECT_EQ(&t.Scale(2, 2, 1), &t);
  ExpectNear(Values(t), {2, 0, 0, 2, 4, 6});
  EXPECT_EQ(&t.Invert(), &t);
  ExpectNear(Values(t), {0.5, 0, 0, 0.5, -2, -3});
  // A quarter turn sends (x, y) to (-y, x), so the translation (-2, -3) becomes (3, -2) and the
  // scale moves off the diagonal.
  EXPECT_EQ(&t.Rotate(M_PI / 2, 0, 0, 1), &t);
  ExpectNear(Values(t), {0, 0.5, -0.5, 0, 3, -2});
  EXPECT_EQ(&t.Identity(), &t);
  EXPECT_EQ(Values(t), kIdentity);
  EXPECT_EQ(&t.Compose(Make({1, 0, 0, 1, 9, 9})), &t);
  EXPECT_EQ(Values(t), (Matrix{1, 0, 0, 1, 9, 9}));

  backend.view = {3, 0, 0, 3, 0, 0};
  backend.projection = {1, 0, 0, -1, 0, 0};
  // These copy the backend's current matrices into the held transform.
  EXPECT_EQ(Values(t.SetToViewTransform()), backend.view);
  EXPECT_EQ(Values(t.SetToProjectionTransform()), backend.projection);
}

TEST_F(TransformTest, ForwardingOnANullHandleIsRefusedWithAClearText) {
  struct Case {
    const char* name;
    std::function<void(Transform&)> call;
  };
  const Case cases[] = {
      {"Rotate", [](Transform& t) { t.Rotate(1, 0, 0, 1); }},
      {"Scale", [](Transform& t) { t.Scale(1, 1, 1); }},
      {"Translate", [](Transform& t) { t.Translate(1, 1, 1); }},
      {"Invert", [](Transform& t) { t.Invert(); }},
      {"Identity", [](Transform& t) { t.Identity(); }},
      {"SetToViewTransform", [](Transform& t) { t.SetToViewTransform(); }},
      {"SetToProjectionTransform", [](Transform& t) { t.SetToProjectionTransform(); }},
      {"Compose", [](Transform& t) { t.Compose(Make(kIdentity)); }},
  };
  // Each forwarding call on a null handle must throw with a message that names the method and says
  // the handle holds no transform, and the handle stays null.
  for (const Case& c : cases) {
    Transform null_handle;
    try {
      c.call(null_handle);
      ADD_FAILURE() << c.name << " did not throw";
    } catch (const KavelException& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(std::string("Transform::") + c.name), std::string::npos) << text;
      EXPECT_NE(text.find("holds no transform"), std::string::npos) << text;
    }
    EXPECT_TRUE(null_handle.IsNull());
  }
  Transform held = Make({1, 0, 0, 1, 1, 1});
  // A null argument to Compose is refused too, and the held matrix is unchanged.
  EXPECT_THROW(held.Compose(Transform()), KavelException);
  EXPECT_EQ(Values(held), (Matrix{1, 0, 0, 1, 1, 1}));
}

// The view and projection stacks behave alike; each case runs on both.
struct StackOps {
  // The member pointers pick the same operation on either stack, and applied and current pick the
  // matching backend records.
  const char* name;
  void (Transformer::*push)(const Transform&);
  void (Transformer::*set)(const Transform&);
  void (Transformer::*pop)();
  const std::deque<Transform>& (Transformer::*stack)() const;
  std::vector<const TransformBase*> FakeBackend::*applied;
  Matrix FakeBackend::*current;
};
const StackOps kStacks[] = {
    {"view", &Transformer::PushViewTransform, &Transformer::SetViewTransform, &Transformer::PopViewTransform,
     &Transformer::ViewStack, &FakeBackend::applied_views, &FakeBackend::view},
    {"projection", &Transformer::PushProjectionTransform, &Transformer::SetProjectionTransform,
     &Transformer::PopProjectionTransform, &Transformer::ProjectionStack, &FakeBackend::applied_projections,
     &FakeBackend::projection},
};

TEST_F(TransformTest, PushingThreeAndPoppingThreeLeavesOneIdentityInUse) {
  for (const StackOps& s : kStacks) {
    backend = FakeBackend();
    FakeTransformer transformer;
    // Each push applies its transform, so the backend ends at the last one, a translation by 3.
    for (double x : {1.0, 2.0, 3.0}) (transformer.*s.push)(Make({1, 0, 0, 1, x, 0}));
    EXPECT_EQ((transformer.*s.stack)().size(), 3u) << s.name;
    EXPECT_EQ(backend.*s.current, (Matrix{1, 0, 0, 1, 3, 0})) << s.name;
    (transformer.*s.pop)();
    // Popping applies the new top, so the backend steps back to the translation by 2.
    EXPECT_EQ(backend.*s.current, (Matrix{1, 0, 0, 1, 2, 0})) << s.name;
    (transformer.*s.pop)();
    (transformer.*s.pop)();
    // Three pops after three pushes leave one identity entry, not an empty stack, and that entry's
    // own object is the one applied last.
    ASSERT_EQ((transformer.*s.stack)().size(), 1u) << s.name;
    EXPECT_EQ(Values((transformer.*s.stack)().back()), kIdentity) << s.name;
    EXPECT_EQ(backend.*s.current, kIdentity) << s.name;
    EXPECT_EQ((backend.*s.applied).back(), (transformer.*s.stack)().back().Base()) << s.name;
  }
}

TEST_F(TransformTest, PoppingAnEmptyStackChangesAndAppliesNothing) {
  for (const StackOps& s : kStacks) {
    backend = FakeBackend();
    FakeTransformer transformer;
    (transformer.*s.pop)();
    // With nothing to pop, the stack stays empty and the backend is not called.
    EXPECT_TRUE((transformer.*s.stack)().empty()) << s.name;
    EXPECT_TRUE((backend.*s.applied).empty()) << s.name;
  }
}

TEST_F(TransformTest, PushStoresADeepCopyAndAppliesTheGivenTransform) {
  for (const StackOps& s : kStacks) {
    backend = FakeBackend();
    FakeTransformer transformer;
    Transform pushed = Make({1, 0, 0, 1, 4, 4});
    (transformer.*s.push)(pushed);
    ASSERT_EQ((backend.*s.applied).size(), 1u);
    // The backend receives the caller's transform itself, while the stack holds a separate copy
    // that later changes to the caller's handle do not reach.
    EXPECT_EQ((backend.*s.applied)[0], pushed.Base()) << s.name;
    EXPECT_NE((transformer.*s.stack)().back().Base(), pushed.Base()) << s.name;
    pushed.Translate(1, 0, 0);
    EXPECT_EQ(Values((transformer.*s.stack)().back()), (Matrix{1, 0, 0, 1, 4, 4})) << s.name;
  }
}

TEST_F(TransformTest, SetGivesTheTopTheValuesAndAppliesThem) {
  for (const StackOps& s : kStacks) {
    backend = FakeBackend();
    FakeTransformer transformer;
    (transformer.*s.push)(Make(kIdentity));
    (transformer.*s.push)(Make(kIdentity));
    // Set keeps the top object, copies the given values into it and leaves the depth at 2, but
    // applies the given transform rather than the top.
    const TransformBase* top = (transformer.*s.stack)().back().Base();
    const Transform given = Make({5, 0, 0, 5, 0, 0});
    (transformer.*s.set)(given);
    EXPECT_EQ((transformer.*s.stack)().size(), 2u) << s.name;
    EXPECT_EQ((transformer.*s.stack)().back().Base(), top) << s.name;
    EXPECT_EQ(Values((transformer.*s.stack)().back()), Values(given)) << s.name;
    EXPECT_EQ((backend.*s.applied).back(), given.Base()) << s.name;
    EXPECT_EQ(backend.*s.current, Values(given)) << s.name;
  }
}

TEST_F(TransformTest, NullHandlesAndSettingAnEmptyStackAreRefused) {
  for (const StackOps& s : kStacks) {
    backend = FakeBackend();
    FakeTransformer transformer;
    // Set needs a top to write to, and pushing or setting a null handle is refused; none of these
    // failures changes the stack or applies anything.
    EXPECT_THROW((transformer.*s.set)(Make(kIdentity)), KavelException) << s.name;
    EXPECT_THROW((transformer.*s.push)(Transform()), KavelException) << s.name;
    EXPECT_TRUE((transformer.*s.stack)().empty()) << s.name;
    (transformer.*s.push)(Make({1, 0, 0, 1, 2, 2}));
    EXPECT_THROW((transformer.*s.set)(Transform()), KavelException) << s.name;
    EXPECT_EQ(Values((transformer.*s.stack)().back()), (Matrix{1, 0, 0, 1, 2, 2})) << s.name;
    EXPECT_EQ((backend.*s.applied).size(), 1u) << s.name;
  }
  FakeTransformer transformer;
  // The message carries the full signature of the refusing method.
  try {
    transformer.SetViewTransform(Make(kIdentity));
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(),
                 "void Transformer::SetViewTransform(const Transform&) : the stack is empty, there is no top to set!");
  }
}

TEST_F(TransformTest, SyncStartsBothStacksFromTheBackendsCurrentTransforms) {
  FakeTransformer transformer;
  // Each push applies, so the backend's view ends as the translation by 2, and Sync rebuilds the
  // view stack from that single value.
  transformer.PushViewTransform(Make({1, 0, 0, 1, 1, 1}));
  transformer.PushViewTransform(Make({1, 0, 0, 1, 2, 2}));
  backend.projection = {1, 0, 0, -1, 0, 0};
  transformer.SyncTransforms(nullptr);
  ASSERT_EQ(transformer.ViewStack().size(), 1u);
  ASSERT_EQ(transformer.ProjectionStack().size(), 1u);
  EXPECT_EQ(Values(transformer.ViewStack().back()), (Matrix{1, 0, 0, 1, 2, 2}));
  EXPECT_EQ(Values(transformer.ProjectionStack().back()), (Matrix{1, 0, 0, -1, 0, 0}));
  // GetViewTransform reads the backend directly, and CreateTransform starts from identity.
  EXPECT_EQ(Values(transformer.GetViewTransform()), backend.view);
  EXPECT_EQ(Values(transformer.CreateTransform()), kIdentity);
}

}  // namespace
