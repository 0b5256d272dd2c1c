/*
 * Builds windows as RecordingGraphicsContexts and records focus requests, with a CountingMutex
 * installed as the base's manager_mutex.
 */
#include "TestWindowManager.hpp"

#include "CountingMutex.hpp"
#include "RecordingGraphicsContext.hpp"

TestWindowManager::TestWindowManager(KavelSystem* system, std::vector<std::string>* journal)
    : KavelWindowManager(system, "TestWindowManager", "TestWindowManager"),
      journal(journal),
      counting_mutex(new CountingMutex("TestWindowManager::manager_mutex")) {
  // Created recursive and not timed. This manager deletes it itself.
  counting_mutex->Create(true, false);
  manager_mutex = counting_mutex;
}

TestWindowManager::~TestWindowManager() {
  // The windows go while the mutex still exists; the base then finds none left.
  CloseWindows();
  // Cleared before the delete, so the base destructor does not see a freed mutex.
  manager_mutex = nullptr;
  delete counting_mutex;
}

KavelGraphicsContext* TestWindowManager::PrivateCreateWindow(std::string name, int width, int height, int flags) {
  if (journal) journal->push_back("PrivateCreateWindow " + name);
  if (!make_windows) return nullptr;
  RecordingGraphicsContext* window = new RecordingGraphicsContext(name);
  // With open_windows false, the window is returned without Create, so it stays unopened.
  if (open_windows) window->Create(width, height, flags);
  return window;
}

int TestWindowManager::PrivateGiveWindowFocus(int eid) {
  // Each request is kept, and every one gets focus_result as its answer.
  focus_requests.push_back(eid);
  return focus_result;
}
