// The small flow components, each on objects made in code in an otherwise empty scene.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flow/button_open_url.h"
#include "flow/event_system_destroyer.h"
#include "flow/hint_off.h"
#include "flow/self_destroyer.h"
#include "flow/sound_randomiser.h"
#include "flow/sound_setting.h"
#include "flow/stored_keys.h"
#include "flow/volume_controler.h"
#include "flow_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"

namespace ny::flow_test {
namespace {

TEST(HintOff, ASecondRequestDoesNotKeepTheHintUpLonger) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& hint = f.world().create_object("KeyHint");
  auto& h = hint.add_component<HintOff>();
  ASSERT_FLOAT_EQ(h.TimeToOff, 4.f);

  h.StartShowHint();
  f.run_for(3);
  // If this restarted the timer, the hint would stay until 7 s; the checks at 3.9 and 4.1 s pin
  // the end to the first request's 4 s.
  h.StartShowHint();  // asked again while it shows
  f.run_for(0.9);
  EXPECT_TRUE(hint.active_self()) << "3.9 s after the first request";
  f.run_for(0.2);
  EXPECT_FALSE(hint.active_self()) << "4.1 s after the first request";

  // Hiding ended the second request too: shown again, the hint stays until asked again.
  hint.set_active(true);
  f.run_for(3.5);
  EXPECT_TRUE(hint.active_self());
  EXPECT_EQ(h.running_routines(), 0);
}

TEST(HintOff, AHiddenHintCannotStartItsTimer) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& hint = f.world().create_object("KeyHint");
  auto& h = hint.add_component<HintOff>();
  hint.set_active(false);
  // Capturing starts after the app is up and the hint is hidden, so the single warning counted
  // below comes from StartShowHint.
  LogCapture log;
  h.StartShowHint();
  EXPECT_EQ(h.running_routines(), 0);
  EXPECT_EQ(log.count(LogLevel::Warning, ""), 1);
}

TEST(SoundSetting, TheSwitchStartsFromTheStoreAndEachPressStoresAndSwapsThePictures) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    bool starts_on;
  };
  // Only a missing value or exactly 1 starts the sound on. The 5 shows that the test is for
  // equality with 1, not for being non-zero.
  const Case cases[] = {
      {"fresh install", std::nullopt, true},
      {"stored 1", 1, true},
      {"stored 0", 0, false},
      {"stored 5 counts as off", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The value has to be in the file before FlowApp opens the same store, so it is committed here
    // and the writer goes out of scope first.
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
    // Both pictures are assigned before the first frame, because that frame is where the component
    // reads the store and sets them.
    s.picSoundOn = on.handle();
    s.picSoundOff = off.handle();
    f.frame();  // first run

    bool expect_on = c.starts_on;
    // Captures expect_on by reference, so each call compares against the state as flipped by the
    // latest press. Exactly one picture is active at a time, and the app's whole volume is 1 or 0
    // to match.
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(on.active_self(), expect_on);
      EXPECT_EQ(off.active_self(), !expect_on);
      EXPECT_FLOAT_EQ(f.app().audio().volume(), expect_on ? 1.f : 0.f);
    };
    check("at first run");
    // Two presses cover both directions from either start. Stored 5, for example, starts off, then
    // saves 1 and then 0, so the odd value is gone after the first press.
    for (int press = 0; press < 2; ++press) {
      s.SoundOnOff();
      expect_on = !expect_on;
      // Checked before the next frame: pictures and volume change inside the call itself, while
      // the file is only compared after the frame.
      check("after a press");
      f.frame();  // the save reaches the file at the end of the frame
      EXPECT_EQ(read_store_file(dir.store()).at("Sound"),
                (StoredValue{"int", expect_on ? 1.0 : 0.0}));
    }
  }
}

TEST(VolumeControler, FadesByATenthPerSecondOfGameTimeWithinZeroAndOne) {
  // At 60 frames per second this is about 0.00167. It serves as the tolerance where a fade may
  // overshoot its target by one step, and as the exact result where a single rise follows the
  // clamp.
  constexpr float kStep = 0.1f / 60.f;  // one frame's change
  struct Case {
    const char* name;
    float start, Volume;
    bool off, on;
    float time_scale;
    double seconds;
    float expect, tolerance;
  };
  // Worked through: fading out for 5 s gives 1 - 5 * 0.1 = 0.5. Rising to 0.6 takes 6 s, so the
  // remaining 4 s of that case prove it stops. With both flags at 0, each frame falls below 0, is
  // clamped to 0 and then rises one step, so it ends at kStep; rising first would end at 0.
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
    // These are unscaled seconds, so the last case really runs 5 s of frames while game time
    // stands still.
    f.run_for(c.seconds);
    EXPECT_NEAR(source.volume, c.expect, c.tolerance);
    EXPECT_GE(source.volume, 0.f);
    EXPECT_LE(source.volume, 1.f);
    f.world().set_time_scale(1);
    // The frame after the destroy lets the removal finish, so each case begins without the
    // previous fader.
    f.world().destroy(music);
    f.frame();
  }
}

// Silent clips in a sound folder of their own, searched while this lives.
struct ClipFolder {
  ScratchDir dir;
  ClipFolder(ClipLibrary& library, const std::vector<std::string>& names) {
    PcmData pcm;
    pcm.sample_rate = 1000;
    // One second of silence outlasts the single frame the test runs, so each one-shot still counts
    // as playing when it is checked.
    pcm.samples.assign(1000, 0);  // 1 s
    for (const auto& n : names) {
      std::string error;
      EXPECT_TRUE(save_wav_file(dir.path / (n + ".wav"), pcm, error)) << error;
    }
    // The folder list is set once the files exist, and clips must be fetched from the library
    // after this call.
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
  // Thirty objects make it very unlikely that a clip is missed: with even, independent picks the
  // chance is about 3 * (2/3)^30, or 1 in 60,000.
  for (int i = 0; i < 30; ++i) {
    GameObject& o = f.world().create_object("Growl");
    auto& source = o.add_component<AudioSource>();
    auto& r = o.add_component<SoundRandomiser>();
    r._as = &source;
    r.audioArray = list;
    sources.push_back(&source);
  }
  // This one keeps its audioArray empty; it must leave the source without a clip and log neither a
  // warning nor an error.
  GameObject& quiet = f.world().create_object("Quiet");
  auto& quiet_source = quiet.add_component<AudioSource>();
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

TEST(SelfDestroyer, TheObjectGoesAfterItsTimeOfGameTime) {
  struct Case {
    const char* name;
    float TimeToDestroy;
    float time_scale;
    double alive_until;  // seconds after the first run; < 0: gone at the end of that frame
    double gone_by;
  };
  const Case cases[] = {
      {"0: at the end of the first frame", 0, 1, -1, 0},
      {"negative: the same", -3, 1, -1, 0},
      {"2 s", 2, 1, 1.9, 2.1},
      {"2 s, half speed", 2, 0.5f, 3.9, 4.1},
  };
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.world().set_time_scale(c.time_scale);
    GameObject& o = f.world().create_object("Smoke");
    o.add_component<SelfDestroyer>().TimeToDestroy = c.TimeToDestroy;
    const Obj h = o.handle();
    f.frame();  // first run
    // A time of zero or less still lets the object live through its first frame's run; it is gone
    // once that frame ends.
    if (c.alive_until < 0) {
      EXPECT_FALSE(h);
      continue;
    }
    f.run_for(c.alive_until);
    EXPECT_TRUE(h);
    f.run_for(c.gone_by - c.alive_until);
    EXPECT_FALSE(h);
  }
  // Paused game time keeps it.
  f.world().set_time_scale(0);
  GameObject& o = f.world().create_object("Smoke");
  o.add_component<SelfDestroyer>().TimeToDestroy = 1;
  const Obj h = o.handle();
  f.run_for(3);
  EXPECT_TRUE(h);
}

// Callers turn the returned reference into a handle at once, because the guard may destroy the
// object in the next frame and only a handle can be tested after that.
GameObject& event_system(World& w, const std::string& name = "EventSystem") {
  GameObject& o = w.create_object(name);
  o.add_component<EventSystem>();
  o.add_component<EventSystemDestroyer>();
  return o;
}

TEST(EventSystemDestroyer, OnlyOneEventSystemStays) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  World& w = f.world();

  // Alone, the scene's own event system keeps itself although it carries the guard.
  const Obj first = event_system(w).handle();
  f.frame();
  ASSERT_TRUE(first);

  // A second one (a reloaded scene's, a kept object's) removes itself, whatever its name.
  const Obj second = event_system(w).handle();
  const Obj renamed = event_system(w, "UI Events").handle();
  f.frame();
  EXPECT_FALSE(second);
  EXPECT_FALSE(renamed);
  EXPECT_TRUE(first);

  // An inactive one does not count.
  first->set_active(false);
  const Obj third = event_system(w).handle();
  f.frame();
  EXPECT_TRUE(third);
  w.destroy(*first);
  f.frame();

  // Two arriving in the same frame: the first to run goes, the other stays.
  w.destroy(*third);
  // Clears the last event system, so the two created next meet no older one and the result depends
  // on them alone.
  f.frame();
  const Obj a = event_system(w).handle();
  const Obj b = event_system(w).handle();
  f.frame();
  // The sum catches both failures: 2 if neither gives way, 0 if each removes itself because of the
  // other. Which one stays is left open.
  EXPECT_EQ(int(bool(a)) + int(bool(b)), 1);
  EXPECT_NE(EventSystem::active_in(w), nullptr);
}

TEST(ButtonOpenUrl, AClickOpensTheLinkAndOnlyAWebLink) {
  ScratchDir dir;
  LinkRecorder links;
  LogCapture log;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/night-yard", true},
      {"", false},
      {"file:///etc/passwd", false},
  };
  int refused = 0;
  for (auto [url, opens] : cases) {
    SCOPED_TRACE(url);
    GameObject& o = f.world().create_object("Rate");
    auto& button = o.add_component<Button>();
    o.add_component<Button_OpenURL>().url = url;
    // The opened list is reset for each case but the log is not, so refusals are added up in
    // refused and compared once after the loop.
    links.opened.clear();
    // The click itself succeeds even for a refused link; the refusal shows only in the empty list
    // and the warning.
    EXPECT_TRUE(button.click());
    EXPECT_EQ(links.opened, opens ? std::vector<std::string>{url} : std::vector<std::string>{});
    refused += !opens;
  }
  EXPECT_EQ(log.count(LogLevel::Warning, "open link refused"), refused);
}

}  // namespace
}  // namespace ny::flow_test
