#include "KavelLibrary.hpp"

#include "KavelCallbackScope.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "KavelThread.hpp"
#include "StringUtils.hpp"

namespace {

// Plain data behind a function: registration runs from other units' static
// initialisers, in an order nobody controls, so nothing here may wait for a
// constructor of this unit.
struct LibraryState {
  KavelLibrary* instance;
  bool library_alive;
  bool library_needs_creation;
};

LibraryState& State() {
  static LibraryState state = {nullptr, false, true};
  return state;
}

}  // namespace

KavelLibrary* KavelLibrary::Instance() {
  LibraryState& state = State();
  if (state.library_needs_creation) {
    state.instance = new KavelLibrary();
    state.library_needs_creation = false;
    state.library_alive = true;
  }
  return state.instance;
}

bool KavelLibrary::Alive() { return State().library_alive; }

bool KavelLibrary::RegisterCreationFunction(std::string driver, KavelSystemCreationFunction function) {
  Instance()->creation_functions[driver] = function;
  return true;
}

KavelSystem* KavelLibrary::System(std::string driver) {
  KavelLibrary* library = Instance();
  auto found = library->systems.find(driver);
  if (found != library->systems.end()) return found->second;

  KavelInfo() << "Failed to find " << driver << " driver in library system map. Attempting creation." << std::endl;
  auto creator = library->creation_functions.find(driver);
  if (creator == library->creation_functions.end() || !creator->second) {
    throw KavelException(StringPrintF(
        "Failed to create %s driver in KavelLibrary::System. No creation function registered.", driver.c_str()));
  }
  KavelSystem* system = creator->second();
  library->systems[driver] = system;
  return system;
}

void KavelLibrary::ShutDown() {
  KavelLibrary* library = Instance();
  if (KavelCallbackScope::InsideAny()) {
    KavelThread::LogRefusal("KavelLibrary::ShutDown - refusing to shut down inside an event delivery",
                            kShutdownInsideDeliveryRule);
    return;
  }
  // A system deleted here would be shut down here: nothing goes unless all may.
  for (const auto& entry : library->systems) {
    if (entry.second && !entry.second->OnOwningThread()) {
      KavelThread::LogRefusal("KavelLibrary::ShutDown - refusing to shut down", kOwningThreadRule);
      return;
    }
  }
  // An entry keeps its system while the system is deleted: the objects it owns may
  // still ask the library for their system from their destructors.
  for (auto& entry : library->systems) {
    delete entry.second;
    entry.second = nullptr;
  }
  library->systems.clear();
  LibraryState& state = State();
  delete library;
  state.instance = nullptr;
  state.library_alive = false;
  state.library_needs_creation = true;
}

void KavelLibrary::ShutDownIfRunning() {
  if (Alive()) ShutDown();
}

void ShutDownKavelLibrary() {
  KavelLibrary::Instance();
  KavelLibrary::ShutDown();
}
