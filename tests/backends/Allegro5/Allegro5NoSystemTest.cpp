/*
 * Checks that, while Allegro's system is not installed, each Allegro5 object's Create fails and
 * leaves the object invalid. The thread reports this by throwing a KavelException with a fixed
 * message. The other objects return false and write lines that LogCapture collects.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include "Allegro5ConditionVar.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5Mailbox.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

namespace {

// Never runs, because Create throws before the thread starts.
intptr_t Nothing(KavelThread*, void*) { return 0; }

// Allegro's queues, timers and clock need its system: before it is installed every
// Create fails with its own message instead of taking the process down in Allegro.
TEST(Allegro5NoSystemTest, EveryCreateFailsCleanlyBeforeAllegroStarts) {
  // Guards the precondition: this test fails outright if anything earlier in the process installed
  // Allegro.
  ASSERT_FALSE(al_is_system_installed());
  LogCapture log;

  Allegro5Thread thread("no system");
  try {
    thread.Create(&Nothing, nullptr);
    ADD_FAILURE() << "Create did not throw";
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "Allegro5Thread::Create - failed to create finish_queue.");
  }
  EXPECT_FALSE(thread.Valid());
  EXPECT_EQ(thread.FinishThread(), -1);

  Allegro5ConditionVar cond("no system");
  EXPECT_FALSE(cond.Create());
  EXPECT_FALSE(cond.Valid());
  EXPECT_NE(cond.WaitFor(0.01), 0);

  Allegro5Mailbox mailbox;
  EXPECT_FALSE(mailbox.Create(true));
  // Create(false) succeeds without the system, yet Post still fails.
  EXPECT_TRUE(mailbox.Create(false));
  EXPECT_FALSE(mailbox.Post(1));

  Allegro5EventHandler handler("no system", false);
  EXPECT_FALSE(handler.Create());
  EXPECT_FALSE(handler.Valid());
  EXPECT_TRUE(log.Contains("Allegro5EventHandler::Create : Failed to create event_queue."));

  Allegro5Timer timer("no system");
  EXPECT_FALSE(timer.Create(0.01));
  EXPECT_FALSE(timer.Valid());
  for (const char* line : {"Couldn't create timer_queue.", "Couldn't create process_queue.",
                           "Couldn't create an ALLEGRO_TIMER.", "Allegro5Timer::Create - ethread is not valid."}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
  // Start and Close on a timer whose Create failed must return without crashing, and Close reports
  // 0.
  timer.Start();
  EXPECT_EQ(timer.Close(), 0);
}

}  // namespace
