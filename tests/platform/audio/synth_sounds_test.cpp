#include "platform/audio/synth_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "audio_test_support.h"
#include "platform/audio/synth.h"

namespace ny {
namespace {

const PcmData& sound(std::string_view name) { return testing_audio::made_sound(name); }

// The step that only 1 in 100 neighbouring samples exceed.
int step_p99(const PcmData& pcm) {
  std::vector<int> steps;
  for (std::size_t i = 1; i < pcm.samples.size(); ++i) {
    steps.push_back(std::abs(pcm.samples[i] - pcm.samples[i - 1]));
  }
  std::nth_element(steps.begin(),
                   steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100),
                   steps.end());
  return steps[steps.size() * 99 / 100];
}

TEST(GameSounds, TheLevelDataNamesAllExist) {
  std::set<std::string> names;
  for (const GameSound& s : game_sounds()) names.insert(std::string(s.file_name));
  for (const char* name : {"footstep_gravel_1.wav",
                           "footstep_gravel_2.wav",
                           "footstep_gravel_3.wav",
                           "footstep_gravel_4.wav",
                           "footstep_grass_1.wav",
                           "footstep_grass_2.wav",
                           "footstep_grass_3.wav",
                           "footstep_grass_4.wav",
                           "land_gravel.wav",
                           "land_grass.wav",
                           "music_level.wav",
                           "music_chase.wav",
                           "gunshot.wav",
                           "dry_click.wav",
                           "key_pickup.wav",
                           "door.wav",
                           "train_rumble.wav",
                           "train_horn.wav",
                           "web.wav",
                           "button_click.wav",
                           "lock_accept.wav",
                           "hint.wav"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  EXPECT_EQ(names.size(), game_sounds().size()) << "two sounds share a file name";
  EXPECT_FALSE(make_game_sound("no_such_sound.wav"));
}

class EachGameSound : public testing::TestWithParam<GameSound> {};

TEST_P(EachGameSound, IsMonoAtTheGameRateWithHealthyLevels) {
  const PcmData& pcm = sound(GetParam().file_name);
  ASSERT_EQ(pcm_problem(pcm), "");
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.sample_rate, kGameSoundRate);
  // Peak at -3 dBFS leaves headroom without clipping; RMS shows there is sound, not one spike.
  EXPECT_NEAR(synth::peak_dbfs(pcm), -3.0, 0.1);
  EXPECT_GT(synth::rms_dbfs(pcm), -30.0);
  EXPECT_LT(std::fabs(synth::dc_offset(pcm)), 0.001) << "DC offset";
}

TEST_P(EachGameSound, EndsCleanly) {
  const PcmData& pcm = sound(GetParam().file_name);
  ASSERT_GT(pcm.samples.size(), 100u);
  const int first = pcm.samples.front();
  const int last = pcm.samples.back();
  if (GetParam().loops) {
    // The jump from the last sample back to the first is no bigger than the loop's ordinary
    // steps from one sample to the next: no click where it repeats.
    EXPECT_LE(std::abs(last - first), step_p99(pcm)) << "first " << first << ", last " << last;
  } else {
    // A one-shot starts and ends at silence, so neither its start nor its end clicks.
    EXPECT_LE(std::abs(first), 16);
    EXPECT_LE(std::abs(last), 16);
  }
}

TEST_P(EachGameSound, IsTheSameEveryTime) {
  const std::optional<PcmData> again = make_game_sound(GetParam().file_name);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->samples == sound(GetParam().file_name).samples);
}

INSTANTIATE_TEST_SUITE_P(All, EachGameSound, testing::ValuesIn(game_sounds()),
                         [](const testing::TestParamInfo<GameSound>& p) {
                           std::string name(p.param.file_name);
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

TEST(GameSounds, LoopsAreLongEnoughAndTheSetStaysSmall) {
  EXPECT_GE(sound("music_level.wav").seconds(), 20.0);
  EXPECT_LE(sound("music_level.wav").seconds(), 30.0);
  EXPECT_GE(sound("music_chase.wav").seconds(), 15.0);
  EXPECT_LE(sound("music_chase.wav").seconds(), 20.0);
  std::size_t bytes = 0;
  for (const GameSound& s : game_sounds()) bytes += 44 + sound(s.file_name).samples.size() * 2;
  EXPECT_LT(bytes, 4u * 1024 * 1024);
}

TEST(GameSounds, VariantsOfAStepDiffer) {
  // Footsteps cycle through their variants so that no two steps in a row sound alike.
  for (const char* surface : {"gravel", "grass"}) {
    std::set<std::vector<std::int16_t>> distinct;
    for (int i = 1; i <= 4; ++i) {
      distinct.insert(
          sound("footstep_" + std::string(surface) + "_" + std::to_string(i) + ".wav").samples);
    }
    EXPECT_EQ(distinct.size(), 4u) << surface;
  }
  // Short sounds are short: a footstep must not smear into the next one.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_LT(sound("footstep_gravel_" + std::to_string(i) + ".wav").seconds(), 0.45);
  }
}

}  // namespace
}  // namespace ny
