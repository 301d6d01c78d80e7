/*
 * Feeds hand-built SDL events to SdlInputSource::handle and reads the outcome from the Input and
 * AxisRegistry behind it. Small builders fill in the event fields a test needs, and the fixture
 * gives a test a fresh source for an 800 by 600 window with its first frame already open. Calls to
 * begin_frame divide the events into frames. Whether a press, move or release shows up depends on
 * the frame being read, so moving one of these calls changes what a test checks.
 */
#include "platform/input/sdl_input_source.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/axes.h"
#include "platform/input/input.h"

namespace ny {
namespace {

// Events are built by hand: the source only reads them, so no SDL set-up is needed.
SDL_Event key_event(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat;
  return e;
}

SDL_Event button_event(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event motion_event(int x, int y, int dx, int dy, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  e.motion.which = which;
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
SDL_Event finger_event(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event axis_event(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

SDL_Event window_event(Uint8 what, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

class SdlSource : public ::testing::Test {
 protected:
  // Declared before source because members are built in order of declaration, and source is built
  // from in and axes.
  Input in;
  AxisRegistry axes;
  SdlInputSource source{in, &axes};
  void SetUp() override {
    source.set_window_size(800, 600);
    in.begin_frame();
  }
};

TEST_F(SdlSource, ScancodesMapToTheGamesKeys) {
  const std::pair<SDL_Scancode, Key> table[] = {
      {SDL_SCANCODE_A, Key::A},
      {SDL_SCANCODE_Z, Key::Z},
      {SDL_SCANCODE_E, Key::E},
      {SDL_SCANCODE_1, Key::Digit1},
      {SDL_SCANCODE_9, Key::Digit9},
      {SDL_SCANCODE_0, Key::Digit0},
      {SDL_SCANCODE_F1, Key::F1},
      {SDL_SCANCODE_F12, Key::F12},
      {SDL_SCANCODE_ESCAPE, Key::Escape},
      {SDL_SCANCODE_LSHIFT, Key::LeftShift},
      {SDL_SCANCODE_RSHIFT, Key::RightShift},
      {SDL_SCANCODE_LCTRL, Key::LeftCtrl},
      {SDL_SCANCODE_LALT, Key::LeftAlt},
      {SDL_SCANCODE_RETURN, Key::Enter},
      {SDL_SCANCODE_SPACE, Key::Space},
      {SDL_SCANCODE_TAB, Key::Tab},
      {SDL_SCANCODE_BACKSPACE, Key::Backspace},
      {SDL_SCANCODE_UP, Key::Up},
      {SDL_SCANCODE_DOWN, Key::Down},
      {SDL_SCANCODE_LEFT, Key::Left},
      {SDL_SCANCODE_RIGHT, Key::Right},
  };
  for (const auto& [code, key] : table) EXPECT_EQ(SdlInputSource::key_from_scancode(code), key);
  // A scancode without a matching Key gives an empty optional. So do a negative number and one
  // beyond SDL's range, so callers need no range check of their own.
  EXPECT_FALSE(SdlInputSource::key_from_scancode(SDL_SCANCODE_F13).has_value());
  EXPECT_FALSE(SdlInputSource::key_from_scancode(-5).has_value());
  EXPECT_FALSE(SdlInputSource::key_from_scancode(100000).has_value());
}

TEST_F(SdlSource, KeysIgnoreRepeatsAndAQuickTapSurvives) {
  // Press and release arrive within one frame. The press is seen in this frame and the release in
  // the next; applied at once, the release could wipe out the press before the game had read it.
  EXPECT_TRUE(source.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_L)));
  EXPECT_TRUE(source.handle(key_event(SDL_KEYUP, SDL_SCANCODE_L)));
  EXPECT_TRUE(in.key_down(Key::L));
  in.begin_frame();
  EXPECT_TRUE(in.key_up(Key::L));

  in.begin_frame();
  source.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_W));
  in.begin_frame();
  // A held key makes the system send repeats. Counted as presses, they would fire a key_down
  // action again and again.
  source.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_W, 1));
  EXPECT_FALSE(in.key_down(Key::W));
  EXPECT_TRUE(in.key(Key::W));
}

TEST_F(SdlSource, MouseButtonsMotionAndWheel) {
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6));
  source.handle(motion_event(400, 300, 7, -3));  // relative mode: position fixed, motion given
  // Motion adds up within a frame, 7 + 1 = 8 and -3 + 1 = -2, while the position is the last one
  // given.
  source.handle(motion_event(400, 300, 1, 1));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2.0f;
  // Flipped means the system has reversed the scroll direction, so the amount is negated and 2
  // becomes -2.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  source.handle(wheel);
  EXPECT_TRUE(in.mouse_button_down(MouseButton::Left));
  EXPECT_EQ(in.mouse_position(), glm::vec2(400, 300));
  EXPECT_EQ(in.mouse_delta(), glm::vec2(8, -2));
  EXPECT_EQ(in.scroll(), glm::vec2(0, -2));
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(SdlSource, FingersAreScaledToWindowPixelsWithSmallStableIds) {
  // In the 800 by 600 window this is 0.5 * 800 = 400 and 0.25 * 600 = 150. SDL's finger number
  // 1234567 becomes id 0, and 42 becomes id 1.
  source.handle(finger_event(SDL_FINGERDOWN, 9, 1234567, 0.5f, 0.25f));
  source.handle(finger_event(SDL_FINGERDOWN, 9, 42, 0.1f, 0.1f));
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(in.touch(0).id, 0);
  EXPECT_EQ(in.touch(0).position, glm::vec2(400, 150));
  EXPECT_EQ(in.touch(1).id, 1);
  in.begin_frame();
  source.handle(finger_event(SDL_FINGERUP, 9, 1234567, 0.5f, 0.5f));
  EXPECT_EQ(in.find_touch(0)->phase, TouchPhase::Ended);
  EXPECT_EQ(in.find_touch(0)->position, glm::vec2(400, 300));
  // The ended touch stays readable in the frame of its release; after this call its id is free for
  // the next finger.
  in.begin_frame();
  source.handle(finger_event(SDL_FINGERDOWN, 9, 77, 1.0f, 1.0f));
  EXPECT_EQ(in.find_touch(0)->phase, TouchPhase::Began);  // the freed id is reused
  EXPECT_EQ(in.find_touch(0)->position, glm::vec2(800, 600));

  source.handle(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 500));
  in.begin_frame();
  source.handle(finger_event(SDL_FINGERMOTION, 9, 42, 0.5f, 0.5f));
  EXPECT_EQ(in.find_touch(1)->position, glm::vec2(500, 250));
  source.handle(finger_event(SDL_FINGERMOTION, 9, 999, 0.5f, 0.5f));  // never went down
  EXPECT_EQ(in.touch_count(), 2);
}

TEST_F(SdlSource, EachDeviceIsReportedOnceNotAlsoAsTheOther) {
  // SDL can make up a mouse event from a touch and a touch from a mouse, and marks it with these
  // special device ids. Taking both would count one action twice, so the made-up events are
  // dropped.
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID));
  source.handle(motion_event(3, 3, 2, 2, SDL_TOUCH_MOUSEID));
  source.handle(finger_event(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f));
  EXPECT_FALSE(in.mouse_button(MouseButton::Left));
  EXPECT_EQ(in.mouse_delta(), glm::vec2(0, 0));
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(SdlSource, MouseAsTouchMakesTheLeftButtonAFinger) {
  source.set_mouse_as_touch(true);
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100));
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100));
  EXPECT_FALSE(in.mouse_button(MouseButton::Left));
  EXPECT_TRUE(in.mouse_button(MouseButton::Right));
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);

  in.begin_frame();
  // The drag moves the finger from 100, 100 to 130, 90 and still counts as mouse motion.
  source.handle(motion_event(130, 90, 30, -10));
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.touch(0).delta, glm::vec2(30, -10));
  EXPECT_EQ(in.mouse_delta(), glm::vec2(30, -10));

  in.begin_frame();
  source.handle(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 90));
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  in.begin_frame();
  source.handle(motion_event(140, 90, 10, 0));  // hovering is not dragging
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(SdlSource, FocusLossReleasesKeysAndFingersAndIsLeftToTheCallerToo) {
  source.set_mouse_as_touch(true);
  source.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_W));
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  source.handle(finger_event(SDL_FINGERDOWN, 3, 8, 0.5f, 0.5f));
  in.begin_frame();
  // The result is false although the event was acted on, so the caller can handle the loss of
  // focus as well. The two touches are the mouse acting as a finger and the real finger. They are
  // cancelled, not ended, so the game can tell them from a finger that was lifted.
  EXPECT_FALSE(source.handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST)));
  EXPECT_TRUE(in.key_up(Key::W));
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Canceled);
  in.begin_frame();
  // Lifting what went down before the focus went: nothing is left to end.
  source.handle(finger_event(SDL_FINGERUP, 3, 8, 0.5f, 0.5f));
  source.handle(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
  EXPECT_EQ(in.touch_count(), 0);
  source.handle(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).id, 0);
}

TEST_F(SdlSource, LeftStickFeedsTheMovementAxesWithADeadZone) {
  source.handle(axis_event(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  // SDL's vertical stick axis grows downwards, so the sign is turned round to make forward +1.
  source.handle(axis_event(SDL_CONTROLLER_AXIS_LEFTY, -32768));  // pushed forward
  EXPECT_FLOAT_EQ(axes.get_axis_raw("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(axes.get_axis_raw("Vertical"), 1.0f);
  source.handle(axis_event(SDL_CONTROLLER_AXIS_LEFTX, 3000));  // inside the dead zone
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), 0.0f);
  // Reading 0.6 as 0.5 fits a dead zone of 0.2 with the rest stretched over the full range: (0.6 -
  // 0.2) / (1 - 0.2) = 0.5. Without the stretch the value would jump as the stick leaves the zone.
  source.handle(axis_event(SDL_CONTROLLER_AXIS_LEFTX, -19660));  // 0.6 deflection
  EXPECT_NEAR(axes.get_axis_raw("Horizontal"), -0.5f, 1e-3f);

  // The stick was last seen pushed, and a pad that is gone sends no further motion. Its removal
  // has to reset the axes, or they would keep their old values.
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  source.handle(removed);
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), 0.0f);
  EXPECT_EQ(axes.get_axis_raw("Vertical"), 0.0f);

  // The axis registry is optional; without one the stick event still counts as handled.
  SdlInputSource without_axes(in);
  EXPECT_TRUE(without_axes.handle(axis_event(SDL_CONTROLLER_AXIS_LEFTX, 32767)));
}

SDL_Event pad_button(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = button;
  return e;
}

TEST_F(SdlSource, GamepadButtonsPressTheActionsControlsWhateverTheKeyboardsBindings) {
  // The player moved the action to R: the pad's A still uses, and no key E is needed.
  Bindings b;
  b.bind("action", Control::of(Key::R));
  b.apply(in);
  struct Case {
    Uint8 button;
    bool (*pressed)(const Input&);
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, [](const Input& i) { return i.key_down(Key::E); }},
      {SDL_CONTROLLER_BUTTON_X, [](const Input& i) { return i.key_down(Key::F); }},
      {SDL_CONTROLLER_BUTTON_Y, [](const Input& i) { return i.key_down(Key::U); }},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, [](const Input& i) { return i.key(Key::LeftShift); }},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
       [](const Input& i) { return i.mouse_button_down(MouseButton::Left); }},
      {SDL_CONTROLLER_BUTTON_START, [](const Input& i) { return i.key_down(Key::Escape); }},
  };
  for (const Case& c : cases) {
    // Converted to int because a Uint8 would print as a character.
    SCOPED_TRACE(int(c.button));
    in.begin_frame();
    EXPECT_TRUE(source.handle(pad_button(SDL_CONTROLLERBUTTONDOWN, c.button)));
    EXPECT_TRUE(c.pressed(in));
    EXPECT_TRUE(in.pad_in_use());
    in.begin_frame();
    source.handle(pad_button(SDL_CONTROLLERBUTTONUP, c.button));
    // The release is checked one frame later. LeftShift is read as held and not as newly pressed,
    // so here it must really be up.
    in.begin_frame();
    EXPECT_FALSE(c.pressed(in));
  }
  // The right trigger fires once pulled past half way.
  SDL_Event pull{};
  pull.type = SDL_CONTROLLERAXISMOTION;
  pull.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  pull.caxis.value = 30000;
  // The right shoulder button gives the same left click and was released in the loop, so a press
  // seen now comes from the trigger. 30000 out of 32767 is about 0.92.
  in.begin_frame();
  source.handle(pull);
  EXPECT_TRUE(in.mouse_button_down(MouseButton::Left));
  // A key press hands the hints back to the keyboard.
  source.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_W));
  EXPECT_FALSE(in.pad_in_use());
  EXPECT_EQ(pad_glyph(Control::of(Key::E)), "A");
}

}  // namespace
}  // namespace ny
