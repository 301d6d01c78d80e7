// Under the sanitizers the leak check runs when a test program exits. Mesa and libdbus keep
// caches for the life of the process; once the last window closes, SDL shuts video down and
// unloads the GL driver, and those caches then show as leaks from an unknown module, failing
// every windowed test. So, with a display, video and the GL library stay loaded for the whole
// run, and libdbus's one allocation kept for the process is named as known.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

class KeepVideoLoaded : public testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
  }
};

[[maybe_unused]] testing::Environment* const keep_video =
    testing::AddGlobalTestEnvironment(new KeepVideoLoaded);

}  // namespace
