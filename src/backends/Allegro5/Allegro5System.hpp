#ifndef KAVEL_ALLEGRO5_SYSTEM_HPP
#define KAVEL_ALLEGRO5_SYSTEM_HPP

#include <string>

#include <allegro5/allegro.h>

#include "KavelSystem.hpp"

class KavelGraphicsContext;

// The system driver of the Allegro 5 backend, registered under "Allegro5" before
// main runs. It starts and stops Allegro and its addons, installs the input devices
// and makes the backend's platform objects; it keeps no state of its own.
//
// Every hook looks whether Allegro is installed before it calls into it: after a
// failed base step, or once the system is shut down, the steps fail and the
// factories give nothing instead of tripping Allegro's assertions.
class Allegro5System : public KavelSystem {
 public:
  // The version handed to al_install_system: 5.2.5, release 0.
  static const int kAllegroVersion = 0x05020500;

  Allegro5System();
  ~Allegro5System() override;

  void Rest(double seconds) override;
  const char* GetSystemName() override { return "Allegro5"; }

  // The window of a native display, or null without an Allegro window manager.
  KavelGraphicsContext* GetAssociatedContext(ALLEGRO_DISPLAY* display);

 protected:
  bool PrivateInitializeSystem() override;
  bool PrivateInitializeImages() override;
  bool PrivateInitializeFonts() override;
  bool PrivateInitializeTTFFonts() override;
  bool PrivateInitializeAudio() override;
  bool PrivateInitializeShaders() override;
  bool PrivateInitializePrimitives() override;
  bool PrivateInstallKeyboard() override;
  bool PrivateInstallMouse() override;
  bool PrivateInstallJoystick() override;
  bool PrivateInstallTouch() override;
  KavelInputHandler* PrivateCreateInputHandler(std::string name) override;
  KavelEventHandler* PrivateCreateEventHandler(std::string name, bool delay_emit) override;
  KavelTimer* PrivateCreateTimer(std::string name) override;
  KavelGraphicsContext* PrivateCreateGraphicsContext(std::string name, int width, int height, int flags) override;
  KavelThread* PrivateCreateThread(std::string name, KavelThreadProcess process, void* data) override;
  KavelMutex* PrivateCreateMutex(std::string name, bool recursive, bool timed) override;
  KavelClipboard* PrivateCreateClipboard(std::string name) override;
  KavelWindowManager* PrivateCreateWindowManager() override;
  // After the core's shutdown has freed the system's objects: every worker still
  // alive is ended and Allegro is uninstalled, while the thread that owns the
  // windows is still the only one allowed to ask for anything.
  bool PrivateShutdownSystem() override;
};

KavelSystem* CreateAllegro5System();
bool RegisterAllegro5System();
// The one system of the "Allegro5" driver, made on the first call; null when the
// registered driver does not make an Allegro5System.
Allegro5System* GetAllegro5System();
// Seconds since Allegro started; 0 while it is not installed.
double GetAllegroTime();

#endif
