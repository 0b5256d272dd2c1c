// Linked into every test program that may open an OpenGL display, whether through
// a test fixture or through the backend's own system, and run before main: a
// display made anywhere in the process, or in a child it forks, then finds its
// driver already kept (OpenGLDriverPin.hpp).
#include "OpenGLDriverPin.hpp"

namespace {

[[maybe_unused]] const bool pinned_at_start = (PinOpenGLDrivers(), true);

}  // namespace
