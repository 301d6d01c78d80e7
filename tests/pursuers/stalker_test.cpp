#include "pursuers/stalker.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/standard/ai_character_control.h"
#include "pursuer_rig.h"

namespace ny {
namespace {

using test::PursuerRig;

TEST(EnemyVision, ASightingHidesTheTrainAndPutsOneMonsterReturnPointAndEffectInItsPlace) {
  PursuerRig r;
  r.frames(3);
  EXPECT_TRUE(r.monsters().empty()) << "the player behind the train is not seen";
  // In front of the train: both eyes see the player in the same frame.
  r.put_player({0, 0, -6});
  r.frame();
  EXPECT_FALSE(r.object("Train").active_self());
  EXPECT_FALSE(r.train_vision().Look);
  ASSERT_EQ(r.monsters().size(), 1u) << "one monster for one train, however many rays saw";
  EXPECT_EQ(r.world().find_all_by_tag("BackPoint").size(), 1u);
  EXPECT_NE(r.world().find_by_name("TransformVFX"), nullptr);
  GameObject& monster = *r.monsters().front();
  EXPECT_LT(glm::length(monster.transform().position()), 0.01f) << "where the train was";
  EXPECT_EQ(monster.require_component<Stalker>().Train.get(), &r.object("Train"));
  // The effect goes 5 s later; the hidden train is not found by its tag.
  r.run_for(5.1);
  EXPECT_EQ(r.world().find_by_name("TransformVFX"), nullptr);
  EXPECT_EQ(r.world().find_by_tag("Train"), nullptr);
}

TEST(EnemyVision, NearIsStrictlyInsideTheRadiusAndOnlyTheNearestHitCounts) {
  PursuerRig r;
  EnemyVision& v = r.train_vision();
  struct Case {
    float z;
    bool near;
  };
  for (const Case& c : {Case{39.99f, true}, Case{40.0f, false}, Case{41, false}}) {
    r.put_player({0, 0, c.z});
    r.frame();
    EXPECT_EQ(v.PlayerZone, c.near) << c.z;
  }
  // Hidden player: the last distance stands.
  r.player().set_active(false);
  r.put_player({0, 0, 5});
  r.frame();
  EXPECT_FLOAT_EQ(v.Distance, 41);
  r.player().set_active(true);
  // A crate between the eyes and the player hides the player.
  GameObject& crate = r.world().create_object("Crate");
  crate.transform().set_position({0, 1, -5});
  crate.add_component<BoxCollider>().size = {3, 2, 0.5f};
  r.put_player({0, 0, -7});
  r.frames(2);
  EXPECT_TRUE(r.monsters().empty());
  // On a layer the rays ignore, it does not.
  crate.set_layer(5);
  v.IgnoreRaycast.bits = layer_bit(5);
  r.frames(2);
  EXPECT_EQ(r.monsters().size(), 1u);
}

TEST(Stalker, ChasesThePlayerThenWalksBackAndTheTrainReturnsBlindForFiveSeconds) {
  PursuerRig r;
  r.put_player({0, 0, -6});
  r.frame();
  Stalker* s = r.stalker();
  ASSERT_NE(s, nullptr);
  GameObject& monster = s->object();
  r.frame();  // its start-up
  EXPECT_EQ(monster.require_component<AICharacterControl>().target.get(), &r.player());
  EXPECT_FLOAT_EQ(monster.require_component<NavMeshAgent>().speed, 5);
  EXPECT_TRUE(r.music("MusicLevel").MusicOff);
  EXPECT_FALSE(r.music("MusicChase").MusicOff);
  EXPECT_FLOAT_EQ(r.object("MusicChase").require_component<AudioSource>().volume, 0.6f);
  EXPECT_FALSE(monster.require_component<EnemyVision>().enabled());

  // The player runs off round the wall: the monster follows at 5 m/s over the mesh.
  r.put_player({0, 0, -18});
  r.run_for(4.5);
  EXPECT_LT(r.distance(monster, r.player()), 2.0f) << "it went round the wall to the player";
  // Away from it at 6 m/s, out of the chase time.
  for (int i = 0; i < 4 * 60; ++i) {
    r.put_player(r.player().transform().position() + glm::vec3(0, 0, 6 * PursuerRig::kFrame));
    r.frame();
  }
  // stalkingTime (6 s) is over: it walks back to the return point, now "BackToRail".
  EXPECT_EQ(monster.require_component<AICharacterControl>().target.get(),
            r.world().find_by_tag("BackToRail"));
  EXPECT_TRUE(r.music("MusicChase").MusicOff);
  EXPECT_TRUE(r.music("MusicLevel").MusicOn);
  r.put_player({30, 0, 30});  // out of the way
  for (int i = 0; i < 12 * 60 && !r.monsters().empty(); ++i) r.frame();
  EXPECT_TRUE(r.monsters().empty()) << "back on the rail";
  ASSERT_TRUE(r.object("Train").active_self());
  EXPECT_FALSE(r.train_vision().Look) << "blind at first";
  EXPECT_EQ(r.world().find_by_tag("BackToRail"), nullptr);
  r.put_player({0, 0, -6});
  r.run_for(2);
  EXPECT_TRUE(r.monsters().empty()) << "blind for 5 s";
  r.run_for(4);
  EXPECT_EQ(r.monsters().size(), 1u) << "and watching again";
}

TEST(Stalker, FiveHitsStunAndAStunnedMonsterTakesNoHitsAndCatchesNobody) {
  PursuerRig r;
  r.put_player({0, 0, -6});
  r.frames(2);
  Stalker& s = *r.stalker();
  s.WalkSpeed = 2;
  for (int i = 1; i <= 4; ++i) {
    s.Hit();
    EXPECT_EQ(s.HP, 100 - 20 * i);
    EXPECT_FALSE(s.Stuned);
    EXPECT_FLOAT_EQ(s.WalkSpeed, 0) << "a flinch";
    r.run_for(0.2);
    EXPECT_FLOAT_EQ(s.WalkSpeed, 2) << "written back after 0.15 s";
  }
  s.Hit();
  EXPECT_TRUE(s.Stuned);
  s.Hit();
  EXPECT_EQ(s.HP, 0) << "hits during a stun do nothing";
  // Stunned, it touches the player: no catch.
  r.put_player(s.transform().position());
  r.frames(3);
  EXPECT_FALSE(s.PlayerCatched);
  r.run_for(5.1);
  EXPECT_FALSE(s.Stuned);
  EXPECT_EQ(s.HP, 100);
  s.Hit();
  EXPECT_EQ(s.HP, 80);
}

// The catch sequence sits on the player; a player without one is caught with nothing after it.
TEST(Stalker, APlayerWithoutACatchSequenceIsCaughtAndNothingFollows) {
  PursuerRig r;
  r.put_player({0, 0, -6});
  r.frames(2);
  Stalker& s = *r.stalker();
  const ComponentHandle monster = s.handle();
  r.put_player(s.transform().position() + glm::vec3(0, 0, -1));
  r.frames(3);
  ASSERT_TRUE(monster);
  EXPECT_TRUE(s.PlayerCatched);
  EXPECT_FALSE(r.music("MusicChase").MusicOff) << "no music change";
  r.run_for(1);
  EXPECT_TRUE(monster) << "no catch scene, so the monster stays";
  EXPECT_EQ(r.world().find_by_name("SpiderDeath"), nullptr);
}

TEST(Stalker, SpeedLimiterZonesSlowTheMonsterAndLeavingRestoresTheFastSpeed) {
  PursuerRig r(test::pursuer_yard(nlohmann::json::array(
      {{{"name", "Passage"},
        {"tag", "TrainSpeedLimiter"},
        {"position", {0, 1, -14}},
        {"components",
         {{{"class", "BoxCollider"}, {"size", {40, 2, 4}}, {"is_trigger", true}}}}}})));
  r.put_player({0, 0, -6});
  r.frames(2);
  Stalker& s = *r.stalker();
  auto& agent = s.object().require_component<NavMeshAgent>();
  r.put_player({0, 0, -25});  // beyond the passage
  float slowest = 100;
  bool slowed_in_passage = false;
  for (int i = 0; i < 5 * 60; ++i) {
    r.frame();
    slowest = std::min(slowest, agent.speed);
    const float z = s.transform().position().z;
    if (agent.speed == 2 && z < -11.5f && z > -16.5f) slowed_in_passage = true;
  }
  EXPECT_TRUE(slowed_in_passage);
  EXPECT_FLOAT_EQ(slowest, 2);
  if (s.transform().position().z < -16.5f) {
    EXPECT_FLOAT_EQ(agent.speed, 5) << "out of the passage, fast again";
  }
}

TEST(Stalker, ASightingDuringTheReturnRestartsTheChaseAndTheTrack) {
  PursuerRig r;
  r.put_player({0, 0, -6});
  r.frames(2);
  Stalker& s = *r.stalker();
  r.put_player({30, 0, 30});
  r.run_for(6.1);  // the chase time ends
  auto& vision = s.object().require_component<EnemyVision>();
  EXPECT_FALSE(vision.enabled());
  r.run_for(3.1);
  EXPECT_TRUE(vision.enabled()) << "eyes open 3 s into the return";
  auto& track = r.object("MusicChase").require_component<AudioSource>();
  // The player steps in front of it.
  const glm::vec3 at = s.transform().position();
  const glm::vec3 ahead = s.transform().rotation() * glm::vec3(0, 0, -3);
  r.put_player(at + ahead);
  r.frames(2);
  EXPECT_EQ(s.object().require_component<AICharacterControl>().target.get(), &r.player());
  EXPECT_FALSE(vision.enabled());
  EXPECT_FALSE(r.music("MusicChase").MusicOff);
  EXPECT_LT(track.time(), 0.1) << "the chase track from its start";
  EXPECT_EQ(r.world().find_by_tag("BackToRail"), nullptr);
  EXPECT_NE(r.world().find_by_tag("BackPoint"), nullptr) << "the return point is tagged back";
}

}  // namespace
}  // namespace ny
