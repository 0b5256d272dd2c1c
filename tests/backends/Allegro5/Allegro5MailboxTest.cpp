/*
 * Tests Allegro5Mailbox, which posts commands on a control source to a worker's queue and lets a
 * sender wait for the worker's echo of its own command. EchoWorker plays the worker on its own
 * Allegro5Thread. Its hold gate lets a test keep a command 7 unanswered while it checks what Send
 * and DiscardReplies do in the meantime. A test starts the worker before sending and ends it with
 * command 3, or leaves that to the destructor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5Mailbox.hpp"
#include "Allegro5Thread.hpp"

namespace {

// A worker that serves one mailbox the way the backend's workers do: it waits on
// its own queue, echoes every command, ends on command 3. Command 7 is held at the
// hold gate before its echo; command 9 ends the worker without an echo.
struct EchoWorker {
  Allegro5Mailbox mailbox;
  ALLEGRO_EVENT_QUEUE* queue = nullptr;
  Allegro5Thread thread{"echo worker"};
  // Command 7 waits here before its echo, so a test controls when that echo is sent.
  Gate hold;
  // Counts every command served, echoed or not, so a test can tell that a command reached the
  // worker.
  std::atomic<int> commands_seen{0};
  // Events from other sources on the same queue, counted and otherwise ignored.
  std::atomic<int> foreign_seen{0};

  EchoWorker() {
    mailbox.Create(true);
    queue = al_create_event_queue();
    // The worker hears commands only through this registration.
    al_register_event_source(queue, mailbox.ControlSource());
    // Created but not started; each test starts it when it needs to.
    thread.Create(&Process, this);
  }
  ~EchoWorker() {
    if (thread.Running()) {
      // Opening the gate first keeps a command 7 held there from stopping the worker reaching the
      // 3.
      hold.Open();
      mailbox.Post(3);
      thread.FinishThread();
    }
    // The thread has ended before its queue is unregistered and destroyed, since it waits on that
    // queue.
    thread.Destroy();
    al_unregister_event_source(queue, mailbox.ControlSource());
    al_destroy_event_queue(queue);
  }

  static intptr_t Process(KavelThread*, void* data) {
    EchoWorker* self = static_cast<EchoWorker*>(data);
    for (;;) {
      ALLEGRO_EVENT event;
      al_wait_for_event(self->queue, &event);
      if (!self->mailbox.IsCommand(event)) {
        self->foreign_seen.fetch_add(1);
        continue;
      }
      self->commands_seen.fetch_add(1);
      const intptr_t command = Allegro5Mailbox::CommandOf(event);
      // 9 returns before any echo, so a sender never gets an answer for it.
      if (command == 9) return 9;
      if (command == 7) self->hold.Pass();
      self->mailbox.Echo(event);
      // 3 is echoed first, so Send(3) returns kEchoed before the thread ends with 3.
      if (command == 3) return 3;
    }
  }
};

class Allegro5MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override { StartAllegro(); }
};

TEST_F(Allegro5MailboxTest, SendWaitsForTheEchoOfItsOwnCommand) {
  EchoWorker worker;
  worker.thread.Start();
  Within(10, "Send to a live worker", [&] {
    EXPECT_EQ(worker.mailbox.Send(0, &worker.thread), Allegro5Mailbox::kEchoed);
    EXPECT_EQ(worker.mailbox.Send(1, &worker.thread), Allegro5Mailbox::kEchoed);
  });
  // Two commands seen right after two Sends shows that each Send waited until its command was
  // served.
  EXPECT_EQ(worker.commands_seen.load(), 2);
  Within(10, "Send of the end command",
         [&] { EXPECT_EQ(worker.mailbox.Send(3, &worker.thread), Allegro5Mailbox::kEchoed); });
  // FinishThread returns the process's value, 3.
  EXPECT_EQ(worker.thread.FinishThread(), 3);
}

// An echo left behind by a posted command must not answer a later command with the
// same first word: the later Send returns only once its own command was served.
TEST_F(Allegro5MailboxTest, AStaleEchoNeverAnswersALaterCommand) {
  EchoWorker worker;
  worker.thread.Start();
  worker.hold.Open();
  // Post does not wait, so the echo of this 7 stays unread in the reply queue.
  ASSERT_TRUE(worker.mailbox.Post(7));
  ASSERT_TRUE(Eventually([&] { return worker.commands_seen.load() == 1; }));
  // The stale echo of that 7 now waits in the reply queue; hold the next 7.
  worker.hold.Close();
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    EXPECT_EQ(worker.mailbox.Send(7, &worker.thread), Allegro5Mailbox::kEchoed);
    returned.store(true);
  });
  ASSERT_TRUE(Eventually([&] { return worker.commands_seen.load() == 2; }));
  // The worker is now held on the second 7; 150 ms gives Send time to wrongly take the stale echo.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(returned.load()) << "Send took the echo of an earlier command";
  worker.hold.Open();
  ASSERT_TRUE(Eventually([&] { return returned.load(); }));
  sender.join();
}

TEST_F(Allegro5MailboxTest, DiscardingRepliesNeverStealsTheEchoASenderWaitsFor) {
  EchoWorker worker;
  worker.thread.Start();
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    EXPECT_EQ(worker.mailbox.Send(7, &worker.thread), Allegro5Mailbox::kEchoed);
    returned.store(true);
  });
  // The 7 has been served and waits at the gate while Send waits for its echo.
  ASSERT_TRUE(Eventually([&] { return worker.commands_seen.load() == 1; }));
  worker.hold.Open();
  // Replies are discarded up to 200 times while the echo arrives; Send must still receive its own.
  for (int i = 0; i < 200 && !returned.load(); ++i) worker.mailbox.DiscardReplies();
  Within(10, "Send while replies are discarded", [&] { sender.join(); });
  EXPECT_TRUE(returned.load());
}

TEST_F(Allegro5MailboxTest, SendToAWorkerThatIsNotRunningReturnsFalse) {
  EchoWorker worker;
  // Before Start the thread exists but is not running, so Send must give up rather than block.
  Within(5, "Send before the worker started",
         [&] { EXPECT_EQ(worker.mailbox.Send(0, &worker.thread), Allegro5Mailbox::kNotAnswered); });
  EXPECT_EQ(worker.mailbox.Send(0, nullptr), Allegro5Mailbox::kNotAnswered);
  worker.thread.Start();
  ASSERT_EQ(worker.mailbox.Send(3, &worker.thread), Allegro5Mailbox::kEchoed);
  worker.thread.FinishThread();
  Within(5, "Send after the worker ended",
         [&] { EXPECT_EQ(worker.mailbox.Send(0, &worker.thread), Allegro5Mailbox::kNotAnswered); });
  // Only the 3 was served: nothing sent while the worker was not running reached it later.
  EXPECT_EQ(worker.commands_seen.load(), 1);
}

TEST_F(Allegro5MailboxTest, SendToAWorkerThatEndsWithoutAnEchoReturnsFalse) {
  EchoWorker worker;
  worker.thread.Start();
  // The worker ends without echoing 9, so Send must notice the ended thread instead of waiting
  // forever.
  Within(10, "Send to a worker that ends without echoing",
         [&] { EXPECT_EQ(worker.mailbox.Send(9, &worker.thread), Allegro5Mailbox::kNotAnswered); });
  EXPECT_EQ(worker.thread.FinishThread(), 9);
}

TEST_F(Allegro5MailboxTest, OnlyTheOwnControlSourceCarriesCommands) {
  EchoWorker worker;
  ALLEGRO_EVENT_SOURCE stranger;
  al_init_user_event_source(&stranger);
  al_register_event_source(worker.queue, &stranger);
  worker.thread.Start();
  ALLEGRO_EVENT event{};
  // Same type and the same data 3 as a real end command, but from another source.
  event.user.type = Allegro5Mailbox::kCommandType;
  event.user.data1 = 3;
  al_emit_user_event(&stranger, &event, nullptr);
  ASSERT_TRUE(Eventually([&] { return worker.foreign_seen.load() == 1; }));
  EXPECT_TRUE(worker.thread.Running());
  // Not counted as a command, so the worker keeps running and a real 3 still ends it.
  EXPECT_EQ(worker.commands_seen.load(), 0);
  EXPECT_EQ(worker.mailbox.Send(3, &worker.thread), Allegro5Mailbox::kEchoed);
  worker.thread.FinishThread();
  al_unregister_event_source(worker.queue, &stranger);
  al_destroy_user_event_source(&stranger);
}

TEST_F(Allegro5MailboxTest, AnUnmadeMailboxSendsNothing) {
  Allegro5Mailbox mailbox;
  EXPECT_FALSE(mailbox.Valid());
  EXPECT_EQ(mailbox.ControlSource(), nullptr);
  // Without Create, every call reports failure or nothing.
  EXPECT_FALSE(mailbox.Post(1));
  EXPECT_EQ(mailbox.DiscardReplies(), 0);
  ALLEGRO_EVENT event{};
  event.user.type = Allegro5Mailbox::kCommandType;
  EXPECT_FALSE(mailbox.IsCommand(event));
  EXPECT_FALSE(mailbox.Echo(event));
  ASSERT_TRUE(mailbox.Create(false));
  EXPECT_TRUE(mailbox.Valid());
  EXPECT_FALSE(mailbox.HasReplies());
  // Nobody hears the control source yet.
  EXPECT_FALSE(mailbox.Post(1));
}

}  // namespace
