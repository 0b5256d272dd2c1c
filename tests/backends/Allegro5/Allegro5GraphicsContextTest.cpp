/*
 * Tests Allegro5GraphicsContext as a window and as a drawing record: opening and closing a
 * display, the lifecycle events this sends, the refusal to open or close from a thread other than
 * the one that made it, the blender stack, default and loaded fonts, factory images and drawing
 * targets, and the failure to make a display. Each test starts Allegro's windowing through the
 * fixture and checks the manager's display and window counts and context lookup against the
 * window. Tests that open a display run under a 30-second Watchdog. Where the context is meant to
 * report something, a LogCapture reads the log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

#include "A5WindowTestUtil.hpp"
#include "Allegro5Font.hpp"
#include "KavelException.hpp"
#include "KavelFont.hpp"
#include "KavelMutex.hpp"
#include "RecordingListener.hpp"
#include "StringUtils.hpp"

namespace {

// Each test starts windowing and takes the window manager first; the ASSERT in SetUp ends the test
// before its body if no manager is given.
class Allegro5GraphicsContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegroWindows();
    manager = GetAllegro5WindowManager();
    ASSERT_NE(manager, nullptr);
  }

  // Null until SetUp; tests use it to count displays and windows and to map an Allegro display
  // back to its context.
  Allegro5WindowManager* manager = nullptr;
};

// Checks the fixed form of a lifecycle event: it names the window and carries no source, a
// timestamp of -1, a position of -1,-1, a zero size and orientation, and no thread.
void ExpectLifecycleEvent(const RecordingListener::Received& r, KAVEL_EVENT_TYPE type, KavelGraphicsContext* window) {
  EXPECT_EQ(r.event.type, type);
  EXPECT_EQ(r.event.window, window);
  EXPECT_EQ(r.event.source, nullptr);
  EXPECT_EQ(r.event.timestamp, -1.0);
  EXPECT_EQ(r.event.display.x, -1);
  EXPECT_EQ(r.event.display.y, -1);
  EXPECT_EQ(r.event.display.width, 0);
  EXPECT_EQ(r.event.display.height, 0);
  EXPECT_EQ(r.event.display.orientation, 0);
  EXPECT_EQ(r.thread, nullptr);
}

// Six blend settings in the order al_get_separate_blender fills them: the colour operation and
// factors, then the alpha operation and factors.
struct AllegroBlender {
  int op, src, dst, alpha_op, alpha_src, alpha_dst;
};

// Value-initialised, so every field is zero before Allegro writes it.
AllegroBlender CurrentAllegroBlender() {
  AllegroBlender b{};
  al_get_separate_blender(&b.op, &b.src, &b.dst, &b.alpha_op, &b.alpha_src, &b.alpha_dst);
  return b;
}

}  // namespace

// A width or height of zero or below opens no display. The accessors then give -1 positions and
// null parts, and AcknowledgeResize and FlipDisplay must still return on the invalid window.
TEST_F(Allegro5GraphicsContextTest, ZeroSizeOpensNoWindow) {
  for (auto size : {std::make_pair(0, 240), std::make_pair(320, 0), std::make_pair(-5, -5)}) {
    Allegro5GraphicsContext window("no window", size.first, size.second, kWindowFlags);
    EXPECT_FALSE(window.Valid());
    EXPECT_EQ(window.display, nullptr);
    EXPECT_EQ(window.XPos(), -1);
    EXPECT_EQ(window.YPos(), -1);
    EXPECT_EQ(window.GetBackBuffer(), nullptr);
    EXPECT_EQ(window.DrawingMutex(), nullptr);
    EXPECT_EQ(window.MousePointers(), nullptr);
    window.AcknowledgeResize();
    window.FlipDisplay();
  }
}

// Allegro binds a display to the thread that made it, and breaks its next display
// when one is destroyed elsewhere: on another thread the window neither closes
// nor opens, and says so once, naming itself and the thread.
TEST_F(Allegro5GraphicsContextTest, OnAnotherThreadAWindowNeitherClosesNorReopens) {
  Watchdog watchdog(30, "asking a window to close and reopen from another thread");
  Allegro5GraphicsContext window("kept home", 200, 100, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  // Kept so that, after each refused request, the test can check the window still holds the very
  // same display.
  ALLEGRO_DISPLAY* const display = window.display;
  RecordingListener listener;
  window.SubscribeListener(&listener);
  // Each entry pairs the operation text expected in the error line with an action that yields true
  // when the request was answered as expected. Destroy returns nothing, so it always yields true;
  // Create counts only if it reports failure.
  const struct {
    const char* operation;
    bool (*ask)(Allegro5GraphicsContext&);
  } requests[] = {
      {"Destroy - refusing to close ",
       [](Allegro5GraphicsContext& w) {
         w.Destroy();
         return true;
       }},
      {"Create - refusing to open ", [](Allegro5GraphicsContext& w) { return !w.Create(120, 80, kWindowFlags); }},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.operation);
    // A fresh capture for each request, so each error count starts at zero.
    LogCapture log;
    bool answered = false;
    std::string thread_name;
    // The thread builds its own name from get_id in the same form as the error text, "native
    // thread <id>", and the test matches on it.
    std::thread other([&] {
      std::ostringstream id;
      id << "native thread " << std::this_thread::get_id();
      thread_name = id.str();
      answered = request.ask(window);
    });
    // The join comes before answered and thread_name are read, so the other thread's writes are
    // seen.
    other.join();
    EXPECT_TRUE(answered) << "Create reported a window it did not open";
    std::vector<std::string> errors;
    for (const std::string& line : log.Lines()) {
      if (line.find("ERROR") != std::string::npos) errors.push_back(line);
    }
    // Exactly one ERROR line for each request.
    ASSERT_EQ(errors.size(), 1u) << log.Text();
    // The expected text joins the class name, the operation, the window's full name, " on ", the
    // thread name and ": ".
    EXPECT_NE(errors[0].find(std::string("Allegro5GraphicsContext::") + request.operation + window.FullName() + " on " +
                             thread_name + ": "),
              std::string::npos)
        << errors[0];
    // Nothing changed: the same display, still mapped to this window by the manager, still 200
    // wide rather than the 120 Create asked for, still with its mutex, and no event sent.
    EXPECT_EQ(window.display, display);
    EXPECT_EQ(manager->GetAssociatedContext(display), &window);
    EXPECT_EQ(window.Width(), 200);
    EXPECT_NE(window.DrawingMutex(), nullptr);
    EXPECT_EQ(listener.Count(), 0u) << "a lifecycle event went out";
  }
  window.UnsubscribeListener(&listener);
  window.Destroy();
  EXPECT_FALSE(window.Valid());
}

TEST_F(Allegro5GraphicsContextTest, CreationAndDestructionEmitTheirEventsInOrder) {
  Watchdog watchdog(30, "opening, reopening and closing a window");
  RecordingListener listener;
  // Made with a 0 by 0 size, so no display opens before the listener subscribes, and the first
  // Create yields event 0.
  Allegro5GraphicsContext window("events", 0, 0, kWindowFlags);
  window.SubscribeListener(&listener);

  ASSERT_TRUE(window.Create(320, 240, kWindowFlags));
  ASSERT_EQ(listener.Count(), 1u);
  ExpectLifecycleEvent(listener.Events()[0], KAVEL_EVENT_DISPLAY_CREATE, &window);

  // A second Create closes the first window before it opens the next.
  ASSERT_TRUE(window.Create(200, 100, kWindowFlags));
  ASSERT_EQ(listener.Count(), 3u);
  ExpectLifecycleEvent(listener.Events()[1], KAVEL_EVENT_DISPLAY_DESTROY, &window);
  ExpectLifecycleEvent(listener.Events()[2], KAVEL_EVENT_DISPLAY_CREATE, &window);

  window.Destroy();
  ASSERT_EQ(listener.Count(), 4u);
  ExpectLifecycleEvent(listener.Events()[3], KAVEL_EVENT_DISPLAY_DESTROY, &window);
  EXPECT_FALSE(window.Valid());
  // A Destroy on a closed window sends nothing: the count stays at 4.
  window.Destroy();
  EXPECT_EQ(listener.Count(), 4u);
  window.UnsubscribeListener(&listener);
}

TEST_F(Allegro5GraphicsContextTest, OpenWindowHasItsSizePositionAndParts) {
  Watchdog watchdog(30, "window with size and position");
  // Counted before, so the check holds whatever displays already exist.
  const size_t displays_before = manager->DisplayCount();
  Allegro5GraphicsContext window("sized", 320, 240, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  EXPECT_EQ(window.Width(), 320);
  EXPECT_EQ(window.Height(), 240);
  // Starts at -2, which is neither a real position nor the -1 the context reports when it has no
  // window.
  int x = -2;
  int y = -2;
  al_get_window_position(window.display, &x, &y);
  EXPECT_EQ(window.XPos(), x);
  EXPECT_EQ(window.YPos(), y);
  EXPECT_NE(window.DrawingMutex(), nullptr);
  // The window's drawing mutex is neither recursive nor timed.
  EXPECT_FALSE(window.DrawingMutex()->Recursive());
  EXPECT_FALSE(window.DrawingMutex()->Timed());
  EXPECT_NE(window.MousePointers(), nullptr);
  EXPECT_EQ(manager->DisplayCount(), displays_before + 1);
  EXPECT_EQ(manager->GetAssociatedContext(window.display), &window);

  // The back buffer is a reference image around Allegro's own backbuffer, and it is the drawing
  // target after opening.
  KavelImage* back_buffer = window.GetBackBuffer();
  ASSERT_NE(back_buffer, nullptr);
  EXPECT_EQ(back_buffer->ImageKind(), IMAGE_KIND_REFERENCE);
  EXPECT_EQ(GetAllegroBitmap(back_buffer), al_get_backbuffer(window.display));
  EXPECT_EQ(window.GetDrawingTarget(), back_buffer);

  window.Destroy();
  EXPECT_EQ(manager->DisplayCount(), displays_before);
}

TEST_F(Allegro5GraphicsContextTest, EveryFlipMakesTheBackBufferTheTargetAgain) {
  Watchdog watchdog(30, "flipping a window");
  Allegro5GraphicsContext window("flip", 160, 120, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  KavelImage* image = window.CreateImage(16, 16, 0);
  ASSERT_TRUE(image->Valid());
  // Each frame sets an image as the target, and the flip must put the back buffer back as the
  // target, both in the context's record and in Allegro. After three flips FrameCount reads 3.0.
  for (int frame = 0; frame < 3; ++frame) {
    window.SetDrawingTarget(image);
    ASSERT_EQ(window.GetDrawingTarget(), image);
    window.FlipDisplay();
    EXPECT_EQ(window.GetDrawingTarget(), window.GetBackBuffer());
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(window.display));
  }
  EXPECT_EQ(window.FrameCount(), 3.0f);
}

TEST_F(Allegro5GraphicsContextTest, EachBlenderSetterSavesTheStateItReplaces) {
  // No display is opened; the blender record works without one. It starts at add, one, inverse
  // alpha.
  Allegro5GraphicsContext window("blenders", 0, 0, kWindowFlags);
  const Allegro5GraphicsContext::Blender start = window.CurrentBlender();
  EXPECT_EQ(start.op, ALLEGRO_ADD);
  EXPECT_EQ(start.src, ALLEGRO_ONE);
  EXPECT_EQ(start.dst, ALLEGRO_INVERSE_ALPHA);

  struct Case {
    const char* name;
    void (Allegro5GraphicsContext::*setter)();
    Allegro5GraphicsContext::Blender record;
    AllegroBlender allegro;
  };
  // Each case gives the record's operation and two factors and Allegro's six settings as plain
  // ints. In every row the alpha settings repeat the colour ones. Copy and full copy expect the
  // same state, and the two alpha blenders differ only in their source factor.
  const Case cases[] = {
      {"copy", &Allegro5GraphicsContext::SetCopyBlender, {0, 1, 0}, {0, 1, 0, 0, 1, 0}},
      {"full copy", &Allegro5GraphicsContext::SetFullCopyBlender, {0, 1, 0}, {0, 1, 0, 0, 1, 0}},
      {"premultiplied", &Allegro5GraphicsContext::SetPMAlphaBlender, {0, 1, 3}, {0, 1, 3, 0, 1, 3}},
      {"not premultiplied", &Allegro5GraphicsContext::SetNoPMAlphaBlender, {0, 2, 3}, {0, 2, 3, 0, 2, 3}},
  };
  // Allegro's state is set directly with alpha factors unlike its colour ones. The setter must
  // push exactly one record, and the restore must pop it and write the saved colour factors into
  // the alpha factors too, so restored.alpha_src equals before.src.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A state set behind the record's back, with different alpha factors.
    al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ZERO, ALLEGRO_ONE);
    const size_t depth = window.BlenderStack().size();
    const Allegro5GraphicsContext::Blender before = window.CurrentBlender();
    (window.*c.setter)();
    EXPECT_EQ(window.BlenderStack().size(), depth + 1);
    const Allegro5GraphicsContext::Blender now = window.CurrentBlender();
    EXPECT_EQ(now.op, c.record.op);
    EXPECT_EQ(now.src, c.record.src);
    EXPECT_EQ(now.dst, c.record.dst);
    const AllegroBlender a = CurrentAllegroBlender();
    EXPECT_EQ(a.op, c.allegro.op);
    EXPECT_EQ(a.src, c.allegro.src);
    EXPECT_EQ(a.dst, c.allegro.dst);
    EXPECT_EQ(a.alpha_op, c.allegro.alpha_op);
    EXPECT_EQ(a.alpha_src, c.allegro.alpha_src);
    EXPECT_EQ(a.alpha_dst, c.allegro.alpha_dst);

    // Restoring uses the saved factors for colour and alpha alike.
    window.RestoreLastBlendingState();
    EXPECT_EQ(window.BlenderStack().size(), depth);
    const AllegroBlender restored = CurrentAllegroBlender();
    EXPECT_EQ(restored.src, before.src);
    EXPECT_EQ(restored.dst, before.dst);
    EXPECT_EQ(restored.alpha_src, before.src);
    EXPECT_EQ(restored.alpha_dst, before.dst);
  }

  window.SetCopyBlender();
  window.SetPMAlphaBlender();
  window.RestoreLastBlendingState();
  window.RestoreLastBlendingState();
  EXPECT_EQ(window.CurrentBlender().src, ALLEGRO_ONE);
  EXPECT_EQ(window.CurrentBlender().dst, ALLEGRO_INVERSE_ALPHA);
  EXPECT_TRUE(window.BlenderStack().empty());
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  window.RestoreLastBlendingState();
  EXPECT_EQ(CurrentAllegroBlender().dst, ALLEGRO_ZERO) << "a restore with nothing saved must not touch Allegro";
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
}

TEST_F(Allegro5GraphicsContextTest, DefaultFontIsTheWindowsTrueTypeFontWhenItIsThere) {
  Watchdog watchdog(30, "window with its default font");
  // With true, the window's default font loads from Verdana.ttf at size -16; the test deletes that
  // file at its end.
  PutDefaultFont(true);
  LogCapture log;
  Allegro5GraphicsContext window("found font", 160, 120, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  KavelFont* font = window.DefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->Valid());
  EXPECT_STREQ(font->ShortName(), "Verdana.ttf");
  EXPECT_EQ(font->LoadedHeight(), -16);
  EXPECT_TRUE(window.Fonts().Contains(font));
  // Size -16 asks for glyphs 16 pixels high from ascent to descent.
  EXPECT_GE(font->Height(), 15);
  EXPECT_LE(font->Height(), 20);
  EXPECT_FALSE(log.Contains("Failed to load default font"));
  // The summary line gives the measured height and ends with a newline.
  EXPECT_TRUE(log.Contains(
      StringPrintF("Allegro5GraphicsContext::LoadDefaultFont : Default font is Valid , size %d\n", font->Height())));
  std::remove("Verdana.ttf");
}

TEST_F(Allegro5GraphicsContextTest, DefaultFontFallsBackToAllegrosBuiltInFont) {
  Watchdog watchdog(30, "window with the built-in font");
  // With false, loading Verdana.ttf fails and the window falls back to Allegro's built-in font,
  // named "Nemo".
  PutDefaultFont(false);
  LogCapture log;
  Allegro5GraphicsContext window("fallback font", 160, 120, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  KavelFont* font = window.DefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->Valid());
  EXPECT_STREQ(font->ShortName(), "Nemo");
  // The failed font does not stay behind in the list.
  EXPECT_EQ(window.Fonts().Size(), 1u);

  // Each FindLine starts at the previous match, so the order is checked: the failure warning, then
  // the built-in warning, then a summary of size 8, then an empty line.
  const std::vector<std::string> lines = log.Lines();
  const int failed = FindLine(lines, "Failed to load default font Verdana.ttf at size -16 with flags 2");
  ASSERT_GE(failed, 0) << log.Text();
  EXPECT_NE(lines[failed].find("WARN"), std::string::npos) << lines[failed];
  const int built_in = FindLine(lines, "Using allegro's built in font for default font", failed);
  ASSERT_GT(built_in, failed);
  EXPECT_NE(lines[built_in].find("WARN"), std::string::npos) << lines[built_in];
  const int summary =
      FindLine(lines, "Allegro5GraphicsContext::LoadDefaultFont : Default font is Valid , size 8", built_in);
  ASSERT_GT(summary, built_in);
  // The bound is checked first, so lines[summary + 1] is in range.
  ASSERT_LT(summary + 1, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[summary + 1], "");
}

// Unlike the default font's failed load, a LoadFont of a missing file gives a non-null, invalid
// font that stays in the window's list.
TEST_F(Allegro5GraphicsContextTest, LoadFontOfAMissingFileGivesARegisteredInvalidFont) {
  Allegro5GraphicsContext window("fonts", 0, 0, kWindowFlags);
  KavelFont* font = window.LoadFont("no such font.ttf", 12, 0, 2);
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->Valid());
  EXPECT_TRUE(window.Fonts().Contains(font));
}

TEST_F(Allegro5GraphicsContextTest, ClosingFreesFactoryImagesAndForgetsTheBackBuffer) {
  Watchdog watchdog(30, "closing a window with images");
  Allegro5GraphicsContext window("images", 160, 120, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  // Images made or cut through the window are registered with it, 2 here. The Allegro5Image made
  // directly is not registered and must stay valid after the window closes.
  KavelImage* made = window.CreateImage(8, 8, 2);
  KavelImage* sub = window.CreateSubImage(made, 0, 0, 4, 4);
  EXPECT_TRUE(sub->Valid());
  Allegro5Image direct(8, 8, 0);
  ASSERT_TRUE(direct.Valid());
  window.PushDrawingTarget(made);
  EXPECT_EQ(window.Images().Size(), 2u);

  // Closing frees the registered images and drops the back buffer, the target, the target stack,
  // the mutex and the mouse pointers.
  window.Destroy();
  EXPECT_TRUE(window.Images().Empty());
  EXPECT_TRUE(direct.Valid());
  EXPECT_EQ(window.GetBackBuffer(), nullptr);
  EXPECT_EQ(window.GetDrawingTarget(), nullptr);
  EXPECT_TRUE(window.TargetStack().empty());
  EXPECT_EQ(window.DrawingMutex(), nullptr);
  EXPECT_EQ(window.MousePointers(), nullptr);
  // Fonts live on until the context goes.
  EXPECT_NE(window.DefaultFont(), nullptr);

  // The context can open a window again, with a back buffer of its own.
  ASSERT_TRUE(window.Create(100, 80, kWindowFlags));
  EXPECT_EQ(GetAllegroBitmap(window.GetBackBuffer()), al_get_backbuffer(window.display));
}

TEST_F(Allegro5GraphicsContextTest, CloneImageCopiesPixelsWithAlphaUnblended) {
  Allegro5GraphicsContext window("clone", 0, 0, kWindowFlags);
  // The pixel is put with al_put_pixel onto a cleared, fully transparent image. A premultiplied
  // blender is pushed before the clone, so a clone that blended would change the values checked
  // below.
  KavelImage* source = window.CreateImage(4, 4, 0);
  ASSERT_TRUE(source->Valid());
  window.PushDrawingTarget(source);
  window.Clear(KavelColor(0.0f, 0.0f, 0.0f, 0.0f));
  al_put_pixel(1, 2, al_map_rgba(200, 100, 50, 128));
  window.SetPMAlphaBlender();

  // The clone copies raw values: 200, 100, 50 with alpha 128 stay unscaled, and the cleared pixel
  // keeps alpha 0. The clone is registered with the window.
  KavelImage* copy = window.CloneImage(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(window.Images().Contains(copy));
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_EQ(copy->Height(), 4);
  unsigned char r, g, b, a;
  al_unmap_rgba(al_get_pixel(GetAllegroBitmap(copy), 1, 2), &r, &g, &b, &a);
  EXPECT_EQ(r, 200);
  EXPECT_EQ(g, 100);
  EXPECT_EQ(b, 50);
  EXPECT_EQ(a, 128);
  al_unmap_rgba(al_get_pixel(GetAllegroBitmap(copy), 0, 0), &r, &g, &b, &a);
  EXPECT_EQ(a, 0);
  // The blending and the target in force before the copy are in force after it.
  EXPECT_EQ(window.BlenderStack().size(), 1u);
  EXPECT_EQ(window.GetDrawingTarget(), source);

  // Cloning the empty image or null gives null.
  KavelImage* empty = window.EmptyImage();
  EXPECT_EQ(window.CloneImage(empty), nullptr);
  EXPECT_EQ(window.CloneImage(nullptr), nullptr);
}

TEST_F(Allegro5GraphicsContextTest, ATargetWithoutABitmapIsRefused) {
  Allegro5GraphicsContext window("targets", 0, 0, kWindowFlags);
  KavelImage* image = window.CreateImage(4, 4, 0);
  // Both a null target and the empty image are refused with one log line each. The image set first
  // stays the target in the record and in Allegro.
  window.SetDrawingTarget(image);
  LogCapture log;
  window.SetDrawingTarget(nullptr);
  window.SetDrawingTarget(window.EmptyImage());
  EXPECT_EQ(window.GetDrawingTarget(), image);
  EXPECT_EQ(al_get_target_bitmap(), GetAllegroBitmap(image));
  EXPECT_EQ(log.Count("refusing a target without an Allegro bitmap"), 2);
}

TEST_F(Allegro5GraphicsContextTest, AWindowWhoseDisplayCannotBeMadeIsNotValidAndNotKept) {
  Watchdog watchdog(30, "a window whose display fails");
  // No display can give 64 samples per pixel here: the request is refused.
  al_set_new_display_option(ALLEGRO_SAMPLE_BUFFERS, 1, ALLEGRO_REQUIRE);
  al_set_new_display_option(ALLEGRO_SAMPLES, 64, ALLEGRO_REQUIRE);
  // Both counts are taken before the attempt, so the failed window must leave each one as it was.
  const int windows_before = manager->WindowCount();
  const size_t displays_before = manager->DisplayCount();
  LogCapture log;
  // The failed display makes CreateWindow throw KavelException after a CRITICAL log line. The
  // display options are reset right after, so later displays are not made under the 64-sample
  // demand.
  EXPECT_THROW(manager->CreateWindow("doomed", 320, 240, kWindowFlags), KavelException);
  al_reset_new_display_options();
  EXPECT_TRUE(log.Contains("Failed to create an allegro display for the Allegro 5 Graphics Context at 0x"))
      << log.Text();
  EXPECT_NE(log.Text().find("CRITICAL"), std::string::npos);
  EXPECT_EQ(manager->WindowCount(), windows_before);
  EXPECT_EQ(manager->DisplayCount(), displays_before);
}
