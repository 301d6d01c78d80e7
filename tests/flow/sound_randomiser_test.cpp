/*
 * Lets the randomiser component run for one frame in a live app and reads from each AudioSource
 * what it played. ClipFolder writes silent WAV files and points the app's clip library at them, so
 * it has to be built before a clip is fetched by name. Each component gets its source and its list
 * before that frame, because the pick happens there.
 */
#include "flow/sound_randomiser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav.h"

namespace ny::flow_test {
namespace {

struct ClipFolder {
  ScratchDir dir;
  ClipFolder(ClipLibrary& library, const std::vector<std::string>& names) {
    PcmData pcm;
    pcm.sample_rate = 1000;
    pcm.samples.assign(1000, 0);  // 1 s
    for (const auto& n : names) {
      std::string error;
      EXPECT_TRUE(save_wav_file(dir.path / (n + ".wav"), pcm, error)) << error;
    }
    // Comes after the loop, so the files are already on disk when the library learns of the
    // folder.
    library.set_folders({dir.path.string()});
  }
};

TEST(SoundRandomiser, PlaysOneOfItsClipsOnceAndNothingWithAnEmptyList) {
  ScratchDir dir;
  LogCapture log;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  ClipFolder clips(f.app().world().service<ClipLibrary>(), {"growl_a", "growl_b", "growl_c"});
  std::vector<ClipPtr> list{f.app().world().service<ClipLibrary>().get("growl_a"),
                            f.app().world().service<ClipLibrary>().get("growl_b"),
                            f.app().world().service<ClipLibrary>().get("growl_c")};

  std::vector<AudioSource*> sources;
  // With an even pick among three clips, thirty draws miss a given one with a chance of (2/3)^30,
  // about 5 in a million, so the check below that all three turn up is stable.
  for (int i = 0; i < 30; ++i) {
    GameObject& o = f.world().create_object("Growl");
    auto& source = o.add_component<AudioSource>();
    auto& r = o.add_component<SoundRandomiser>();
    r._as = &source;
    r.audioArray = list;
    sources.push_back(&source);
  }
  GameObject& quiet = f.world().create_object("Quiet");
  auto& quiet_source = quiet.add_component<AudioSource>();
  // audioArray is left empty here, and the source must then keep a null clip.
  quiet.add_component<SoundRandomiser>()._as = &quiet_source;
  f.frame();

  std::set<std::string> chosen;
  for (AudioSource* s : sources) {
    ASSERT_NE(s->clip, nullptr);
    chosen.insert(s->clip->name());
    EXPECT_EQ(s->one_shots_playing(), 1);
    EXPECT_FALSE(s->is_playing()) << "a one-shot, not the source's own play";
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"growl_a", "growl_b", "growl_c"}));
  EXPECT_EQ(quiet_source.clip, nullptr);
  EXPECT_EQ(quiet_source.one_shots_playing(), 0);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
  EXPECT_EQ(log.count(LogLevel::Warning, ""), 0);
}

}  // namespace
}  // namespace ny::flow_test
