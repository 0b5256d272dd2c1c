#include "MessageType.hpp"

#include <cstdlib>
#include <map>
#include <utility>

#include "KavelException.hpp"
#include "StringUtils.hpp"

namespace {

typedef std::map<std::pair<int, int>, std::pair<std::string, std::string>> MessageRegistry;

// Constant-initialised, so they hold before any unit's dynamic initialiser runs.
// A null registry is one that has yet to be created.
int topic_counter = 0;
MessageRegistry* message_registry = nullptr;
bool registry_live = true;

int TakeTopic() { return ++topic_counter; }

}  // namespace

int MessageUnitInit() {
  static const int topic_none = [] {
    const int topic = TakeTopic();
    std::atexit(DestroyMessageRegistryAtExit);
    // Built after the hook is registered, so at exit the record goes first and the
    // registry after it.
    static const MessageType none(topic, "TOPIC_NONE", 0, "MESSAGE_NONE");
    return topic;
  }();
  return topic_none;
}

int TopicNone() { return MessageUnitInit(); }

const int TOPIC_NONE = MessageUnitInit();

int NextFreeTopicId() {
  MessageUnitInit();
  return TakeTopic();
}

std::string GetMessageName(int topic, int message) {
  if (!message_registry) return "Message unknown";
  auto it = message_registry->find(std::make_pair(topic, message));
  if (it == message_registry->end()) return "Message unknown";
  return it->second.first + " " + it->second.second;
}

void DestroyMessageRegistry() {
  delete message_registry;
  message_registry = nullptr;
  registry_live = false;
}

void DestroyMessageRegistryAtExit() {
  if (registry_live) DestroyMessageRegistry();
}

MessageType::MessageType(int topic, const std::string& topic_name, int message, const std::string& message_name)
    : topic(topic), topic_name(topic_name), message(message), message_name(message_name) {
  if (!message_registry) {
    message_registry = new MessageRegistry;
    registry_live = true;
  }
  const std::pair<int, int> key(topic, message);
  if (message_registry->count(key)) {
    throw KavelException(StringPrintF("Message [%s] already registered!\n", GetMessageName(topic, message).c_str()));
  }
  (*message_registry)[key] = std::make_pair(topic_name, message_name);
}
