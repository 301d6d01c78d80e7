#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "platform/audio/device_null.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace ny;

namespace {

struct AudioFixture : ::testing::Test {
  AudioSystem audio;  // the null device
  World w;
  LogCapture log;
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      w.run_frame(1 / 60.f);
      audio.update(1 / 60.0);
    }
  }
};

}  // namespace

TEST_F(AudioFixture, VolumeIsClampedAndASourcePlaysItsClipToTheEnd) {
  auto& o = w.create_object("speaker");
  auto& s = o.add_component<AudioSource>();
  s.set_volume(1.7f);
  EXPECT_EQ(s.volume, 1.0f);
  s.set_volume(-3);
  EXPECT_EQ(s.volume, 0.0f);
  s.set_clip(ClipLibrary::instance().get("key_pickup"));
  ASSERT_TRUE(s.clip);
  const double len = s.clip->length();
  ASSERT_GT(len, 0.05);
  s.play();
  frames(1);
  EXPECT_TRUE(s.is_playing());
  EXPECT_GT(s.time(), 0.0);
  frames(static_cast<int>(len * 60) + 3);
  EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioFixture, OneShotsOverlapAndTheGlobalPauseHoldsEverything) {
  auto& s = w.create_object("speaker").add_component<AudioSource>();
  auto clip = ClipLibrary::instance().get("footstep_gravel_1");
  s.play_one_shot(clip);
  s.play_one_shot(clip);
  frames(1);
  EXPECT_FALSE(s.is_playing()) << "one-shots do not start the source's own clip";
  audio.set_paused(true);
  EXPECT_TRUE(audio.device().paused_all());
  audio.set_paused(false);
  EXPECT_FALSE(audio.device().paused_all());
  audio.set_volume(3);
  EXPECT_EQ(audio.volume(), 1.0f);
  EXPECT_EQ(audio.device().master_gain(), 1.0f);
}

TEST_F(AudioFixture, HidingTheObjectStopsItsSoundAndADisabledSourceRefusesToPlay) {
  auto& o = w.create_object("speaker");
  auto& s = o.add_component<AudioSource>();
  s.clip = ClipLibrary::instance().get("music_level");
  s.loop = true;
  s.play();
  frames(2);
  EXPECT_TRUE(s.is_playing());
  o.set_active(false);
  EXPECT_FALSE(s.is_playing());
  o.set_active(true);
  s.set_enabled(false);
  s.play();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(log.count(LogLevel::Warning, "cannot play while disabled"), 1);
}

TEST(ClipLibrary, UnknownAndUnsafeNamesAreNotSounds) {
  LogCapture log;
  for (const char* n : {"", "nope", "../etc/passwd", "a/b"}) {
    EXPECT_FALSE(ClipLibrary::instance().exists(n)) << n;
    EXPECT_EQ(ClipLibrary::instance().get(n), nullptr) << n;
  }
  EXPECT_TRUE(ClipLibrary::instance().exists("gunshot"));
}
