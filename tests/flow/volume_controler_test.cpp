/*
 * Fades the volume of an audio source through a table of cases in one running app and compares the
 * level after a stretch of time. Each case gets its own object, which is destroyed afterwards, and
 * the time scale goes back to 1, so no case carries over into the next.
 */
#include "flow/volume_controler.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "platform/audio/audio_source.h"

namespace ny::flow_test {
namespace {

TEST(VolumeControler, FadesByATenthPerSecondOfGameTimeWithinZeroAndOne) {
  // At 60 frames a second this is about 0.00167, so 5 s, or 300 frames, take away 0.5.
  constexpr float kStep = 0.1f / 60.f;  // one frame's change
  struct Case {
    const char* name;
    // Volume is only the ceiling of the rise: a source at 0.8 with a Volume of 0.3 stays at 0.8.
    float start, Volume;
    bool off, on;
    float time_scale;
    double seconds;
    float expect, tolerance;
  };
  // With both flags set, each frame falls, clamps, then rises. From 0 the fall is clamped back to
  // 0 and the rise gives one step, so the level stays at kStep however long it runs.
  const Case cases[] = {
      {"half way out after 5 s", 1, 1, true, false, 1, 5, 0.5f, 2e-3f},
      {"out from 1 to 0 in 10 s", 1, 1, true, false, 1, 10.1, 0.f, 0.f},
      {"in stops at Volume", 0, 0.6f, false, true, 1, 10, 0.6f, kStep},
      {"a lower Volume later does not pull it down", 0.8f, 0.3f, false, true, 1, 2, 0.8f, 0.f},
      {"both flags: the second step reads the first's result", 0.5f, 1, true, true, 1, 3, 0.5f,
       1e-4f},
      {"both flags at 0: the clamp comes before the rise", 0, 1, true, true, 1, 1, kStep, 1e-6f},
      {"both flags at full volume", 1, 1, true, true, 1, 2, 1.f, 1e-5f},
      {"paused game time does not fade", 1, 1, true, false, 0, 5, 1.f, 0.f},
  };
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& music = f.world().create_object("MusicLevel");
    auto& source = music.add_component<AudioSource>();
    source.set_volume(c.start);
    auto& vc = music.add_component<VolumeControler>();
    vc.Volume = c.Volume;
    vc.MusicOff = c.off;
    vc.MusicOn = c.on;
    f.world().set_time_scale(c.time_scale);
    f.run_for(c.seconds);
    EXPECT_NEAR(source.volume, c.expect, c.tolerance);
    EXPECT_GE(source.volume, 0.f);
    EXPECT_LE(source.volume, 1.f);
    f.world().set_time_scale(1);
    f.world().destroy(music);
    f.frame();
  }
}

// Silent clips in a sound folder of their own, searched while this lives.

}  // namespace
}  // namespace ny::flow_test
