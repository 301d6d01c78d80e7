// The intro flight in "GameScene 1": hidden player and game manager while it plays, the skip
// offer a click makes, skipping, and the later nights that have no intro.
#include "flow/cutscenes.h"

#include <gtest/gtest.h>

#include "flow/night_app.h"
#include "flow/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/input/cursor.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

struct Intro {
  ScratchDir dir;
  FlowApp app{"GameScene 1", dir.store(), kGameData};
  GameObject& object(const std::string& p) { return app.object(p); }
  Cutscenes& cutscene() { return object("Cutscene").require_component<Cutscenes>(); }
  bool shown(const std::string& p) { return object(p).active_self(); }
  void click() {
    app.next_frame_input([](Input& in) {
      in.on_mouse_button(MouseButton::Left, true);
      in.on_mouse_button(MouseButton::Left, false);
    });
    app.frame();
  }
};

}  // namespace

TEST(Cutscenes, TheFirstNightPlaysTheFlightWithThePlayerAndGameManagerHidden) {
  Intro s;
  s.app.frames(2);
  EXPECT_FALSE(s.shown("Canvas/DayAnnounceBlackScreen"));
  EXPECT_FALSE(s.shown("Player"));
  EXPECT_FALSE(s.shown("GameManager"));
  // The flight runs to its end by itself, 15 to 25 s, and gives the player back once.
  int frames = 0;
  while (!s.cutscene().called() && frames < 60 * 30) {
    s.app.frame();
    ++frames;
  }
  EXPECT_GT(frames, 60 * 15);
  EXPECT_LT(frames, 60 * 25);
  EXPECT_TRUE(s.shown("Player"));
  EXPECT_TRUE(s.shown("GameManager"));
  s.object("Player").set_active(false);
  s.app.frames(5);
  EXPECT_FALSE(s.shown("Player")) << "later states change nothing";
}

TEST(Cutscenes, AClickOffersTheSkipFor3sWithoutExtendingItAndSkipEndsTheFlight) {
  Intro s;
  s.app.frames(2);
  s.click();
  EXPECT_TRUE(s.shown("Canvas/SkipButton"));
  EXPECT_TRUE(s.app.cursor().visible()) << "desktop controls: the cursor is freed to click it";
  EXPECT_FALSE(s.app.cursor().locked());
  s.app.run_for(2.0);
  s.click();  // during the offer: no second offer, no extension
  s.app.run_for(1.05);
  EXPECT_FALSE(s.shown("Canvas/SkipButton"));
  EXPECT_TRUE(s.app.cursor().locked());
  EXPECT_FALSE(s.shown("Player")) << "the flight goes on";

  s.click();
  ASSERT_TRUE(s.app.tap("SkipButton"));
  EXPECT_EQ(s.object("Cutscene").require_component<Animator>().current_state_name(0), "End");
  s.app.frame();
  EXPECT_TRUE(s.shown("Player"));
  EXPECT_TRUE(s.shown("GameManager"));
  EXPECT_TRUE(s.cutscene().called());
  // The offer ends with the flight: no skip button left over the game, the cursor locked.
  EXPECT_FALSE(s.shown("Canvas/SkipButton"));
  EXPECT_TRUE(s.app.cursor().locked());

  // Once its offer is over the cutscene is done with: a shot in play brings up no skip button
  // and leaves the cursor locked.
  s.app.run_for(3.1);
  EXPECT_FALSE(s.shown("Cutscene"));
  EXPECT_FALSE(s.shown("Canvas/SkipButton"));
  s.click();
  s.app.frame();
  EXPECT_FALSE(s.shown("Canvas/SkipButton"));
  EXPECT_TRUE(s.app.cursor().locked());
}

TEST(Cutscenes, LaterNightsHaveNoIntroAndKeepTheAnnouncement) {
  ScratchDir dir;
  store_int(dir.store(), keys::kDay, 2);
  FlowApp app("GameScene 1", dir.store(), kGameData);
  app.frames(2);
  EXPECT_FALSE(app.object("Cutscene").active_self());
  EXPECT_TRUE(app.object("Canvas/DayAnnounceBlackScreen").active_self());
  EXPECT_TRUE(app.object("Player").active_self());
  EXPECT_TRUE(app.object("Canvas/DayAnnounceBlackScreen/Screen").active_self());
  app.run_for(3.2);
  EXPECT_FALSE(app.object("Canvas/DayAnnounceBlackScreen/Screen").active_self())
      << "the announcement clears itself";
}
