// The chase into the sheds of "GameScene 1": no shed is a room the monster cannot follow into.
// The navigation mesh runs through every doorway; a closed door opens as the monster comes and
// its leaf does not hold the monster back; an open one is no obstacle either.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "flow/night_app.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_queries.h"
#include "pursuers/lose_player.h"

using namespace ny;
using namespace ny::flow_test;

TEST(ShedChase, TheMonsterFollowsThePlayerIntoEveryShedWithItsDoorClosedOrOpen) {
  struct Shed {
    const char* door;
    glm::vec3 inside, outside;  // the shed's middle, and 5 to 6 m out from its door
  };
  const Shed sheds[] = {{"Doors/ShedWestDoor", {-44, 0.05f, 4}, {-44, 0.05f, 13}},
                        {"Doors/ShedNorthEastDoor", {46, 0.05f, -8}, {46, 0.05f, -17}},
                        {"Doors/ShedSouthEastDoor", {34, 0.05f, 29}, {34, 0.05f, 36}}};
  for (const Shed& shed : sheds) {
    for (bool open : {false, true}) {
      SCOPED_TRACE(std::string(shed.door) + (open ? ", open" : ", closed"));
      NightApp s;
      if (open) {
        s.object(shed.door).require_component<Animator>().set_trigger("Open");
        s.run_for(2);
      }
      const NavPathResult path = NavMesh::of(s.world()).find_path(shed.outside, shed.inside);
      EXPECT_EQ(path.status, NavPathResult::Status::Complete) << "the mesh reaches inside";
      warp_object(s.player(), shed.inside);
      s.monster_at(shed.outside, false);
      double caught_after = -1;
      for (int i = 0; i < 8 * 60 && caught_after < 0; ++i) {
        s.frame();
        if (s.on_player<LosePlayer>().Catched) caught_after = (i + 1) / 60.0;
      }
      EXPECT_GT(caught_after, 0) << "the monster never reached the player in the shed";
      EXPECT_NE(s.object(shed.door).require_component<Animator>().current_state_name(0),
                std::string("Closed"))
          << "a closed door is opened by the monster on its way in";
    }
  }
}
