/*
 * Checks that opening a window fails with a reason when no display can be reached, and that an
 * opened one reports its size and switches fullscreen. The case without a display starts this same
 * program again with a changed environment and a filter for one test, then judges the child by its
 * exit status and printed result. The child test skips itself unless the parent's marker variable
 * is set.
 */
#include "platform/render/window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/gl_rig.h"

extern char** environ;

namespace ny {
namespace {

// Runs inside a copy of this test program started without a display (see below); skipped
// otherwise, since a process that already opened a window keeps SDL's video running.
TEST(WindowWithoutDisplayChild, OpenReturnsAReason) {
  if (!std::getenv("NY_RENDER_TEST_CHILD")) GTEST_SKIP() << "runs in a child process only";
  WindowOpenResult opened = Window::open({});
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.window, nullptr);
  EXPECT_NE(opened.error.find("window:"), std::string::npos) << opened.error;
}

TEST(WindowTest, WithoutADisplayOpenReturnsAnErrorTextInsteadOfCrashing) {
  char self[4096] = {};
  // readlink adds no terminating zero; the zeroed buffer and the one byte held back supply it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("SDL_VIDEODRIVER=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  // Only X11 is tried, so a console with a GPU cannot open a real screen here.
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("NY_RENDER_TEST_CHILD=1");
  // These pointers reach into the strings of env, so they are taken only once env has stopped
  // growing: a reallocation would leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out_path =
      testing::TempDir() + "window_child_" + std::to_string(getpid()) + ".txt";
  std::string arg0 = self, arg1 = "--gtest_filter=WindowWithoutDisplayChild.*";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(out_path);
  std::stringstream output;
  output << in.rdbuf();
  std::remove(out_path.c_str());
  // A child killed by a signal fails here; the exit status below has meaning only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status)) << output.str();
  EXPECT_EQ(WEXITSTATUS(status), 0) << output.str();
  // A skipped test also exits with 0, so the printed count is what proves that the child ran its
  // check.
  EXPECT_NE(output.str().find("[  PASSED  ] 1 test"), std::string::npos) << output.str();
}

TEST(WindowTest, OpensWithASizeAndTogglesDesktopFullscreen) {
  if (!test::have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  WindowOpenResult opened = test::open_test_window("Night Yard window test", 320, 200);
  ASSERT_TRUE(opened) << opened.error;
  Window& window = *opened.window;
  EXPECT_NE(window.sdl_window(), nullptr);
  EXPECT_EQ(window.size(), glm::ivec2(320, 200));
  EXPECT_GE(window.drawable_size().x, 320);
  EXPECT_FALSE(window.fullscreen());
  // The result tells whether the switch worked, not the new state: set_fullscreen(false) below
  // gives true as well.
  EXPECT_TRUE(window.toggle_fullscreen());
  EXPECT_TRUE(window.fullscreen());
  EXPECT_TRUE(window.set_fullscreen(false));
  EXPECT_FALSE(window.fullscreen());
  window.set_title("renamed");
  window.swap();
}

}  // namespace
}  // namespace ny
