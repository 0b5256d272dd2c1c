/*
 * These tests drive the graphics context through a recording subclass that logs backend calls as
 * strings. They cover frame timing, the drawing-target stack, which images and fonts the context
 * owns and frees, the drawing helpers, the drawing mutex, and the context acting as an event
 * source. The fixture creates a 640×480 window and then clears the log, so each test sees only its
 * own calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DrawingTargetPusher.hpp"
#include "KavelFont.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelMutex.hpp"
#include "KavelObjectRegistry.hpp"
#include "RecordingFont.hpp"
#include "RecordingGraphicsContext.hpp"
#include "RecordingImage.hpp"
#include "RecordingListener.hpp"

namespace {

using Calls = std::vector<std::string>;

// Opaque red; it appears in the call log as {255,0,0,255}.
const KavelColor kRed(255, 0, 0, 255);

class GraphicsContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window creation itself logs calls, so ClearCalls removes them before each test body runs.
    ASSERT_TRUE(context.Create(640, 480, 0));
    context.ClearCalls();
  }
  RecordingGraphicsContext context;
};

// Before Create there is no window, back buffer, target, default font or mutex. The context's own
// font defaults ("Verdana.ttf", -16, flags 2) differ from the process-wide ones.
TEST(GraphicsContextConstructionTest, ANewContextHasNoWindowAndTheWindowFontDefaults) {
  RecordingGraphicsContext context;
  EXPECT_EQ(context.Width(), 0);
  EXPECT_EQ(context.Height(), 0);
  EXPECT_EQ(context.GetBackBuffer(), nullptr);
  EXPECT_EQ(context.GetDrawingTarget(), nullptr);
  EXPECT_EQ(context.DefaultFont(), nullptr);
  EXPECT_EQ(context.DefaultFontPath(), "Verdana.ttf");
  EXPECT_EQ(context.DefaultFontSize(), -16);
  EXPECT_EQ(context.DefaultFontFlags(), 2);
  EXPECT_EQ(context.DrawingMutex(), nullptr);
  EXPECT_EQ(context.FrameCount(), 0.0f);
  EXPECT_EQ(context.GetFPS(), 0.0f);
}

TEST_F(GraphicsContextTest, TheFrameCounterAveragesTheLastSixtyFrames) {
  EXPECT_EQ(context.GetFPS(), 0.0f);
  // The first frame lasts from program start until its presentation.
  context.SetClock(10.0);
  // The single frame lasts 10 s, so FPS is 1 frame / 10 s = 0.1.
  context.FlipDisplay();
  EXPECT_EQ(context.FrameCount(), 1.0f);
  EXPECT_FLOAT_EQ(context.SummedFrameTime(), 10.0f);
  EXPECT_FLOAT_EQ(context.GetFPS(), 0.1f);

  double now = 10.0;
  // Frames 2 to 60 last 0.25 s each, bringing the sum to 10 + 59 × 0.25 = 24.75.
  for (int frame = 2; frame <= 60; ++frame) {
    now += 0.25;
    context.SetClock(now);
    context.FlipDisplay();
  }
  EXPECT_EQ(context.FrameCount(), 60.0f);
  EXPECT_NEAR(context.SummedFrameTime(), 10.0f + 59 * 0.25f, 1e-3);

  // The 61st frame pushes the long first one out of the window.
  now += 0.25;
  context.SetClock(now);
  // The window holds 60 times, so the 10 s frame is dropped. The sum becomes 60 × 0.25 = 15, and
  // FPS is 60 / 15 = 4. Each flip also reaches the backend once, giving 61 calls in total.
  context.FlipDisplay();
  EXPECT_EQ(context.FrameCount(), 60.0f);
  EXPECT_EQ(context.FrameTimes().size(), 60u);
  EXPECT_NEAR(context.SummedFrameTime(), 15.0f, 1e-3);
  EXPECT_NEAR(context.GetFPS(), 4.0f, 1e-3);
  EXPECT_EQ(context.CallsNamed("PrivateFlipDisplay").size(), 61u);
}

TEST_F(GraphicsContextTest, TheFrameCounterRunsOnTheProgramClockByDefault) {
  // Without SetClock the real program clock is used, so only positive values can be checked.
  context.FlipDisplay();
  context.FlipDisplay();
  EXPECT_EQ(context.FrameCount(), 2.0f);
  EXPECT_GT(context.SummedFrameTime(), 0.0f);
  EXPECT_GT(context.GetFPS(), 0.0f);
}

TEST_F(GraphicsContextTest, PushingTheCurrentTargetGrowsTheStackWithoutSettingIt) {
  KavelImage* back = context.GetBackBuffer();
  ASSERT_EQ(context.GetDrawingTarget(), back);
  // Pushing the target that is already current adds a stack entry but logs no SetDrawingTarget.
  // Popping back to the same target logs none either.
  context.PushDrawingTarget(back);
  EXPECT_EQ(context.TargetStack().size(), 1u);
  context.PopDrawingTarget();
  EXPECT_TRUE(context.TargetStack().empty());
  EXPECT_TRUE(context.CallsNamed("SetDrawingTarget").empty());
}

TEST_F(GraphicsContextTest, TheTargetStackReturnsToEachEarlierTarget) {
  KavelImage* a = context.CreateImage(8, 8, 0);
  KavelImage* b = context.CreateImage(4, 4, 0);
  a->SetShortName("a");
  b->SetShortName("b");
  context.ClearCalls();
  // Only real target changes are logged. The second push of b and the pop that returns to b log
  // nothing, leaving four calls in total.
  context.PushDrawingTarget(a);
  context.PushDrawingTarget(b);
  context.PushDrawingTarget(b);
  context.PopDrawingTarget();
  context.PopDrawingTarget();
  context.PopDrawingTarget();
  EXPECT_EQ(context.Calls(), (Calls{"SetDrawingTarget(a)", "SetDrawingTarget(b)", "SetDrawingTarget(a)",
                                    "SetDrawingTarget(RecordingGraphicsContext::backbuffer)"}));
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
}

TEST_F(GraphicsContextTest, PoppingAnEmptyStackMakesTheBackBufferTheTarget) {
  KavelImage* a = context.CreateImage(8, 8, 0);
  context.SetDrawingTarget(a);
  context.PopDrawingTarget();
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
  context.ClearCalls();
  // The stack is empty and the back buffer is already the target, so this pop changes nothing and
  // logs nothing.
  context.PopDrawingTarget();
  EXPECT_TRUE(context.Calls().empty());
}

TEST_F(GraphicsContextTest, DrawingTargetPusherDrawsIntoAnImageForItsScope) {
  KavelImage* a = context.CreateImage(8, 8, 0);
  {
    // The pusher pushes in its constructor and pops when the scope ends, leaving the stack empty.
    DrawingTargetPusher pusher(&context, a);
    EXPECT_EQ(context.GetDrawingTarget(), a);
  }
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
  EXPECT_TRUE(context.TargetStack().empty());
}

TEST_F(GraphicsContextTest, DrawToBackBufferLeavesTheStackAlone) {
  KavelImage* a = context.CreateImage(8, 8, 0);
  context.PushDrawingTarget(a);
  // Switching to the back buffer this way keeps the pushed entry on the stack.
  context.DrawToBackBuffer();
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
  EXPECT_EQ(context.TargetStack().size(), 1u);
}

TEST_F(GraphicsContextTest, FreeImageAndFreeFontTouchOnlyWhatTheContextMade) {
  KavelImage* made = context.CreateImage(8, 8, 0);
  KavelFont* font = context.LoadFont("some.ttf", 12, 0, 2);
  RecordingImage foreign(nullptr, "foreign", 4, 4);
  RecordingFont foreign_font("foreign font");
  const size_t images = context.Images().Size();
  const size_t fonts = context.Fonts().Size();

  // Only objects in the context's own lists are freed. Foreign objects and null are ignored, and
  // the foreign image stays valid.
  context.FreeImage(&foreign);
  context.FreeImage(nullptr);
  context.FreeFont(&foreign_font);
  context.FreeFont(nullptr);
  EXPECT_EQ(context.Images().Size(), images);
  EXPECT_EQ(context.Fonts().Size(), fonts);
  EXPECT_TRUE(foreign.Valid());

  // The eid is kept so deletion can be checked through KavelObjectAlive without touching the freed
  // pointer.
  const int made_eid = made->Eid();
  context.FreeImage(made);
  context.FreeFont(font);
  EXPECT_EQ(context.Images().Size(), images - 1);
  EXPECT_EQ(context.Fonts().Size(), fonts - 1);
  EXPECT_FALSE(KavelObjectAlive(made_eid));
  // Freed twice: no longer listed, so not touched again.
  context.FreeImage(made);
  EXPECT_EQ(context.Images().Size(), images - 1);
}

TEST_F(GraphicsContextTest, FreeingTheDefaultFontLeavesNoDefaultFontAndFreeingAnotherLeavesIt) {
  KavelFont* other = context.LoadFont("other.ttf", 12, 0, 2);
  KavelFont* default_font = context.DefaultFont();
  ASSERT_NE(default_font, nullptr);
  ASSERT_TRUE(context.Fonts().Contains(default_font));
  // Freeing a different font leaves the default font in place.
  context.FreeFont(other);
  EXPECT_EQ(context.DefaultFont(), default_font);

  const int eid = default_font->Eid();
  // Freeing the default font also clears the context's DefaultFont() to null.
  context.FreeFont(default_font);
  EXPECT_FALSE(KavelObjectAlive(eid));
  EXPECT_EQ(context.DefaultFont(), nullptr) << "the context still names a deleted font";
}

TEST(GraphicsContextOwnershipTest, FactoriesAlwaysReturnRegisteredObjects) {
  RecordingGraphicsContext context;
  ASSERT_TRUE(context.Create(100, 100, 0));
  // A missing file still yields a listed, non-null object, just one that is not valid.
  KavelImage* missing = context.LoadImageFromFile("missing.png", 2);
  KavelFont* missing_font = context.LoadFont("missing.ttf", 10, 0, 2);
  ASSERT_NE(missing, nullptr);
  ASSERT_NE(missing_font, nullptr);
  EXPECT_FALSE(missing->Valid());
  EXPECT_FALSE(missing_font->Valid());
  EXPECT_TRUE(context.Images().Contains(missing));
  EXPECT_TRUE(context.Fonts().Contains(missing_font));
  EXPECT_TRUE(context.Images().Contains(context.EmptyImage()));
  KavelImage* parent = context.CreateImage(10, 10, 0);
  KavelImage* sub = context.CreateSubImage(parent, 1, 1, 2, 2);
  EXPECT_TRUE(context.Images().Contains(sub));
  EXPECT_EQ(sub->Parent(), parent);
  // Cloning the empty image returns null, while a clone of a real image is added to the image
  // list.
  EXPECT_EQ(context.CloneImage(context.EmptyImage()), nullptr);
  KavelImage* clone = context.CloneImage(parent);
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(context.Images().Contains(clone));
}

TEST(GraphicsContextOwnershipTest, DestroyingTheWindowDeletesImagesAndDeletingTheContextDeletesFonts) {
  RecordingImage foreign(nullptr, "caller's image", 4, 4);
  int image_eid = -1;
  int font_eid = -1;
  int default_font_eid = -1;
  {
    RecordingGraphicsContext context;
    ASSERT_TRUE(context.Create(100, 100, 0));
    ASSERT_NE(context.DefaultFont(), nullptr);
    EXPECT_TRUE(context.Fonts().Contains(context.DefaultFont()));
    default_font_eid = context.DefaultFont()->Eid();
    image_eid = context.CreateImage(5, 5, 0)->Eid();
    font_eid = context.LoadFont("kept.ttf", 12, 0, 2)->Eid();

    // Destroy deletes the window's images but keeps every font, including the default. The fonts
    // go only when the context itself is destroyed; the caller's foreign image is never touched.
    context.Destroy();
    EXPECT_FALSE(KavelObjectAlive(image_eid));
    EXPECT_TRUE(KavelObjectAlive(font_eid));
    EXPECT_TRUE(KavelObjectAlive(default_font_eid));
    EXPECT_TRUE(context.Images().Empty());
  }
  EXPECT_FALSE(KavelObjectAlive(font_eid));
  EXPECT_FALSE(KavelObjectAlive(default_font_eid));
  EXPECT_TRUE(foreign.Valid());
}

TEST(GraphicsContextOwnershipTest, DeletingTheContextDeletesFontsBeforeImagesNewestFirst) {
  std::vector<std::string> order;
  struct NoisyImage : RecordingImage {
    NoisyImage(std::vector<std::string>* order, std::string name) : RecordingImage(nullptr, name), order(order) {}
    ~NoisyImage() override { order->push_back(ShortName()); }
    std::vector<std::string>* order;
  };
  struct NoisyFont : RecordingFont {
    NoisyFont(std::vector<std::string>* order, std::string name) : RecordingFont(name), order(order) {}
    ~NoisyFont() override { order->push_back(ShortName()); }
    std::vector<std::string>* order;
  };
  // Adopt adds objects directly to the context's lists, so destroying the context deletes them.
  // The order is fonts newest first, then images newest first.
  struct OwningContext : RecordingGraphicsContext {
    void Adopt(KavelImage* image) { images.Add(image); }
    void Adopt(KavelFont* font) { fonts.Add(font); }
  };
  {
    OwningContext context;
    context.Adopt(new NoisyImage(&order, "image 1"));
    context.Adopt(new NoisyFont(&order, "font 1"));
    context.Adopt(new NoisyImage(&order, "image 2"));
    context.Adopt(new NoisyFont(&order, "font 2"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"font 2", "font 1", "image 2", "image 1"}));
}

TEST_F(GraphicsContextTest, RectangleFormsDrawWithTheRectangleFields) {
  const Rectangle r(1, 2, 30, 40);
  context.DrawRectangle(r, 3, kRed);
  context.DrawFilledRectangle(r, kRed);
  context.DrawRoundedRectangle(r, 5, 6, kRed);
  context.DrawFilledRoundedRectangle(r, 5, 6, kRed);
  KavelImage* image = context.CreateImage(8, 8, 0);
  image->SetShortName("img");
  // Each Rectangle overload forwards the rectangle's four values in order, followed by its other
  // arguments.
  context.DrawStretchedRegion(image, Rectangle(0, 1, 2, 3), Rectangle(4, 5, 6, 7), 1);
  EXPECT_EQ(context.Calls(),
            (Calls{"DrawRectangle(1, 2, 30, 40, 3, {255,0,0,255})", "DrawFilledRectangle(1, 2, 30, 40, {255,0,0,255})",
                   "DrawRoundedRectangle(1, 2, 30, 40, 5, 6, {255,0,0,255})",
                   "DrawFilledRoundedRectangle(1, 2, 30, 40, 5, 6, {255,0,0,255})",
                   "DrawStretchedRegion(img, 0, 1, 2, 3, 4, 5, 6, 7, 1)"}));
}

TEST_F(GraphicsContextTest, DrawImageAlignedPlacesTheImageByItsAlignment) {
  KavelImage* image = context.CreateImage(101, 40, 0);
  image->SetShortName("img");
  struct Case {
    int halign;
    int valign;
    const char* call;
  };
  // For the 101×40 image drawn at (50, 20): halign 1 gives 50 − 101/2 = −0.5, halign 2 gives 50 −
  // 101 = −51, valign 1 gives 20 − 20 = 0, and valign 2 gives 20 − 40 = −20. Alignment 0 and
  // unknown values (5, −1) leave the point unchanged. The flags (7) pass straight through.
  for (Case c :
       {Case{0, 0, "Draw(img, 50, 20, 7)"}, Case{1, 0, "Draw(img, -0.5, 20, 7)"}, Case{2, 0, "Draw(img, -51, 20, 7)"},
        Case{0, 1, "Draw(img, 50, 0, 7)"}, Case{0, 2, "Draw(img, 50, -20, 7)"}, Case{5, -1, "Draw(img, 50, 20, 7)"}}) {
    SCOPED_TRACE(c.call);
    context.ClearCalls();
    context.DrawImageAligned(image, 50.0f, 20.0f, c.halign, c.valign, 7);
    EXPECT_EQ(context.Calls(), Calls{c.call});
  }
  context.ClearCalls();
  // A null image draws nothing.
  context.DrawImageAligned(nullptr, 1.0f, 1.0f, 1, 1, 0);
  EXPECT_TRUE(context.Calls().empty());
}

TEST_F(GraphicsContextTest, FlipDisplayPresentsAndReturnsToTheBackBuffer) {
  KavelImage* a = context.CreateImage(8, 8, 0);
  context.SetDrawingTarget(a);
  // Presenting switches the target back to the back buffer, even when another image was current.
  context.FlipDisplay();
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
}

TEST(GraphicsContextDrawingMutexTest, WithoutAWindowDrawingCannotStart) {
  RecordingGraphicsContext context;
  // With no window there is no drawing mutex, so StartDrawing fails and CompleteDrawing does
  // nothing. The same holds after Destroy.
  EXPECT_FALSE(context.StartDrawing(nullptr));
  context.CompleteDrawing(nullptr);
  ASSERT_TRUE(context.Create(10, 10, 0));
  context.Destroy();
  EXPECT_FALSE(context.StartDrawing(nullptr));
  context.CompleteDrawing(nullptr);
}

TEST(GraphicsContextDrawingMutexTest, StartDrawingNeverWaitsForAnotherDrawer) {
  RecordingGraphicsContext context;
  ASSERT_TRUE(context.Create(10, 10, 0));
  ASSERT_TRUE(context.StartDrawing(nullptr));
  EXPECT_EQ(context.DrawingMutex()->GetMutexState(), MTX_ISLOCKED);
  std::atomic<int> other{-1};
  // While the mutex is held, another thread's StartDrawing returns false instead of waiting. A
  // waiting call would make the join hang.
  std::thread drawer([&] { other = context.StartDrawing(nullptr) ? 1 : 0; });
  drawer.join();
  EXPECT_EQ(other.load(), 0);
  context.CompleteDrawing(nullptr);
  EXPECT_EQ(context.DrawingMutex()->GetMutexState(), MTX_UNLOCKED);
  // Once CompleteDrawing has unlocked the mutex, another thread can start and finish drawing.
  std::thread later([&] {
    other = context.StartDrawing(nullptr) ? 1 : 0;
    if (other == 1) context.CompleteDrawing(nullptr);
  });
  later.join();
  EXPECT_EQ(other.load(), 1);
}

TEST(GraphicsContextEventSourceTest, AWindowEmitsToItsListenersUntilItIsDeleted) {
  RecordingListener listener;
  {
    RecordingGraphicsContext context;
    // The context is an event source. Destroying it at the end of the block cuts the link from the
    // listener's side too.
    listener.ListenTo(&context);
    EXPECT_TRUE(context.HasListener(&listener));
    KavelEvent event;
    event.type = KAVEL_EVENT_DISPLAY_CREATE;
    event.window = &context;
    context.EmitEvent(event, nullptr);
    ASSERT_EQ(listener.Count(), 1u);
    EXPECT_EQ(listener.Events()[0].event.window, &context);
  }
  EXPECT_EQ(listener.SourceCount(), 0u);
}

}  // namespace
