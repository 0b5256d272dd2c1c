/*
 * Answers the device operations without devices: CountJoysticks reports none, and each call is
 * noted in the journal, which may be null.
 */
#include "TestInputHandler.hpp"

TestInputHandler::TestInputHandler(std::string object_name, std::vector<std::string>* journal)
    : KavelInputHandler("TestInputHandler", std::move(object_name)), journal(journal) {}

TestInputHandler::~TestInputHandler() = default;

int TestInputHandler::CountJoysticks() {
  Note("CountJoysticks");
  return 0;
}

// Re-emits each event with the same thread, so this handler's listeners receive it as if it came
// from a device.
void TestInputHandler::RespondToEvent(KavelEvent event, KavelThread* thread) { EmitEvent(event, thread); }

void TestInputHandler::Note(const char* call) {
  if (journal) journal->push_back(call);
}
