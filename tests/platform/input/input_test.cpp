/*
 * Checks how raw key, mouse and touch events become per-frame state. Events arrive after
 * begin_frame and add to the current frame; the next begin_frame clears edges, motion and scroll,
 * and drops touches that have ended. A press and release inside one frame are spread over two, so
 * that code polling once a frame sees both. Keys and mouse buttons are compared through the same
 * small triple of edges, while touches are followed by id and phase.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>

namespace ny {
namespace {

// The expected values below are written in this order: went down this frame, is held, went up this
// frame.
struct Edges {
  bool down, held, up;
  bool operator==(const Edges&) const = default;
};

// Lets the test library print the three flags when a comparison fails; it has to be in the
// namespace of Edges to be found.
std::ostream& operator<<(std::ostream& os, const Edges& e) {
  return os << "{down " << e.down << ", held " << e.held << ", up " << e.up << "}";
}

Edges edges(const Input& in, Key k) { return {in.key_down(k), in.key(k), in.key_up(k)}; }
Edges edges(const Input& in, MouseButton b) {
  return {in.mouse_button_down(b), in.mouse_button(b), in.mouse_button_up(b)};
}

TEST(KeyNames, EveryKeyRoundTripsThroughItsNameInAnyCase) {
  // Casting the index relies on the keys being numbered from 0 without gaps up to kKeyCount.
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const auto key = static_cast<Key>(i);
    std::string name(key_name(key));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(key_from_name(name), key) << name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(key_from_name(name), key) << name;
  }
}

TEST(KeyNames, ScriptNamesMapToTheKeysTheGameUses) {
  const std::pair<const char*, Key> table[] = {
      {"E", Key::E},
      {"Escape", Key::Escape},
      {"L", Key::L},
      {"LeftShift", Key::LeftShift},
      {"leftshift", Key::LeftShift},
      {"W", Key::W},
      {"Space", Key::Space},
      {"Up", Key::Up},
      {"F3", Key::F3},
      {"F12", Key::F12},
      {"7", Key::Digit7},
      {"0", Key::Digit0},
  };
  for (const auto& [name, key] : table) EXPECT_EQ(key_from_name(name), key) << name;
  // Names must match in full apart from case: no abbreviations, no trimming of the trailing space,
  // and a byte outside ASCII is simply unknown.
  for (const char* bad : {"", "Shift", "F13", "LeftShift ", "Esc", "10", "\xff"}) {
    EXPECT_FALSE(key_from_name(bad).has_value()) << bad;
  }
  EXPECT_EQ(mouse_button_from_name("LEFT"), MouseButton::Left);
  EXPECT_EQ(mouse_button_from_name("middle"), MouseButton::Middle);
  EXPECT_FALSE(mouse_button_from_name("Fourth").has_value());
}

TEST(InputKeys, EdgesFollowDownHeldAndUpOverFrames) {
  Input in;
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::E), (Edges{false, false, false}));
  in.on_key(Key::E, true);
  EXPECT_EQ(edges(in, Key::E), (Edges{true, true, false}));
  in.begin_frame();
  in.on_key(Key::E, true);  // a repeat is not a new press
  EXPECT_EQ(edges(in, Key::E), (Edges{false, true, false}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::E), (Edges{false, true, false}));
  in.on_key(Key::E, false);
  // The up edge shows in the frame of the release itself, together with held turning false.
  EXPECT_EQ(edges(in, Key::E), (Edges{false, false, true}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::E), (Edges{false, false, false}));
  in.on_key(Key::E, false);  // release of a key that is not down
  EXPECT_EQ(edges(in, Key::E), (Edges{false, false, false}));
  EXPECT_EQ(edges(in, Key::L), (Edges{false, false, false}));
}

TEST(InputKeys, TapWithinOneFrameIsDownThisFrameAndUpTheNext) {
  Input in;
  in.begin_frame();
  in.on_key(Key::Escape, true);
  in.on_key(Key::Escape, false);
  // The release is held back, so the key still reads as held in the frame of the tap. It surfaces
  // after the next begin_frame without a further event.
  EXPECT_EQ(edges(in, Key::Escape), (Edges{true, true, false}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::Escape), (Edges{false, false, true}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::Escape), (Edges{false, false, false}));
}

TEST(InputKeys, DownUpDownWithinOneFrameStaysHeld) {
  Input in;
  in.begin_frame();
  in.on_key(Key::W, true);
  in.on_key(Key::W, false);
  in.on_key(Key::W, true);
  // The second press cancels the release that was held back, so no up edge appears in this frame
  // or the next.
  EXPECT_EQ(edges(in, Key::W), (Edges{true, true, false}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::W), (Edges{false, true, false}));
}

TEST(InputKeys, ReleaseAndPressAgainWithinOneFrameReportsBothEdges) {
  Input in;
  in.begin_frame();
  in.on_key(Key::E, true);
  in.begin_frame();
  in.on_key(Key::E, false);
  in.on_key(Key::E, true);
  // Unlike the case above, the key was already held when the frame began, so its release is
  // reported at once and the new press adds a down edge beside it.
  EXPECT_EQ(edges(in, Key::E), (Edges{true, true, true}));
  in.begin_frame();
  EXPECT_EQ(edges(in, Key::E), (Edges{false, true, false}));
}

TEST(InputMouse, ButtonsHaveTheSameEdgesAsKeys) {
  Input in;
  in.begin_frame();
  in.on_mouse_button(MouseButton::Left, true);
  in.on_mouse_button(MouseButton::Left, false);
  in.on_mouse_button(MouseButton::Right, true);
  EXPECT_EQ(edges(in, MouseButton::Left), (Edges{true, true, false}));
  EXPECT_EQ(edges(in, MouseButton::Right), (Edges{true, true, false}));
  EXPECT_EQ(edges(in, MouseButton::Middle), (Edges{false, false, false}));
  in.begin_frame();
  EXPECT_EQ(edges(in, MouseButton::Left), (Edges{false, false, true}));
  // Left was tapped and is now up, while Right was never released and stays held.
  EXPECT_EQ(edges(in, MouseButton::Right), (Edges{false, true, false}));
}

TEST(InputMouse, MotionAndScrollSumWithinAFrameAndClearAtTheNext) {
  Input in;
  in.begin_frame();
  // Position and motion are separate arguments. The last position wins, but the motions add up: 3
  // + 2 = 5 and -1 - 2 = -3, which is not the difference between the two positions.
  in.on_mouse_motion(10, 20, 3, -1);
  in.on_mouse_motion(12, 18, 2, -2);
  in.on_scroll(0, 1);
  in.on_scroll(0, 2);
  EXPECT_EQ(in.mouse_position(), glm::vec2(12, 18));
  EXPECT_EQ(in.mouse_delta(), glm::vec2(5, -3));
  EXPECT_EQ(in.scroll(), glm::vec2(0, 3));
  in.begin_frame();
  EXPECT_EQ(in.mouse_position(), glm::vec2(12, 18));
  EXPECT_EQ(in.mouse_delta(), glm::vec2(0, 0));
  EXPECT_EQ(in.scroll(), glm::vec2(0, 0));
}

TEST(InputFocus, LosingFocusReleasesEverythingHeld) {
  Input in;
  in.begin_frame();
  in.on_key(Key::W, true);
  in.on_key(Key::LeftShift, true);
  in.on_mouse_button(MouseButton::Left, true);
  in.on_touch(4, TouchPhase::Began, 10, 10);
  in.begin_frame();
  // The presses are a frame old by now, so their up edges appear at once. The touch is canceled
  // rather than ended, and stays listed until the next begin_frame so that it can be noticed.
  in.on_focus_lost();
  EXPECT_EQ(edges(in, Key::W), (Edges{false, false, true}));
  EXPECT_EQ(edges(in, Key::LeftShift), (Edges{false, false, true}));
  EXPECT_EQ(edges(in, MouseButton::Left), (Edges{false, false, true}));
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Canceled);
  in.begin_frame();
  EXPECT_FALSE(in.key(Key::W));
  EXPECT_EQ(in.touch_count(), 0);
}

TEST(InputFocus, AKeyPressedInTheFrameFocusIsLostStillCountsAsPressed) {
  Input in;
  in.begin_frame();
  in.on_key(Key::E, true);
  in.on_focus_lost();
  EXPECT_TRUE(in.key_down(Key::E));
  in.begin_frame();
  // The release forced by the focus loss is delayed just like that of a tap.
  EXPECT_EQ(edges(in, Key::E), (Edges{false, false, true}));
}

class InputTouches : public ::testing::Test {
 protected:
  Input in;
  void SetUp() override { in.begin_frame(); }
  // A finger that is not listed also gives Canceled, so this result alone does not prove that the
  // touch exists.
  TouchPhase phase_of(int id) {
    const Touch* t = in.find_touch(id);
    return t ? t->phase : TouchPhase::Canceled;
  }
};

TEST_F(InputTouches, LifecycleOverFrames) {
  in.on_touch(7, TouchPhase::Began, 100, 200);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).id, 7);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.touch(0).position, glm::vec2(100, 200));
  EXPECT_EQ(in.touch(0).delta, glm::vec2(0, 0));

  in.begin_frame();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
  in.on_touch(7, TouchPhase::Moved, 110, 190);
  in.on_touch(7, TouchPhase::Moved, 115, 185);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.touch(0).position, glm::vec2(115, 185));
  // The delta runs from where the finger was when the frame began, not from the previous event:
  // 115 - 100 and 185 - 200.
  EXPECT_EQ(in.touch(0).delta, glm::vec2(15, -15));

  in.begin_frame();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(in.touch(0).delta, glm::vec2(0, 0));
  in.on_touch(7, TouchPhase::Ended, 120, 185);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  // Lifting can also move the finger, here from 115 to 120, and the touch stays listed for this
  // one frame.
  EXPECT_EQ(in.touch(0).delta, glm::vec2(5, 0));

  in.begin_frame();
  EXPECT_EQ(in.touch_count(), 0);
  EXPECT_EQ(in.find_touch(7), nullptr);
}

TEST_F(InputTouches, TapWithinOneFrameBeginsThisFrameAndEndsTheNext) {
  in.on_touch(1, TouchPhase::Began, 50, 60);
  in.on_touch(1, TouchPhase::Moved, 55, 60);
  in.on_touch(1, TouchPhase::Ended, 58, 62);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.touch(0).position, glm::vec2(50, 60));  // where it went down

  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(0).position, glm::vec2(58, 62));
  // The move to 55 and the lift at 58 were both kept back, so the delta covers the whole way from
  // the down: 58 - 50 and 62 - 60.
  EXPECT_EQ(in.touch(0).delta, glm::vec2(8, 2));
  in.begin_frame();
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(InputTouches, MoveInTheFrameOfTheDownIsReportedNextFrame) {
  in.on_touch(2, TouchPhase::Began, 0, 0);
  in.on_touch(2, TouchPhase::Moved, 30, 40);
  // A touch shows its starting point for the whole of its first frame; the move is stored and
  // becomes the next frame's delta.
  EXPECT_EQ(in.touch(0).position, glm::vec2(0, 0));
  in.begin_frame();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.touch(0).delta, glm::vec2(30, 40));
}

TEST_F(InputTouches, SeveralFingersKeepTheirOrderAndIds) {
  in.on_touch(3, TouchPhase::Began, 1, 1);
  in.on_touch(5, TouchPhase::Began, 2, 2);
  in.begin_frame();
  in.on_touch(3, TouchPhase::Ended, 1, 1);
  in.on_touch(9, TouchPhase::Began, 3, 3);
  ASSERT_EQ(in.touch_count(), 3);
  EXPECT_EQ(in.touch(0).id, 3);
  EXPECT_EQ(in.touch(1).id, 5);
  EXPECT_EQ(in.touch(2).id, 9);
  EXPECT_EQ(phase_of(3), TouchPhase::Ended);
  EXPECT_EQ(phase_of(5), TouchPhase::Stationary);
  EXPECT_EQ(phase_of(9), TouchPhase::Began);
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 2);
  // Once finger 3 is dropped, the others move down one index. An index is therefore good for one
  // frame, and a finger must be followed by its id.
  EXPECT_EQ(in.touch(0).id, 5);
  EXPECT_EQ(in.touch(1).id, 9);
}

TEST_F(InputTouches, AnIdReusedInTheFrameItEndedIsANewTouch) {
  in.on_touch(1, TouchPhase::Began, 0, 0);
  in.begin_frame();
  in.on_touch(1, TouchPhase::Ended, 0, 0);
  in.on_touch(1, TouchPhase::Began, 70, 80);
  // The ended touch and the new one share an id and are both listed, so counting by id alone would
  // miss one.
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Began);
  EXPECT_EQ(phase_of(1), TouchPhase::Began);  // the live one wins the lookup
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).position, glm::vec2(70, 80));
}

TEST_F(InputTouches, EventsForFingersThatAreNotDownAndBadIndicesAreHarmless) {
  in.on_touch(4, TouchPhase::Moved, 1, 1);
  in.on_touch(4, TouchPhase::Ended, 1, 1);
  EXPECT_EQ(in.touch_count(), 0);
  // An index out of range, negative or too large, yields a placeholder with id -1 and phase
  // Canceled instead of failing.
  EXPECT_EQ(in.touch(0).id, -1);
  EXPECT_EQ(in.touch(-3).id, -1);
  in.on_touch(4, TouchPhase::Began, 1, 1);
  in.on_touch(4, TouchPhase::Began, 5, 5);  // a second down is a move, not a second finger
  EXPECT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(7).phase, TouchPhase::Canceled);
}

}  // namespace
}  // namespace ny
