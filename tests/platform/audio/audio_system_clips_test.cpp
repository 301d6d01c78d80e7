/*
 * Checks how a clip library turns a name into a sound: a readable WAV file in the searched folder
 * wins, then the game's own recipe, and a damaged file without a recipe gives silence. Each test
 * builds a SoundFolder, which points the one shared library at a fresh temporary directory and
 * puts the old folder list back when it goes out of scope. Clips are handed out unread and load at
 * first use.
 */
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/audio/synth_sounds.h"
#include "support/log_text.h"

namespace ny {
namespace {

using testing_audio::silence_pcm;
using testing_audio::SoundFolder;

using test::log_text;

TEST(ClipLibrary, AMissingWavIsMadeByTheGamesOwnRecipeAndAFileOnDiskWins) {
  enum class Disk { None, Good, Damaged };
  enum class From { Recipe, File, Nothing };
  struct Case {
    const char* name;
    Disk disk;
    From from;
    const char* warning;  // empty: no warning
  };
  // recorded_step has no recipe to fall back on, so damage leaves it empty, while a damaged
  // dry_click is made afresh. Each row has a folder of its own, so a clip loaded for one row does
  // not serve the next.
  const Case cases[] = {
      {"dry_click", Disk::None, From::Recipe, ""},
      {"dry_click", Disk::Good, From::File, ""},
      {"dry_click", Disk::Damaged, From::Recipe, "dry_click.wav: not a RIFF/WAVE file"},
      {"recorded_step", Disk::Good, From::File, ""},
      {"recorded_step", Disk::Damaged, From::Nothing, "recorded_step.wav: not a RIFF/WAVE file"},
  };
  // 0.25 s at 8000 Hz is 2000 samples; the File rows are recognised by this rate and count.
  const PcmData on_disk = silence_pcm(0.25, 8000);
  const PcmData* recipe = &testing_audio::made_sound("dry_click.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.disk)));
    SoundFolder folder;
    if (c.disk == Disk::Good) folder.write(c.name, on_disk);
    if (c.disk == Disk::Damaged) folder.write_bytes(c.name, "this is not a sound");
    // Capture starts once the folder is filled, so only the look-up and the read are logged.
    LogCapture log;
    EXPECT_TRUE(testing_audio::clips().exists(c.name));
    const ClipPtr clip = testing_audio::clips().get(c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(testing_audio::clips().get(c.name), clip) << "one clip per name";
    EXPECT_TRUE(log.entries().empty()) << "nothing is read before the clip is used";
    // The first pcm() call does the reading, so the messages checked below appear here and not at
    // get().
    const PcmData& pcm = clip->pcm();
    switch (c.from) {
      case From::Recipe:
        EXPECT_EQ(pcm.samples, recipe->samples);
        EXPECT_EQ(pcm.sample_rate, kGameSoundRate);
        break;
      case From::File:
        EXPECT_EQ(pcm.sample_rate, 8000);
        EXPECT_EQ(pcm.samples.size(), on_disk.samples.size());
        break;
      case From::Nothing:
        EXPECT_TRUE(pcm.samples.empty());
        EXPECT_EQ(log.count(LogLevel::Error, "could not be read; it stays silent"), 1);
        break;
    }
    if (*c.warning) {
      EXPECT_EQ(log.count(LogLevel::Warning, c.warning), 1) << log_text(log);
      EXPECT_EQ(log.count(LogLevel::Warning, (folder.dir() / c.name).string()), 1)
          << "the warning names the file";
    } else {
      EXPECT_TRUE(log.entries().empty()) << log_text(log);
    }
  }
}

TEST(ClipLibrary, AnUnreadableSoundPlaysAsSilenceWithoutMoreComplaints) {
  SoundFolder folder;
  // Just the four-byte tag that opens a WAV file, with no header after it.
  folder.write_bytes("broken", "RIFF");
  AudioSystem audio;
  Engine engine;
  World& world = engine.world();
  world.services().lend(audio);
  LogCapture log;
  auto& s = world.create_object("speaker").add_component<AudioSource>();
  s.set_clip(testing_audio::clips().get("broken"));
  s.play();
  s.play_one_shot(s.clip);
  engine.frame(1.0f / 60.0f);
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 0);
  // The play, the one-shot and the frame share one bad clip, yet its failure is reported once.
  EXPECT_EQ(log.count(LogLevel::Warning, "broken.wav"), 1) << log_text(log);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 1) << log_text(log);
}

TEST(ClipLibrary, NamesThatCouldLeaveTheSoundFolderAreNotSounds) {
  SoundFolder folder;
  folder.write("ok name-2.take", silence_pcm(0.1));
  // A file beside the folder, which "../outside" would reach.
  const auto outside = folder.dir().parent_path() / (folder.dir().filename().string() + ".wav");
  std::string error;
  // This file must really exist, or refusing the "../" name would only show that nothing was
  // there.
  ASSERT_TRUE(save_wav_file(outside, silence_pcm(0.1), error));
  folder.write(".hidden", silence_pcm(0.1));
  LogCapture log;
  const std::string up = "../" + folder.dir().filename().string();
  // The explicit length 8 keeps the zero byte and what follows it; without it the string would end
  // at "nul".
  for (const std::string& n :
       {std::string(""), std::string("nope"), up, std::string("a/b"), std::string("/etc/passwd"),
        std::string(".hidden"), std::string("back\\slash"), std::string("nul\0byte", 8),
        std::string("x..y"), std::string(200, 'a')}) {
    EXPECT_FALSE(testing_audio::clips().exists(n)) << n;
    EXPECT_EQ(testing_audio::clips().get(n), nullptr) << n;
  }
  // Ten names, each passed to exists() and get(), give one error apiece, not two.
  EXPECT_EQ(log.count(LogLevel::Error, "audio: no sound named"), 10);
  EXPECT_TRUE(testing_audio::clips().exists("gunshot"));
  EXPECT_TRUE(testing_audio::clips().exists("ok name-2.take"));
  // It lies beside the folder, so the SoundFolder destructor does not remove it.
  std::filesystem::remove(outside);
}

TEST(ClipLibrary, NewFoldersAreSeenByTheNextLookUp) {
  SoundFolder first;
  first.write("ambience", silence_pcm(0.2));
  const ClipPtr held = testing_audio::clips().get("ambience");
  ASSERT_TRUE(held);
  {
    // Its destructor restores the folder list it found, so the library looks in the first folder
    // again after this block.
    SoundFolder second;  // replaces the first as the folder searched
    second.write("ambience", silence_pcm(0.4));
    const ClipPtr fresh = testing_audio::clips().get("ambience");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, held);
    EXPECT_NEAR(fresh->length(), 0.4, 1e-9);
  }
  // Used only now, after its folder has stopped being searched: it still reads its own.
  EXPECT_NEAR(held->length(), 0.2, 1e-9) << "a clip already handed out keeps its sound";
}

}  // namespace
}  // namespace ny
