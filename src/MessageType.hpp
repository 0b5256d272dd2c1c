#ifndef KAVEL_MESSAGE_TYPE_HPP
#define KAVEL_MESSAGE_TYPE_HPP

#include <string>

// The next topic number; the first handed out is 1, which TOPIC_NONE always
// takes, whoever asks first.
int NextFreeTopicId();

// The topic of "TOPIC_NONE". TopicNone() is safe during static initialisation;
// TOPIC_NONE holds the same value once static initialisation is over.
int TopicNone();
extern const int TOPIC_NONE;

// Registers the messages unit's own pair (TOPIC_NONE, 0) on first call; runs
// before main, and again harmlessly from anyone who needs the topic earlier.
int MessageUnitInit();

// The topic name, a blank and the message name, or "Message unknown".
std::string GetMessageName(int topic, int message);

void DestroyMessageRegistry();
void DestroyMessageRegistryAtExit();

// A registration: constructing one registers its (topic, message) pair by name;
// a pair registered before throws KavelException and leaves the registry as it was.
class MessageType {
 public:
  MessageType(int topic, const std::string& topic_name, int message, const std::string& message_name);

  int topic;
  std::string topic_name;
  int message;
  std::string message_name;
};

#endif
