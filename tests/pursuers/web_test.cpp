/*
 * Checks a web that catches the player, the roll that decides whether a web appears, and the
 * opacity a web gets from its distance. The catching tests share one yard with two trains: the
 * player is moved into the web, and the controller's speeds, the screen overlay and the trains are
 * read before and after the web breaks. The roll is tested in a nearly empty world, rebuilt for
 * each seed, and the opacity formula is called on a bare object with no world at all.
 */
#include "pursuers/web.h"

#include <gtest/gtest.h>

#include "platform/ui/image.h"
#include "player/first_person_controller.h"
#include "pursuer_rig.h"
#include "pursuers/web_randomiser.h"
#include "pursuers/web_visible.h"

namespace ny {
namespace {

using nlohmann::json;
using test::PursuerRig;

// The fixture yard with a player who has a real controller (its camera, sound and animator),
// the overlay "WebScreen", a web across the way at z = 10, and a second train, "TrainCircle".
json web_yard(float slow_time = 3) {
  json extra = json::array();
  extra.push_back(
      {{"name", "WebScreen"},
       {"components", {{{"class", "RectTransform"}}, {{"class", "Image"}, {"enabled", false}}}}});
  // The web is 1 deep, from z = 9.5 to 10.5, so the tests' later move to z = 16 takes the player
  // clear of it.
  extra.push_back({{"name", "Web"},
                   {"position", {0, 1, 10}},
                   {"components",
                    {{{"class", "BoxCollider"}, {"size", {6, 2, 1}}, {"is_trigger", true}},
                     {{"class", "Animator"},
                      {"machine",
                       {{"parameters", {{"Webbed", "trigger"}}},
                        {"layers", {{{"name", "Base"}, {"states", {{{"name", "Idle"}}}}}}}}}},
                     {{"class", "Web"},
                      {"SlowSpeed", 0.5},
                      {"SlowTime", slow_time},
                      {"BrokeEffect", "WebBroken"}}}}});
  json scene = test::pursuer_yard(extra);
  // The fixture's player is extended in place. Assigning children replaces the whole list, so the
  // camera object is the only child afterwards.
  for (auto& o : scene["objects"]) {
    if (o["name"] == "Player") {
      o["components"].push_back({{"class", "AudioSource"}});
      o["components"].push_back({{"class", "Animator"}});
      o["components"].push_back({{"class", "FirstPersonController"}, {"walkspeed", 3.5}});
      o["children"] = json::array({{{"name", "FirstPersonCharacter"},
                                    {"tag", "MainCamera"},
                                    {"position", {0, 1.6, 0}},
                                    {"components", {{{"class", "Camera"}}}}}});
    }
  }
  // The last object is only a starting value, which the loop overwrites with the train. The train
  // is copied by value, because adding to the array later could invalidate a reference into it.
  json circle = scene["objects"].back();
  for (auto& o : scene["objects"])
    if (o["name"] == "Train") circle = o;
  circle["name"] = "Circle";
  circle["tag"] = "TrainCircle";
  // Index 2 relies on the order of the components in the fixture's train. The copied names would
  // still lead to the first train, so the eyes and the train must be renamed to the copy's own.
  circle["components"][2]["Rays"] = json::array({"Circle/EyeLeft", "Circle/EyeRight"});
  circle["components"][2]["Train"] = "Circle";
  for (auto& c : circle["children"]) c["position"][0] = c["position"][0].get<double>() + 40;
  circle["position"] = {40, 0, 0};
  scene["objects"].push_back(circle);
  return scene;
}

TEST(Web, HoldsThePlayerCoversTheScreenTurnsBothTrainsAndBreaksAfterSlowTime) {
  PursuerRig r(web_yard(3));
  r.frames(3);
  auto& fpc = r.player().require_component<FirstPersonController>();
  auto& overlay = r.object("WebScreen").require_component<Image>();
  r.put_player({0, 0, 10});
  r.frames(3);
  EXPECT_TRUE(fpc.Webbed);
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, 0.5f);
  EXPECT_FLOAT_EQ(fpc.m_RunSpeed, 0.5f);
  EXPECT_TRUE(overlay.enabled());
  // At z = 10 the player is behind the first train, where its eyes do not see, so it is the web
  // that turns it.
  EXPECT_EQ(r.monsters().size(), 2u) << "both trains turned";
  EXPECT_FALSE(r.object("Train").active_self());
  EXPECT_FALSE(r.object("Circle").active_self());
  // Out of the web it holds on: it breaks 3 s after the first touch.
  r.put_player({0, 0, 16});
  // With the three frames already run, the checks fall just after 2.5 s and 3.1 s from the touch,
  // on either side of SlowTime.
  r.run_for(2.5);
  EXPECT_TRUE(fpc.Webbed);
  EXPECT_NE(r.find("Web"), nullptr);
  r.run_for(0.6);
  EXPECT_EQ(r.find("Web"), nullptr) << "broken";
  EXPECT_NE(r.world().find_by_name("WebBroken"), nullptr);
  EXPECT_FALSE(fpc.Webbed);
  // This is the walkspeed given in web_yard, so the web's 0.5 leaves no trace.
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, 3.5f);
  EXPECT_FALSE(overlay.enabled());
}

// On the first night the player is hidden while the flight over the yard plays; a web shown
// then (its randomiser's roll) must still hold the player who walks into it later.
TEST(Web, AWebShownWhileThePlayerWasHiddenHoldsThePlayerLater) {
  PursuerRig r(web_yard(3));
  // The player is inactive during the first frames, so the web goes through its start-up with no
  // visible player.
  r.player().set_active(false);
  r.frames(3);
  r.player().set_active(true);
  r.frames(1);
  // Messages from the start-up are dropped, so the error count below covers only the touch and
  // what follows it.
  r.rig.log.clear();
  r.put_player({0, 0, 10});
  r.frames(3);
  auto& fpc = r.player().require_component<FirstPersonController>();
  EXPECT_TRUE(fpc.Webbed);
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, 0.5f);
  EXPECT_EQ(r.rig.log.count(LogLevel::Error, "Web."), 0);
  r.put_player({0, 0, 16});
  r.run_for(3.1);
  EXPECT_FALSE(fpc.Webbed) << "broken after its time, as any web";
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, 3.5f);
}

TEST(Web, WithEveryTrainOutAsAMonsterAWebChangesNothingOnTheRailway) {
  PursuerRig r(web_yard());
  r.frames(2);
  // Both trains are turned by a direct call before the player reaches the web, which leaves it no
  // train to turn. The count must then stay at 2, while the player is held as usual.
  r.object("Train").require_component<EnemyVision>().SpottedPlayer();
  r.object("Circle").require_component<EnemyVision>().SpottedPlayer();
  ASSERT_EQ(r.monsters().size(), 2u);
  r.put_player({0, 0, 10});
  r.frames(3);
  EXPECT_EQ(r.monsters().size(), 2u);
  EXPECT_TRUE(r.player().require_component<FirstPersonController>().Webbed);
}

TEST(WebRandomiser, ShowsTheWebAboutOnceInThreeUnlessItMustSpawn) {
  int shown = 0, runs = 300;
  for (int seed = 0; seed < runs; ++seed) {
    json extra =
        json::array({{{"name", "Randomiser"},
                      {"components", {{{"class", "WebRandomiser"}, {"Web", "Randomiser/Web"}}}},
                      {"children", {{{"name", "Web"}, {"active", false}}}}}});
    PursuerRig r(json{{"objects", extra}});  // nothing else: no yard to build 300 times
    // The seed is set before the first frame, so the roll made at start-up uses it. With seeds 0
    // to 299 the random sequences are the same on every run of the test.
    r.world().random().seed(static_cast<std::uint64_t>(seed));
    r.frames(2);
    GameObject* web = r.find("Randomiser/Web");
    if (web && web->active_self()) ++shown;
    if (!web) {
      EXPECT_EQ(r.find("Randomiser"), nullptr) << "a roll of 1 or 2 takes it all away";
    }
  }
  // One chance in three gives about 100 of 300 with a standard deviation near 8, so 30 is a wide
  // margin.
  EXPECT_NEAR(shown, runs / 3, 30);
  json kept = json::array(
      {{{"name", "Randomiser"},
        {"components",
         {{{"class", "WebRandomiser"}, {"SpawnAnyWay", true}, {"Web", "Randomiser/Web"}}}},
        {"children", {{{"name", "Web"}, {"active", false}}}}}});
  PursuerRig r(json{{"objects", kept}});
  r.frames(2);
  ASSERT_NE(r.find("Randomiser/Web"), nullptr);
  // A shown web would be active, as in the runs counted above, so one that exists but is still
  // hidden was neither shown nor removed.
  EXPECT_FALSE(r.find("Randomiser/Web")->active_self()) << "left as the level placed it";
  EXPECT_EQ(r.object("Randomiser").require_component<WebRandomiser>().Chance, 0);
}

TEST(WebVisible, TheFadeFormulaAtItsLimits) {
  WebVisible v;
  v.MaxDistance = 10;
  v.MinDistance = 2;
  v.MinOpacity = 0.05f;
  v.MaxOpacity = 0.9f;
  struct Case {
    float d, alpha;
  };
  // Between the limits the expected opacity is (10 - d) / 10, scaled by 1 - MinOpacity and raised
  // by MinOpacity. At 6 that is 0.4 * 0.95 + 0.05 = 0.43. Both limits belong to the fade: exactly
  // 2 gives 0.81, while 1.99 jumps to MaxOpacity.
  for (const Case& c : {Case{10.01f, 0.05f}, Case{10, 0.05f}, Case{6, 0.4f * 0.95f + 0.05f},
                        Case{2, 0.8f * 0.95f + 0.05f}, Case{1.99f, 0.9f}, Case{0, 0.9f}}) {
    EXPECT_NEAR(v.alpha_at(c.d), c.alpha, 1e-5f) << c.d;
  }
  // With both limits at 0, a distance of 0 is neither beyond the far one nor inside the near one,
  // so it lands in the fade itself, where the range is empty.
  v.MaxDistance = 0;
  v.MinDistance = 0;
  EXPECT_FLOAT_EQ(v.alpha_at(0), 0.05f) << "no fade range: no division by zero";
}

}  // namespace
}  // namespace ny
