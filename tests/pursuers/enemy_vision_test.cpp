#include "pursuers/enemy_vision.h"

#include <gtest/gtest.h>

#include "pursuer_rig.h"

namespace ny {
namespace {

using nlohmann::json;
using test::PursuerRig;

// Two trains share the loop, and one coming off a siding can run into the other's cars. A
// train that turns where another train's car stands must not put its monster inside that car
// (pushed out of it through the ground, it would fall for the rest of the night): it comes down
// beside the rails, on the player's side, and stands on the ground.
TEST(EnemyVision, AMonsterThatWouldAppearInsideAnotherTrainsCarComesDownBesideIt) {
  json car = {{"name", "OtherCar"},
              {"position", {0, 0, 2}},
              {"components",
               {{{"class", "BoxCollider"}, {"size", {2.8, 3.6, 11.8}}, {"centre", {0, 1.9, 0}}},
                {{"class", "Rigidbody"}, {"is_kinematic", true}}}}};
  PursuerRig r(test::pursuer_yard(json::array({car})));
  r.put_player({12, 0, 4});
  r.frames(2);
  r.object("Train").require_component<EnemyVision>().SpottedPlayer();
  r.frames(1);
  ASSERT_EQ(r.monsters().size(), 1u);
  GameObject& monster = *r.monsters().front();
  const glm::vec3 start = monster.transform().position();
  EXPECT_GT(start.x, 1.4f + 0.4f) << "outside the car, on the player's side";
  r.run_for(1.0);
  const glm::vec3 at = monster.transform().position();
  EXPECT_NEAR(at.y, 0.0f, 0.1f) << "it stands on the ground";
  EXPECT_GT(std::abs(at.x), 1.4f + 0.3f) << "and outside the car";
}

// With the rails clear it appears where the train was, as before.
TEST(EnemyVision, WithNothingOnTheRailsTheMonsterAppearsWhereTheTrainWas) {
  PursuerRig r;
  r.put_player({12, 0, 4});
  r.frames(2);
  r.object("Train").require_component<EnemyVision>().SpottedPlayer();
  r.frames(1);
  ASSERT_EQ(r.monsters().size(), 1u);
  const glm::vec3 at = r.monsters().front()->transform().position();
  EXPECT_LT(glm::length(glm::vec2(at.x, at.z)), 0.3f);
}

// The eyes see as far as their range reaches the player's capsule, not its middle: a player
// whose middle is past the range but whose side is within it is seen, one wholly past it is
// not. (The rays are not cast where they cannot reach the player; this holds that to what the
// rays would find.)
TEST(EnemyVision, TheEyesSeeThePlayerExactlyAsFarAsTheRaysReachItsCapsule) {
  // A second train off to the side of the wall, looking -Z along open ground; its eyes 0.3 m
  // either side of the player's middle meet the 0.4 m capsule 0.26 m in front of it.
  const json train = test::vision_train("OpenTrain", {20, 0, 0});
  const struct {
    float ahead;  // from the eyes to the player's middle
    bool seen;
  } cases[] = {{10.f, true}, {29.5f, true}, {30.1f, true}, {30.6f, false}, {36.f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ahead);
    PursuerRig r(test::pursuer_yard(json::array({train})));
    r.put_player({20, 0, -4 - c.ahead});
    r.frames(3);
    EXPECT_EQ(r.monsters().size(), c.seen ? 1u : 0u);
    EXPECT_EQ(r.object("OpenTrain").active_self(), !c.seen);
  }
}

// With the player far off, the rays are skipped only while the player is the one thing tagged
// "Player": something tagged so later, in front of the eyes, is seen as the rays would see it.
TEST(EnemyVision, SomethingTaggedPlayerLaterIsSeenThoughThePlayerIsFarOff) {
  const json train = test::vision_train("OpenTrain", {20, 0, 0});
  const json decoy = {{"name", "Decoy"},
                      {"position", {20, 1.2, -14}},
                      {"components", {{{"class", "BoxCollider"}, {"size", {1, 2, 1}}}}}};
  PursuerRig r(test::pursuer_yard(json::array({train, decoy})));
  r.put_player({-30, 0, 35});
  r.frames(3);
  ASSERT_EQ(r.monsters().size(), 0u) << "nothing tagged Player in sight yet";
  r.object("Decoy").set_tag("Player");
  r.frames(3);
  EXPECT_EQ(r.monsters().size(), 1u);
  EXPECT_FALSE(r.object("OpenTrain").active_self());
}

}  // namespace
}  // namespace ny
