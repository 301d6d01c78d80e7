// The flashlight in "GameScene 1": F switches it on the desktop (not while paused), the touch
// light button does the same with the on-screen controls.
#include "player/flashlight.h"

#include <gtest/gtest.h>

#include "flow/night_app.h"

using namespace ny;
using namespace ny::flow_test;

TEST(Flashlight, FSwitchesTheCameraLightUnlessPausedAndTheTouchButtonToo) {
  NightApp s;
  Light& lamp = s.object("Player/FirstPersonCharacter").require_component<Light>();
  ASSERT_TRUE(lamp.enabled()) << "it starts on";
  s.app.press(Key::F);
  EXPECT_FALSE(lamp.enabled());
  s.app.press(Key::F);
  EXPECT_TRUE(lamp.enabled());
  s.manager().Pause();
  s.app.press(Key::F);
  EXPECT_TRUE(lamp.enabled()) << "paused";

  NightApp touch({}, true);
  Light& touch_lamp = touch.object("Player/FirstPersonCharacter").require_component<Light>();
  touch.app.press(Key::F);
  EXPECT_TRUE(touch_lamp.enabled()) << "no keyboard with the touch controls";
  ASSERT_TRUE(touch.app.tap("LightButton"));
  touch.frame();
  EXPECT_FALSE(touch_lamp.enabled());
}
