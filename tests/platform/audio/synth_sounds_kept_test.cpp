// The game's sounds are kept in data/sounds as the generator writes them; a recipe changed
// without writing them again would leave the game playing the old sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio_test_support.h"
#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"

namespace ny {
namespace {

class KeptSound : public testing::TestWithParam<GameSound> {};

TEST_P(KeptSound, MatchesItsRecipe) {
  const std::string file(GetParam().file_name);
  const auto path = std::filesystem::path(NY_SOURCE_DIR) / "data/sounds" / file;
  PcmData kept;
  std::string error;
  ASSERT_TRUE(load_wav_file(path, kept, error))
      << error << "\n(write the sounds with: gen_sounds data/sounds)";
  const PcmData* made = &testing_audio::made_sound(file);
  EXPECT_EQ(kept.channels, made->channels);
  EXPECT_EQ(kept.sample_rate, made->sample_rate);
  ASSERT_EQ(kept.samples.size(), made->samples.size())
      << path << " no longer matches its recipe: run gen_sounds data/sounds. A recorded sound "
      << "that replaces a made one takes a name of its own.";
  // Another maths library may round a sine differently in the last bit; a changed recipe moves
  // samples by far more than that.
  int worst = 0;
  for (std::size_t i = 0; i < kept.samples.size(); ++i)
    worst = std::max(worst, std::abs(kept.samples[i] - made->samples[i]));
  EXPECT_LE(worst, 2) << path << " no longer matches its recipe: run gen_sounds data/sounds";
}

INSTANTIATE_TEST_SUITE_P(All, KeptSound, testing::ValuesIn(game_sounds()),
                         [](const testing::TestParamInfo<GameSound>& p) {
                           std::string name(p.param.file_name);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace ny
