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

}  // namespace
}  // namespace ny
