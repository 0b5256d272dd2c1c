#include "Allegro5System.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include "Allegro5FileSystem.hpp"
#include "Allegro5WindowManager.hpp"
#include "Allegro5Workers.hpp"
#include "Allegro5XConnectionLoss.hpp"
#include "Allegro5XSockets.hpp"
#include "FileSystem.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"

namespace {

// Registered before main, so that KavelLibrary::System("Allegro5") finds the
// driver from any unit without naming this one.
[[maybe_unused]] const bool RegisterAllegro5SystemAtStartup = RegisterAllegro5System();

// Allegro asserts when an addon or device is started without its system.
bool AllegroUp() { return al_is_system_installed(); }

bool Report(bool succeeded, const char* failure) {
  if (!succeeded) KavelError() << failure << std::endl;
  return succeeded;
}


}  // namespace

Allegro5System::Allegro5System() : KavelSystem("Allegro5System", "A5SYS") {}

Allegro5System::~Allegro5System() { Shutdown(); }

bool Allegro5System::PrivateShutdownSystem() {
  // Workers of objects the system does not own would wait on queues that go with
  // Allegro's system.
  Allegro5Workers::EndAll();
  ForgetAllegroXConnections();
  if (AllegroUp()) al_uninstall_system();
  return true;
}

void Allegro5System::Rest(double seconds) {
  if (AllegroUp()) {
    al_rest(seconds);
  } else if (seconds > 0.0 && std::isfinite(seconds)) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

KavelGraphicsContext* Allegro5System::GetAssociatedContext(ALLEGRO_DISPLAY* display) {
  Allegro5WindowManager* manager = dynamic_cast<Allegro5WindowManager*>(GetWindowManager());
  return manager ? manager->GetAssociatedContext(display) : nullptr;
}

bool Allegro5System::PrivateInitializeSystem() {
  filesystem_creation_function = &CreateAllegro5FileSystem;
  // Before Allegro opens its X connections: the server may go while it starts.
  InstallXConnectionLossHandlers();
  if (!al_install_system(kAllegroVersion, nullptr)) {
    KavelCritical() << "Allegro failed to initialize." << std::endl;
    return false;
  }
  WatchAllegroXConnections();
  al_register_assert_handler(&KavelAssertHandler);
  return true;
}

bool Allegro5System::PrivateInitializeImages() {
  return Report(AllegroUp() && al_init_image_addon(), "Allegro failed to initialize image addon.");
}

bool Allegro5System::PrivateInitializeFonts() {
  if (AllegroUp()) al_init_font_addon();
  return true;
}

bool Allegro5System::PrivateInitializeTTFFonts() {
  return Report(AllegroUp() && al_init_ttf_addon(), "Allegro failed to initialize ttf font addon.");
}

bool Allegro5System::PrivateInitializeAudio() {
  // The codecs are only worth starting once there is audio to play them on.
  const bool succeeded = AllegroUp() && al_install_audio() && al_init_acodec_addon();
  return Report(succeeded, "Allegro failed to initialize audio addon.");
}

bool Allegro5System::PrivateInitializeShaders() { return true; }

bool Allegro5System::PrivateInitializePrimitives() {
  return Report(AllegroUp() && al_init_primitives_addon(), "Allegro 5 failed to initialize primitives addon.");
}

bool Allegro5System::PrivateInstallKeyboard() {
  return Report(AllegroUp() && al_install_keyboard(), "Allegro 5 failed to install keyboard.");
}

bool Allegro5System::PrivateInstallMouse() {
  return Report(AllegroUp() && al_install_mouse(), "Allegro 5 failed to install mouse.");
}

bool Allegro5System::PrivateInstallJoystick() {
  return Report(AllegroUp() && al_install_joystick(), "Allegro 5 failed to install joystick.");
}

bool Allegro5System::PrivateInstallTouch() {
  // Allegro's touch driver on X11 uses the system's X connection without looking
  // whether there is one.
  return Report(AllegroUp() && AllegroHasXConnection() && al_install_touch_input(),
                "Allegro 5 failed to install touch.");
}

KavelSystem* CreateAllegro5System() { return new Allegro5System(); }

bool RegisterAllegro5System() { return KavelLibrary::RegisterCreationFunction("Allegro5", &CreateAllegro5System); }

Allegro5System* GetAllegro5System() { return dynamic_cast<Allegro5System*>(KavelLibrary::System("Allegro5")); }

double GetAllegroTime() { return al_is_system_installed() ? al_get_time() : 0.0; }
