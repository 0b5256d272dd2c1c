/*
 * Checks the process-wide message registry and topic counters: topic numbers are handed out in
 * sequence after the two taken at start-up, each (topic, message) pair can be named once, and an
 * unknown pair reads as "Message unknown". The tests rely on running in file order, since the
 * counters and the registry persist between them, and the last one tears the registry down and
 * registers the start-up pair again.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "KavelException.hpp"
#include "KavelMessage.hpp"
#include "KavelObject.hpp"
#include "MessageType.hpp"
#include "StringUtils.hpp"
#include "TextLayout.hpp"

namespace {

// Runs first in this process: nothing else here asks for a topic before it.
TEST(MessageTopicTest, StartUpTakesTopicOneForNoneAndTwoForTextLayout) {
  EXPECT_EQ(TOPIC_NONE, 1);
  EXPECT_EQ(TopicNone(), 1);
  EXPECT_EQ(TextLayoutTopic(), 2);
  // Each call takes the next number, so a test that asks for a topic gets one no other test uses.
  EXPECT_EQ(NextFreeTopicId(), 3);
  EXPECT_EQ(NextFreeTopicId(), 4);
}

TEST(MessageTopicTest, TextMessageNumbersCountFromZero) {
  EXPECT_EQ(NextTextMessageId(), 0);
  EXPECT_EQ(NextTextMessageId(), 1);
}

TEST(MessageRegistryTest, NamesOfRegisteredAndUnknownPairs) {
  EXPECT_EQ(GetMessageName(1, 0), "TOPIC_NONE MESSAGE_NONE");
  // Only the exact registered pair has a name; topic 1 with message 1 does not fall back to the
  // topic's name.
  EXPECT_EQ(GetMessageName(1, 1), "Message unknown");
  EXPECT_EQ(GetMessageName(2, 0), "Message unknown");
}

TEST(MessageRegistryTest, ASecondRegistrationThrowsWithTheFirstNames) {
  try {
    MessageType again(1, "OTHER_TOPIC", 0, "OTHER_MESSAGE");
    FAIL() << "registering (1, 0) twice did not throw";
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "Message [TOPIC_NONE MESSAGE_NONE] already registered!\n");
  }
  // The refused registration leaves the first names in place.
  EXPECT_EQ(GetMessageName(1, 0), "TOPIC_NONE MESSAGE_NONE");
}

TEST(MessageRegistryTest, NewPairsAreRegisteredByName) {
  // A fresh topic, so its pairs cannot clash with the start-up registration.
  const int topic = NextFreeTopicId();
  MessageType first(topic, "TOPIC_TEST", 7, "MESSAGE_SEVEN");
  EXPECT_EQ(GetMessageName(topic, 7), "TOPIC_TEST MESSAGE_SEVEN");
  EXPECT_THROW(MessageType(topic, "TOPIC_TEST", 7, "MESSAGE_AGAIN"), KavelException);
  EXPECT_EQ(GetMessageName(topic, 7), "TOPIC_TEST MESSAGE_SEVEN");
}

TEST(KavelMessageTest, ADefaultMessagePrintsItsNamesAndANullSender) {
  KavelMessage message;
  EXPECT_EQ(message.from, nullptr);
  EXPECT_EQ(message.topic, TOPIC_NONE);
  EXPECT_EQ(message.message, 0);
  std::ostringstream out;
  out << message;
  EXPECT_EQ(out.str(), "Message [TOPIC_NONE MESSAGE_NONE] from NULL at " + StringPrintF("%p", nullptr));
  // Pins the null address down as zeros, two per byte of a pointer: sixteen where pointers have
  // eight bytes.
  EXPECT_EQ(out.str(), "Message [TOPIC_NONE MESSAGE_NONE] from NULL at " + std::string(2 * sizeof(void*), '0'));
}

TEST(KavelMessageTest, ASenderIsPrintedByItsFullNameAndAddress) {
  KavelObject sender("Sender", "the sender", false);
  KavelMessage message(&sender, 1, 5);
  KavelMessage copy(message);
  std::ostringstream out;
  out << copy;
  EXPECT_EQ(out.str(),
            StringPrintF("Message [Message unknown] from %s at %p", sender.FullName(), static_cast<void*>(&sender)));
}

// Last in this file: it empties the registry for the rest of the process.
TEST(MessageRegistryTeardownTest, DestroyingTheRegistryForgetsEveryNameAndAFreshOneCanStart) {
  DestroyMessageRegistry();
  EXPECT_EQ(GetMessageName(1, 0), "Message unknown");
  DestroyMessageRegistryAtExit();
  // After the teardown the start-up pair can be registered again without the duplicate error.
  MessageType again(1, "TOPIC_NONE", 0, "MESSAGE_NONE");
  EXPECT_EQ(GetMessageName(1, 0), "TOPIC_NONE MESSAGE_NONE");
}

}  // namespace
