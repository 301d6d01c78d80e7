/*
 * Steps a ScriptPlayer against a real Input one frame at a time and checks what a game would read
 * after each frame. Script text goes through parse_script into a Script, the player runs it as
 * frames pass, and the effects show up as key, mouse and touch state, recorded hook calls or
 * logged errors. The fixture holds the Input and the hook record, which gtest builds anew for each
 * test. Each frame must call begin_frame before step, since the checks read the edges that step
 * has just fed.
 */
#include "platform/input/script_player.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace ny {
namespace {

// The frame counts in the wait tests rest on this step: 0.5 s takes 30 frames and 1 s takes 60.
constexpr float kScriptDt = 1.0f / 60.0f;

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. The name
// play.txt comes back as the prefix of the error messages checked below.
Script parsed(const std::string& text) {
  ScriptParseResult r = parse_script(text, "play.txt");
  EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
  return r.script;
}

// Steps frames the way the frame loop does: begin the frame, then let the script feed it.
class Player : public ::testing::Test {
 protected:
  Input in;
  std::vector<std::string> calls;
  // Read when a hook runs, not when the hooks are built. The quit hook ignores it and returns
  // true.
  bool hooks_succeed = true;

  // The lambdas capture the fixture and append to its calls in the order they run, so a player
  // holding them must not outlive the test.
  ScriptHooks recording_hooks() {
    ScriptHooks h;
    h.on_tap = [this](const std::string& name) {
      calls.push_back("tap:" + name);
      return hooks_succeed;
    };
    h.on_warp = [this](const std::string& name) {
      calls.push_back("warp:" + name);
      return hooks_succeed;
    };
    h.on_call = [this](const std::string& p, const std::string& c, const std::string& o) {
      calls.push_back("call:" + p + "|" + c + "|" + o);
      return hooks_succeed;
    };
    h.on_quit = [this] {
      calls.push_back("quit");
      return true;
    };
    return h;
  }

  void frame(ScriptPlayer& player, float dt = kScriptDt) {
    in.begin_frame();
    player.step(in, dt);
  }

  // Frames until `done` holds, at most `limit`; the number of the frame it first held in
  // (1 = the first frame), or -1.
  template <typename Done>
  int frames_until(ScriptPlayer& player, Done done, int limit = 1000) {
    // The condition is tested after each frame, so frames the caller has already run are not
    // counted and the result is never 0. The limit keeps a stuck script from hanging the test.
    for (int i = 1; i <= limit; ++i) {
      frame(player);
      if (done()) return i;
    }
    return -1;
  }
};

TEST_F(Player, PressIsDownOneFrameAndUpTheNext) {
  // The script has no release: the player lifts the key itself in frame 2. By frame 3 the up edge
  // is gone too.
  ScriptPlayer player(parsed("press E\nwait 5f\n"), {});
  frame(player);
  EXPECT_TRUE(in.key_down(Key::E));
  EXPECT_TRUE(in.key(Key::E));
  frame(player);
  EXPECT_FALSE(in.key_down(Key::E));
  EXPECT_FALSE(in.key(Key::E));
  EXPECT_TRUE(in.key_up(Key::E));
  frame(player);
  EXPECT_FALSE(in.key_up(Key::E));
}

TEST_F(Player, PressingTwiceAFrameApartGivesTwoPresses) {
  ScriptPlayer player(parsed("press Escape\nwait 1f\npress Escape\n"), {});
  int presses = 0;
  // Five frames leave room for both presses and their releases, so the key must also end up.
  for (int i = 0; i < 5; ++i) {
    frame(player);
    presses += in.key_down(Key::Escape) ? 1 : 0;
  }
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(in.key(Key::Escape));
}

TEST_F(Player, HoldStaysDownUntilRelease) {
  ScriptPlayer player(parsed("hold LeftShift\nwait 10f\nrelease LeftShift\n"), {});
  frame(player);
  EXPECT_TRUE(in.key_down(Key::LeftShift));
  const int released = frames_until(player, [&] { return in.key_up(Key::LeftShift); });
  EXPECT_EQ(released, 10);  // ten frames after the one that held it
  EXPECT_TRUE(player.finished());
}

TEST_F(Player, WaitsCountFramesOrRealSeconds) {
  struct Case {
    const char* wait;
    int frames_until_next;
  };
  // A wait shorter than one frame still costs a whole one: 0.01 s is less than 1/60 s, yet the
  // release comes one frame later. A zero wait costs none.
  const Case cases[] = {
      {"wait 3f", 3},  {"wait 1f", 1},    {"wait 0f", 0}, {"wait 0.5s", 30},
      {"wait 1s", 60}, {"wait 0.01s", 1}, {"wait 0s", 0},
  };
  // All cases share the fixture's Input, so it is replaced each time; otherwise a key state from
  // one case could reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    in = Input{};
    ScriptPlayer player(parsed(std::string("hold W\n") + c.wait + "\nrelease W\n"), {});
    frame(player);
    ASSERT_TRUE(in.key_down(Key::W));
    // With a zero wait, hold and release both run in the first frame. The down edge still shows
    // there, and the script is already finished, so there is no later frame to count.
    if (c.frames_until_next == 0) {
      EXPECT_TRUE(in.key_down(Key::W));
      EXPECT_TRUE(player.finished());
      continue;
    }
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(frames_until(player, [&] { return in.key_up(Key::W); }), c.frames_until_next);
    EXPECT_TRUE(player.finished());
  }
}

TEST_F(Player, SecondsFollowTheRealFrameTimeGiven) {
  ScriptPlayer player(parsed("wait 1s\npress E\n"), {});
  frame(player, 0.1f);  // the frame that starts the wait does not count
  int frames = 0;
  // Four steps of 0.25 add up to exactly 1.0 in binary floating point, so the press lands in the
  // fourth without rounding trouble. The bound of 100 ends the loop if it never comes.
  while (!in.key_down(Key::E) && frames < 100) {
    frame(player, 0.25f);
    ++frames;
  }
  EXPECT_EQ(frames, 4);
  // Bad frame times count as no time.
  ScriptPlayer stalled(parsed("wait 1s\n"), {});
  frame(stalled);
  for (float dt : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) frame(stalled, dt);
  EXPECT_FALSE(stalled.finished());
}

TEST_F(Player, TrailingWaitKeepsTheScriptRunning) {
  ScriptPlayer player(parsed("press E\nwait 2f\n"), {});
  frame(player);
  EXPECT_FALSE(player.finished());
  // The frame with the press also starts the wait, so the end comes two frames after it, in the
  // third overall.
  EXPECT_EQ(frames_until(player, [&] { return player.finished(); }), 2);
  ScriptPlayer empty(Script{}, {});
  EXPECT_TRUE(empty.finished());
  frame(empty);  // stepping a finished script is harmless
}

TEST_F(Player, MouseAndTouchCommandsFeedTheInput) {
  ScriptPlayer player(parsed("mouse_move 10 -4\nmouse_move 5 0\nmouse_down LEFT\n"
                             "touch_down 2 100 200\nwait 1f\n"
                             "mouse_up LEFT\ntouch_move 2 130 180\nwait 1f\n"
                             "touch_up 2\n"),
                      {});
  // Everything before the first wait runs in this one frame, so the two moves add up: 10 + 5
  // across and -4 + 0 down.
  frame(player);
  EXPECT_EQ(in.mouse_delta(), glm::vec2(15, -4));
  EXPECT_EQ(in.mouse_position(), glm::vec2(15, -4));
  EXPECT_TRUE(in.mouse_button_down(MouseButton::Left));
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).id, 2);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.touch(0).position, glm::vec2(100, 200));

  // The delta covers this frame only: from (100, 200) to (130, 180) is (30, -20). The argument of
  // touch() is an index into the current touches, while the script's finger number is in id.
  frame(player);
  EXPECT_EQ(in.mouse_delta(), glm::vec2(0, 0));
  EXPECT_TRUE(in.mouse_button_up(MouseButton::Left));
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.touch(0).delta, glm::vec2(30, -20));

  // touch_up gives no position, so the ended touch keeps the last one, and it still counts as a
  // touch in the frame it ends.
  frame(player);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(0).position, glm::vec2(130, 180));
  EXPECT_TRUE(player.finished());
}

TEST_F(Player, TouchTapInOneFrameEndsWhereTheFingerLastWas) {
  ScriptPlayer player(parsed("touch_down 0 10 10\ntouch_move 0 40 50\ntouch_up 0\nwait 3f\n"), {});
  // All three touch commands run in this frame, but the end is shown only in the next, so code
  // reading once per frame sees both Began and Ended.
  frame(player);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  frame(player);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(0).position, glm::vec2(40, 50));
}

TEST_F(Player, FingerMistakesAreLoggedWithTheLineAndTheScriptGoesOn) {
  LogCapture log;
  ScriptPlayer player(parsed("touch_up 1\ntouch_move 4 1 1\ntouch_down 0 1 1\n"
                             "touch_down 0 2 2\npress E\n"),
                      {});
  frame(player);
  EXPECT_TRUE(in.key_down(Key::E));
  EXPECT_EQ(player.failures(), 3);
  const auto errors = log.lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "play.txt:1: touch_up 1: finger 1 is not down");
  EXPECT_EQ(errors[1], "play.txt:2: touch_move 4 1 1: finger 4 is not down");
  EXPECT_EQ(errors[2], "play.txt:4: touch_down 0 2 2: finger 0 is already down");
}

TEST_F(Player, HooksGetTheirArgumentsInOrder) {
  ScriptPlayer player(parsed("tap Start Button\nwarp Exit Gate\nwait 1f\n"
                             "call \"Canvas/Pause Panel/Resume\" GameManager Resume\n"
                             "quit\npress E\n"),
                      recording_hooks());
  frame(player);
  EXPECT_EQ(calls, (std::vector<std::string>{"tap:Start Button", "warp:Exit Gate"}));
  EXPECT_FALSE(player.finished());
  EXPECT_EQ(player.current_line(), 4);
  frame(player);
  EXPECT_EQ(calls, (std::vector<std::string>{"tap:Start Button", "warp:Exit Gate",
                                             "call:Canvas/Pause Panel/Resume|GameManager|Resume",
                                             "quit"}));
  EXPECT_TRUE(player.quit_called());
  EXPECT_TRUE(player.finished());
  EXPECT_EQ(player.current_line(), 0);
  frame(player);
  EXPECT_FALSE(in.key_down(Key::E));  // nothing runs after quit
  EXPECT_EQ(player.failures(), 0);
}

TEST_F(Player, FailedMissingOrThrowingHooksAreErrorsWithTheLine) {
  LogCapture log;
  hooks_succeed = false;
  ScriptHooks hooks = recording_hooks();
  hooks.on_warp = nullptr;
  ScriptPlayer player(parsed("tap Nowhere\n# comment\nwarp Exit\ncall A B C\npress E\n"), hooks);
  frame(player);
  EXPECT_TRUE(in.key_down(Key::E));  // the script goes on after a failure
  EXPECT_EQ(player.failures(), 3);
  const auto errors = log.lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "play.txt:1: tap Nowhere: failed");
  EXPECT_EQ(errors[1], "play.txt:3: warp Exit: nothing handles warp here");
  EXPECT_EQ(errors[2], "play.txt:4: call A B C: failed");

  log.clear();
  ScriptHooks throwing;
  // The player catches the exception, adds its text after "failed: " and goes on to quit in the
  // same frame.
  throwing.on_call = [](const std::string&, const std::string&, const std::string& op) -> bool {
    throw std::runtime_error("no operation " + op);
  };
  ScriptPlayer thrower(parsed("call GameManager GameManager Nope\nquit\n"), throwing);
  frame(thrower);
  EXPECT_EQ(log.lines(LogLevel::Error),
            (std::vector<std::string>{
                "play.txt:1: call GameManager GameManager Nope: failed: no operation Nope"}));
  EXPECT_TRUE(thrower.quit_called());  // quit needs no hook
}

}  // namespace
}  // namespace ny
