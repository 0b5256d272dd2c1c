#ifndef KAVEL_MESSAGE_HPP
#define KAVEL_MESSAGE_HPP

#include <ostream>

class KavelObject;

// A message on its way: its sender (not owned), topic and number.
class KavelMessage {
 public:
  KavelMessage();
  KavelMessage(KavelObject* from, int topic, int message);
  KavelMessage(const KavelMessage& other) = default;
  KavelMessage& operator=(const KavelMessage& other) = default;

  KavelObject* from;
  int topic;
  int message;
};

// "Message [" name "] from " sender " at " address; no line end.
std::ostream& operator<<(std::ostream& os, const KavelMessage& message);

#endif
