#ifndef KAVEL_LIBRARY_HPP
#define KAVEL_LIBRARY_HPP

#include <map>
#include <string>

class KavelSystem;

typedef KavelSystem* (*KavelSystemCreationFunction)();

// The registry of system drivers: a driver name leads to the function that makes
// the driver's system and to the one system made from it. Backends register from
// static initialisers, so the library must work before, during and after any other
// unit's static initialisation.
class KavelLibrary {
 public:
  static KavelLibrary* Instance();
  // Replaces an earlier function of the same name.
  static bool RegisterCreationFunction(std::string driver, KavelSystemCreationFunction function);
  // Made on the first request; a null result is kept and returned from then on.
  static KavelSystem* System(std::string driver);
  // Deletes every system made and the library itself; a later Instance starts empty.
  // Refused, with one ERROR line, on a thread where a system refuses its shutdown.
  static void ShutDown();
  static void ShutDownIfRunning();
  static bool Alive();

  KavelLibrary(const KavelLibrary&) = delete;
  KavelLibrary& operator=(const KavelLibrary&) = delete;

 private:
  KavelLibrary() = default;
  ~KavelLibrary() = default;

  std::map<std::string, KavelSystemCreationFunction> creation_functions;
  std::map<std::string, KavelSystem*> systems;
};

void ShutDownKavelLibrary();

#endif
