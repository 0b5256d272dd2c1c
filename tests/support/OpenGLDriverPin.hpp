#ifndef KAVEL_TEST_OPENGL_DRIVER_PIN_HPP
#define KAVEL_TEST_OPENGL_DRIVER_PIN_HPP

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstring>

// Mesa's OpenGL drivers keep drawing state they never free, and GLX unloads the
// driver when the last X connection that used it closes (al_uninstall_system closes
// Allegro's). The leak checker runs at exit and names a block's frames by the
// modules still mapped then: from an unloaded driver it gets "<unknown module>",
// which no suppression can name. Kept loaded, the driver's frames carry its name
// (tests/lsan.supp). The software driver that Xvfb's displays use is loaded and kept
// here; on Debian its file is one of hard links to a single driver for every GPU,
// so keeping it keeps whichever of them GLX loads. Any other driver already loaded
// is kept too: call it again after a display is made to catch one.
inline void PinOpenGLDrivers() {
  static void* const software_driver =
      dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)software_driver;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        static const char suffix[] = "_dri.so";
        const size_t suffix_length = sizeof(suffix) - 1;
        const char* path = info->dlpi_name;
        const size_t length = path ? std::strlen(path) : 0;
        if (length > suffix_length && std::strcmp(path + length - suffix_length, suffix) == 0) {
          dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

#endif
