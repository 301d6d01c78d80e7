/*
 * Drives the sound switch in a full app from four stored states: absent, 1, 0 and 5. The store is
 * seeded before the app starts, the first frame brings the switch to its starting state, and two
 * presses then flip it. Pictures, audio volume and store file must agree after each press.
 */
#include "flow/sound_setting.h"

#include <gtest/gtest.h>

#include "flow/stored_keys.h"
#include "flow_fixture.h"
#include "platform/ui/button.h"

namespace ny::flow_test {
namespace {

TEST(SoundSetting, TheSwitchStartsFromTheStoreAndEachPressStoresAndSwapsThePictures) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    bool starts_on;
  };
  const Case cases[] = {
      {"fresh install", std::nullopt, true},
      {"stored 1", 1, true},
      {"stored 0", 0, false},
      {"stored 5 counts as off", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // Committed and closed in its own scope before FlowApp opens the same path; the fresh install
    // case writes nothing.
    if (c.stored) {
      PrefStore s(dir.store());
      s.set_int(keys::kSound, *c.stored);
      s.commit_now();
    }
    FlowApp f("Empty", dir.store());
    ASSERT_TRUE(f.started());
    GameObject& button = f.world().create_object("SoundButton");
    GameObject& on = f.world().create_object("SoundOn", &button);
    GameObject& off = f.world().create_object("SoundOff", &button);
    auto& s = button.add_component<SoundSetting>();
    s.picSoundOn = on.handle();
    s.picSoundOff = off.handle();
    f.frame();  // first run

    bool expect_on = c.starts_on;
    // Captures expect_on by reference, so each call compares with its latest value.
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(on.active_self(), expect_on);
      EXPECT_EQ(off.active_self(), !expect_on);
      EXPECT_FLOAT_EQ(f.app().audio().volume(), expect_on ? 1.f : 0.f);
    };
    check("at first run");
    // Two presses go there and back: a stored 5 starts as off, becomes 1, then 0.
    for (int press = 0; press < 2; ++press) {
      s.SoundOnOff();
      expect_on = !expect_on;
      check("after a press");
      f.frame();  // the save reaches the file at the end of the frame
      EXPECT_EQ(read_store_file(dir.store()).at("Sound"),
                (StoredValue{"int", expect_on ? 1.0 : 0.0}));
    }
  }
}

}  // namespace
}  // namespace ny::flow_test
