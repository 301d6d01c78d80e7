#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <limits>

#include "audio_test_support.h"

namespace ny {
namespace {

using testing_audio::AudioWorld;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(AudioWorld, VolumeIsClampedWhereverItIsWritten) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {{0.25f, 0.25f}, {1.7f, 1.0f}, {-3.0f, 0.0f}, {kNaN, 0.0f}, {kInf, 1.0f}};
  AudioSource& s = source("speaker", "one_second");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    s.set_volume(c.in);
    EXPECT_EQ(s.volume, c.out);
    EXPECT_EQ(device().voice_info(s.voice()).params.gain, c.out);

    s.set_volume(0.5f);
    s.volume = c.in;  // written directly, as level data or game code may
    frames(1);
    EXPECT_EQ(s.volume, c.out);
    EXPECT_EQ(device().voice_info(s.voice()).params.gain, c.out);

    audio.set_volume(c.in);
    EXPECT_EQ(audio.volume(), c.out);
    EXPECT_EQ(device().master_gain(), c.out);
  }
  // A fade-out and a fade-in in the same frame: the second reads the clamped result of the first.
  s.set_volume(0.0f);
  s.set_volume(s.volume - 0.01f);
  s.set_volume(s.volume + 0.01f);
  EXPECT_FLOAT_EQ(s.volume, 0.01f);
}

TEST_F(AudioWorld, PlayPositionMovesWithTheFrameClockAndTheClipFinishes) {
  AudioSource& s = source("speaker", "one_second");
  s.play();
  frames(30);
  EXPECT_TRUE(s.is_playing());
  EXPECT_NEAR(s.time(), 0.5, 1e-3);

  // The pause menu sets the time scale to 0; the music plays on, as on a sound card.
  world.set_time_scale(0);
  frames(12);
  world.set_time_scale(1);
  EXPECT_NEAR(s.time(), 0.7, 1e-3);

  s.set_time(0.9);
  EXPECT_NEAR(s.time(), 0.9, 1e-9);
  frames(3);
  EXPECT_TRUE(s.is_playing());
  frames(4);  // 0.9 + 7/60 s is past the end
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0);

  // Set while stopped, the position is where the next play starts.
  s.set_time(0.25);
  EXPECT_NEAR(s.time(), 0.25, 1e-9);
  s.play();
  frames(6);
  EXPECT_NEAR(s.time(), 0.35, 1e-3);
  s.set_time(5.0);
  EXPECT_LT(s.time(), 1.0) << "clamped to the clip";
  EXPECT_TRUE(s.is_playing());

  // A looping clip plays on past its end; playing a playing source starts it over.
  s.loop = true;
  s.play();
  frames(90);
  EXPECT_TRUE(s.is_playing());
  EXPECT_NEAR(s.time(), 0.5, 1e-3);
  s.play();
  EXPECT_EQ(s.time(), 0.0);

  s.stop();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0);
}

TEST_F(AudioWorld, OneShotsOverlapOnOneSourceAndFollowItsVolume) {
  AudioSource& s = source("player");
  const ClipPtr step = clip("half_second");
  s.play_one_shot(step);
  frames(6);
  s.play_one_shot(step, 0.8f);
  EXPECT_EQ(s.one_shots_playing(), 2);
  EXPECT_FALSE(s.is_playing()) << "one-shots do not start the source's own clip";

  // A landing: a new clip played on the same source cuts neither footstep short.
  s.set_clip(clip("one_second"));
  s.play();
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 2);

  // The footstep volume is set after the step starts and applies to what is sounding.
  s.set_volume(0.5f);
  const auto shots = device().one_shots(s.voice());
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_FLOAT_EQ(shots[0].params.gain, 0.5f);
  EXPECT_FLOAT_EQ(shots[1].params.gain, 0.4f);

  frames(25);  // 31 frames: the first step has ended, the second not
  EXPECT_EQ(s.one_shots_playing(), 1);
  frames(6);
  EXPECT_EQ(s.one_shots_playing(), 0);
  EXPECT_TRUE(s.is_playing());

  s.play_one_shot(nullptr);  // an empty clip slot plays nothing
  s.play_one_shot(step);
  s.play_one_shot(step);
  s.stop();
  EXPECT_EQ(s.one_shots_playing(), 0) << "stop ends the one-shots too";
  EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioWorld, GlobalPauseHoldsEverythingAndKeepsASourcesOwnPause) {
  AudioSource& music = source("music", "one_second");
  music.loop = true;
  AudioSource& own = source("own", "one_second");
  AudioSource& later = source("later", "one_second");
  AudioSource& ui = source("ui", "one_second");
  ui.ignore_pause = true;
  AudioSource& feet = source("feet");
  music.play();
  own.play();
  ui.play();
  frames(12);
  own.pause();  // at 0.2 s, before the ad
  feet.play_one_shot(clip("tenth"));

  audio.pause_all();
  EXPECT_TRUE(audio.paused_all());
  AudioSource& spoken = source("spoken", "one_second");
  spoken.play();  // played during the pause: starts when it ends
  later.play();
  frames(3);
  later.pause();  // paused on its own while the ad shows
  frames(60);
  EXPECT_TRUE(music.is_playing()) << "held, not stopped";
  EXPECT_NEAR(music.time(), 0.2, 1e-3);
  EXPECT_NEAR(own.time(), 0.2, 1e-3);
  EXPECT_EQ(spoken.time(), 0.0);
  EXPECT_EQ(feet.one_shots_playing(), 1) << "a held one-shot does not run out";
  EXPECT_FALSE(ui.is_playing()) << "the pause panel's own sounds play through";

  audio.resume_all();
  frames(6);
  EXPECT_FALSE(audio.paused_all());
  EXPECT_NEAR(music.time(), 0.3, 1e-3);
  EXPECT_NEAR(spoken.time(), 0.1, 1e-3);
  EXPECT_TRUE(own.is_paused());
  EXPECT_NEAR(own.time(), 0.2, 1e-3) << "its own pause outlasts the global one";
  EXPECT_TRUE(later.is_paused());
  EXPECT_EQ(later.time(), 0.0);
  EXPECT_EQ(feet.one_shots_playing(), 0);
  own.play();  // resumes where it was
  frames(6);
  EXPECT_NEAR(own.time(), 0.3, 1e-3);
}

TEST_F(AudioWorld, DisablingStopsAndComingBackPlaysOnAwakeFromTheStart) {
  auto& o = world.create_object("MusicChase");
  o.set_active(false);
  auto& s = o.add_component<AudioSource>();
  s.clip = clip("one_second");
  s.loop = true;
  s.play_on_awake = true;
  o.set_active(true);  // shown: it plays
  EXPECT_TRUE(s.is_playing());
  frames(30);
  s.play_one_shot(clip("half_second"));

  s.set_enabled(false);
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 0);
  s.play();
  s.play_one_shot(clip("tenth"));
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 0);
  EXPECT_EQ(log.count(LogLevel::Warning, "AudioSource on 'MusicChase': cannot play"), 2);

  // The chase starts: enabled, volume at once, position 0.
  s.set_enabled(true);
  s.set_volume(0.8f);
  s.set_time(0.0);
  frames(6);
  EXPECT_TRUE(s.is_playing());
  EXPECT_NEAR(s.time(), 0.1, 1e-3);

  o.set_active(false);
  EXPECT_FALSE(s.is_playing());
  o.set_active(true);
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0);

  // Without play-on-awake, coming back leaves it quiet.
  AudioSource& quiet = source("quiet", "one_second");
  quiet.play();
  quiet.set_enabled(false);
  quiet.set_enabled(true);
  EXPECT_FALSE(quiet.is_playing());
}

TEST_F(AudioWorld, SpatialSourcesFollowTheirObjectAndTheListenerFollowsTheCamera) {
  auto& train = world.create_object("Train");
  auto& wagon = world.create_object("Wagon", &train);
  wagon.transform().set_local_position({0, 0, 4});
  auto& rumble = wagon.add_component<AudioSource>();
  rumble.spatial = true;
  auto& music = source("MusicLevel");
  auto& head = world.create_object("FirstPersonCharacter");
  auto& spare = world.create_object("SpareCamera");
  spare.add_component<AudioListener>().set_enabled(false);
  auto& camera = world.create_object("Main Camera", &head);
  camera.add_component<AudioListener>();

  train.transform().set_position({10, 0, 0});
  head.transform().set_position({1, 2, 3});
  head.transform().set_euler({0, 90, 0});  // facing -X
  music.transform().set_position({50, 50, 50});
  frames(1);
  auto voice = device().voice_info(rumble.voice());
  EXPECT_FALSE(voice.params.head_relative);
  EXPECT_NEAR(glm::distance(voice.params.position, glm::vec3(10, 0, 4)), 0.0f, 1e-5f);
  auto two_d = device().voice_info(music.voice());
  EXPECT_TRUE(two_d.params.head_relative);
  EXPECT_EQ(two_d.params.position, glm::vec3(0)) << "2D sounds stay at the listener";
  EXPECT_NEAR(glm::distance(device().listener().position, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(device().listener().forward, glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);

  train.transform().translate({0, 0, -20});  // the train moves on; the wagon with it
  frames(1);
  voice = device().voice_info(rumble.voice());
  EXPECT_NEAR(glm::distance(voice.params.position, glm::vec3(10, 0, -16)), 0.0f, 1e-5f);

  // A source turned 2D goes into the head; the spare listener counts once the camera's is off.
  rumble.spatial = false;
  camera.get_component<AudioListener>()->set_enabled(false);
  spare.get_component<AudioListener>()->set_enabled(true);
  spare.transform().set_position({-5, 0, 0});
  frames(1);
  voice = device().voice_info(rumble.voice());
  EXPECT_TRUE(voice.params.head_relative);
  EXPECT_EQ(voice.params.position, glm::vec3(0));
  EXPECT_EQ(device().listener().position, glm::vec3(-5, 0, 0));
}

TEST_F(AudioWorld, ChangingTheDeviceCarriesEverySourceOver) {
  AudioSource& music = source("music", "one_second");
  music.loop = true;
  music.play();
  AudioSource& paused = source("paused", "one_second");
  paused.play();
  AudioSource& stopped = source("stopped", "one_second");
  frames(18);
  paused.pause();
  stopped.set_time(0.6);
  audio.set_volume(0.4f);
  audio.pause_all();

  audio.use_device(std::make_unique<NullDevice>());
  EXPECT_EQ(device().clock(), 0.0) << "a fresh device";
  EXPECT_TRUE(music.is_playing());
  EXPECT_NEAR(music.time(), 0.3, 1e-3);
  EXPECT_TRUE(paused.is_paused());
  EXPECT_NEAR(paused.time(), 0.3, 1e-3);
  EXPECT_FALSE(stopped.is_playing());
  EXPECT_NEAR(stopped.time(), 0.6, 1e-9);
  EXPECT_FLOAT_EQ(device().master_gain(), 0.4f);
  EXPECT_TRUE(device().paused_all());
  frames(6);
  EXPECT_NEAR(music.time(), 0.3, 1e-3) << "the global pause carried over";
  audio.resume_all();
  frames(6);
  EXPECT_NEAR(music.time(), 0.4, 1e-3);
  EXPECT_NEAR(paused.time(), 0.3, 1e-3);
}

TEST_F(AudioWorld, ASystemThatEndsBeforeItsObjectsLeavesThemHarmless) {
  auto early = std::make_unique<AudioSystem>();
  Engine other_engine;
  World& other = other_engine.world();
  other.services().lend(*early);
  other.services().lend(testing_audio::clips());
  auto& o = other.create_object("speaker");
  auto& s = o.add_component<AudioSource>();
  o.add_component<AudioListener>();
  s.set_clip(clip("one_second"));
  s.play();
  EXPECT_EQ(early->source_count(), 1);
  EXPECT_EQ(audio.source_count(), 0) << "a source belongs to the system of its own world";
  other.services().withdraw<AudioSystem>();
  early.reset();
  EXPECT_FALSE(s.is_playing());
  s.play();
  s.set_time(0.5);
  s.play_one_shot(clip("tenth"));
  EXPECT_EQ(s.time(), 0.0);
  other_engine.frame(1.0f / 60.0f);
  // `other` ends here, its source after its system: nothing reaches the freed device.
}

}  // namespace
}  // namespace ny
