/*
 * Loads small yards described in JSON, runs them frame by frame and checks how the railway reacts
 * to things that enter or leave box volumes. The routing tests drive a kinematic car through
 * whichever switch has its collider on, then look at the two track pieces, the collider and the
 * logged route. The zone tests move the player instead and read back a sector number or whether
 * the trains are shown. Frames have to run after a scene is loaded and after a move, before the
 * result is read, because start-up and contacts happen inside them.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/railway/locomotive.h"
#include "pursuer_rig.h"
#include "pursuers/sectors.h"
#include "pursuers/speed_controller.h"
#include "pursuers/start_rail_road.h"
#include "pursuers/train_switcher.h"

namespace ny {
namespace {

using nlohmann::json;
using test::PursuerRig;

// The board "TrainSwitchers" and four switches, each a box volume (disarmed) with its two
// track pieces; the tracker "Sectors".
json switches() {
  // The switches stand at x = -30, -10, 10 and 30, all at z = 30. With boxes 2 wide, a small car
  // placed on one of them touches no other.
  json objects = json::array();
  json list = json::array();
  for (int i = 0; i < 4; ++i) {
    const std::string n = "Switch" + std::to_string(i);
    list.push_back(n);
    objects.push_back(
        {{"name", n},
         {"position", {-30 + 20 * i, 1, 30}},
         {"components",
          {{{"class", "BoxCollider"},
            {"size", {2, 2, 2}},
            {"is_trigger", true},
            {"enabled", false}},
           {{"class", "TrainSwitcher"}, {"TrainOff", n + "Off"}, {"TrainOn", n + "On"}}}}});
    // The Off piece starts hidden and the On piece shown, so a routed train has to change both,
    // which the first passage checks.
    objects.push_back({{"name", n + "Off"}, {"active", false}});
    objects.push_back({{"name", n + "On"}});
  }
  // The board has the same class as the switches but is given the list of their names in place of
  // two track pieces. Its own collider is off as well, so no switch is armed by the data itself.
  objects.push_back(
      {{"name", "TrainSwitchers"},
       {"tag", "TrainSwitcher"},
       {"position", {0, 1, 60}},
       {"components",
        {{{"class", "BoxCollider"}, {"size", {1, 1, 1}}, {"is_trigger", true}, {"enabled", false}},
         {{"class", "TrainSwitcher"}, {"RoutSwitcher", list}}}}});
  objects.push_back({{"name", "Sectors"}, {"components", {{{"class", "Sectors"}, {"Sector", 2}}}}});
  return objects;
}

// Armed means that the switch's collider is enabled. The board is not counted.
int armed(PursuerRig& r) {
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (r.object("Switch" + std::to_string(i)).get_component<Collider>()->enabled()) ++n;
  return n;
}

// A stand-in for a train's car, tagged as the passing train is.
GameObject& car(PursuerRig& r, const char* tag) {
  // The car waits at z = -40, 70 away from the row of switches, until pass moves it.
  GameObject& c = r.world().create_object(std::string("Car") + tag);
  c.set_tag(tag);
  c.transform().set_position({0, 1, -40});
  c.add_component<BoxCollider>().size = {1, 1, 1};
  c.add_component<Rigidbody>().is_kinematic = true;  // a car moves: the switches see it
  return c;
}

// Sets the car on the switch for two frames, then takes it back to its waiting place for two more,
// so that the next passage starts from outside the boxes.
void pass(PursuerRig& r, GameObject& car, int sw) {
  const glm::vec3 at = r.object("Switch" + std::to_string(sw)).transform().position();
  car.transform().set_position(at);
  r.frames(2);
  car.transform().set_position({0, 1, -40});
  r.frames(2);
}

TEST(TrainSwitcher, TheRoutedTrainTakesTheSidingAndAboutHalfTheReArmingsFollowThePlayer) {
  PursuerRig r(test::pursuer_yard(switches()));
  r.frames(2);
  EXPECT_EQ(armed(r), 1) << "only the board arms a switch at the start";
  GameObject& train = car(r, "Train");
  // Capture starts after the start-up frames, so nothing logged while the board armed the first
  // switch gets into the route counts.
  LogCapture log;
  int passages = 0;
  for (int k = 0; k < 1000; ++k) {
    int sw = 0;
    // The bound is tested first, so no object named Switch4 is looked up. If no switch is armed,
    // sw ends at 4 and the assertion stops the test.
    while (sw < 4 && !r.object("Switch" + std::to_string(sw)).get_component<Collider>()->enabled())
      ++sw;
    ASSERT_LT(sw, 4) << "a switch is always armed";
    pass(r, train, sw);
    ++passages;
    // Only the first passage starts from the known layout of the level data, so only there can the
    // exact state of the pieces be checked.
    if (k == 0) {
      EXPECT_TRUE(r.object("Switch" + std::to_string(sw) + "Off").active_self())
          << "into the siding";
      EXPECT_FALSE(r.object("Switch" + std::to_string(sw) + "On").active_self());
    }
  }
  const int player = log.count(LogLevel::Info, "route 1");
  const int random = log.count(LogLevel::Info, "route 0");
  EXPECT_EQ(player + random, passages);
  // For 1000 fair flips the standard deviation is about 16, so a margin of 60 is nearly four of
  // them.
  EXPECT_NEAR(player, 500, 60) << "a coin flip";
}

TEST(TrainSwitcher, TheCircleTrainKeepsToTheLoopAndDisarmsTheSwitchForTwoSeconds) {
  PursuerRig r(test::pursuer_yard(switches()));
  r.frames(2);
  // The search ends only at an armed switch, so it depends on the board having armed one during
  // the two frames above.
  int sw = 0;
  while (!r.object("Switch" + std::to_string(sw)).get_component<Collider>()->enabled()) ++sw;
  GameObject& circle = car(r, "TrainCircle");
  // The siding is opened by hand first. Otherwise its piece would be hidden from the start, and
  // finding it hidden later would prove nothing.
  r.object("Switch" + std::to_string(sw) + "Off").set_active(true);
  pass(r, circle, sw);
  Collider& c = *r.object("Switch" + std::to_string(sw)).get_component<Collider>();
  EXPECT_FALSE(c.enabled());
  EXPECT_FALSE(r.object("Switch" + std::to_string(sw) + "Off").active_self());
  EXPECT_TRUE(r.object("Switch" + std::to_string(sw) + "On").active_self());
  // pass has already run four frames, so this check falls a little after 1.8 s and the next a
  // little after 2.1 s, on either side of the 2 s.
  r.run_for(1.8);
  EXPECT_FALSE(c.enabled());
  r.run_for(0.3);
  EXPECT_TRUE(c.enabled()) << "armed again 2 s later";
}

TEST(Sectors, TheTrackerHoldsTheLastZoneThePlayerStoodIn) {
  // The tracker has no collider and starts at 3, a number neither zone carries, so a change can
  // only come from a zone. The zones cover x = -25 to -15 and x = 15 to 25.
  json zones =
      json::array({{{"name", "Sectors"}, {"components", {{{"class", "Sectors"}, {"Sector", 3}}}}}});
  for (int i = 0; i < 2; ++i)
    zones.push_back({{"name", "Zone" + std::to_string(i)},
                     {"position", {-20 + 40 * i, 1, 0}},
                     {"components",
                      {{{"class", "BoxCollider"}, {"size", {10, 2, 10}}, {"is_trigger", true}},
                       {{"class", "Sectors"}, {"Sector", i}, {"ParentSector", "Sectors"}}}}});
  PursuerRig r(test::pursuer_yard(zones));
  auto& tracker = r.object("Sectors").require_component<Sectors>();
  r.frames(3);
  EXPECT_EQ(tracker.Sector, 3) << "its level value until the player stands in a zone";
  // x = 0 lies in neither zone, so the middle step shows that leaving zone 1 keeps its number
  // until zone 0 is entered.
  for (const auto& [x, want] : {std::pair{20.0f, 1}, {0.0f, 1}, {-20.0f, 0}}) {
    r.put_player({x, 0, 0});
    r.frames(3);
    EXPECT_EQ(tracker.Sector, want) << x;
  }
}

TEST(StartRailRoad, TheTrainsStayHiddenUntilThePlayerFirstLeavesTheStartZone) {
  json extra = json::array(
      {{{"name", "Trains"}, {"tag", "TrainsParent"}, {"children", {{{"name", "Loco"}}}}},
       {{"name", "StartZone"},
        {"position", {0, 1, 20}},
        {"components",
         {{{"class", "BoxCollider"}, {"size", {6, 2, 6}}, {"is_trigger", true}},
          {{"class", "StartRailRoad"}}}}},
       {{"name", "Speeds"},
        {"components",
         {{{"class", "SpeedController"}, {"TravelSpeed", 9}, {"Trains", {"Trains/Loco"}}}}}}});
  // Index 0 is the Trains entry, so it must stay first in the list. The locomotive's own speed of
  // 3 differs from TravelSpeed, so reading 9 later shows that the controller wrote it.
  extra[0]["children"][0]["components"] =
      json::array({{{"class", "Locomotive"}, {"max_speed", 3}}});
  PursuerRig r(test::pursuer_yard(extra));
  r.frames(3);
  GameObject& trains = r.object("Trains");
  EXPECT_FALSE(trains.active_self());
  EXPECT_FLOAT_EQ(trains.children()[0]->require_component<Locomotive>().max_speed, 9);
  r.put_player({0, 0, 21});  // still inside
  r.frames(3);
  EXPECT_FALSE(trains.active_self());
  // The zone's box spans z = 17 to 23: the move to 21 stayed inside it, and 30 is outside.
  r.put_player({0, 0, 30});
  r.frames(3);
  EXPECT_TRUE(trains.active_self());
}

}  // namespace
}  // namespace ny
