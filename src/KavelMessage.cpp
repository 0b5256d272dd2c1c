/*
 * Prints a message for logs as the name built from its topic and number, then the sender's full
 * name (or NULL when there is no sender), then the sender's address.
 */
#include "KavelMessage.hpp"

#include "KavelObject.hpp"
#include "MessageType.hpp"
#include "StringUtils.hpp"

KavelMessage::KavelMessage() : from(nullptr), topic(TopicNone()), message(0) {}

KavelMessage::KavelMessage(KavelObject* from, int topic, int message) : from(from), topic(topic), message(message) {}

std::ostream& operator<<(std::ostream& os, const KavelMessage& m) {
  os << "Message [" << GetMessageName(m.topic, m.message);
  return os << StringPrintF("] from %s at %p", m.from ? m.from->FullName() : "NULL", static_cast<const void*>(m.from));
}
