#include "platform/audio/audio_session.h"

#include <gtest/gtest.h>

#include "audio_test_support.h"

namespace ny {
namespace {

using testing_audio::silence_pcm;
using testing_audio::SoundFolder;

// What the program does for a headless run: the null device, the data's sound folder, and the
// world's frames moving the sounds on.
TEST(AudioSession, AHeadlessRunPlaysSilentlyOnTheFramesOfItsWorld) {
  SoundFolder data;  // gives back, at the end, the folders the session replaces
  data.write("siren", silence_pcm(0.5));
  World world;
  LogCapture log;
  {
    AudioSession session(world, /*want_sound=*/false, data.dir().string());
    EXPECT_STREQ(AudioSystem::current().device().name(), "null");
    EXPECT_EQ(ClipLibrary::instance().folders(), std::vector<std::string>{data.dir().string()});
    auto& s = world.create_object("siren").add_component<AudioSource>();
    s.set_clip(ClipLibrary::instance().get("siren"));
    s.play();
    for (int i = 0; i < 15; ++i) world.run_frame(1.0f / 60.0f);
    EXPECT_NEAR(s.time(), 0.25, 1e-3);
    for (int i = 0; i < 16; ++i) world.run_frame(1.0f / 60.0f);
    EXPECT_FALSE(s.is_playing()) << "the half-second siren has ended";
    world.destroy_now(s.object());
  }
  EXPECT_STREQ(AudioSystem::current().device().name(), "null");
  EXPECT_TRUE(log.entries().empty()) << "no warning without a wish for sound";
}

}  // namespace
}  // namespace ny
