// What the player does with the ground: speed from any input, footsteps by surface, walking off
// a ledge and landing, the floor scanner, and pushing loose bodies.
#include <gtest/gtest.h>

#include <set>

#include "yard_rig.h"

using namespace ny;
using namespace ny::player_test;

namespace {

// Records, after the controller has dealt with it, every touch the player's moves make.
class HitProbe : public Component {
  NY_COMPONENT(HitProbe)
 public:
  struct Hit {
    std::string object;
    CollisionFlags flags;
    glm::vec3 body_velocity{0.0f};  // of the touched body, right after the controller's push
    glm::vec3 player_velocity{0.0f};
    glm::vec3 wanted_velocity{0.0f};  // what the player's walk asked of the controller
  };
  std::vector<Hit> hits;
  void controller_hit(const ControllerHit& h) override {
    auto* c = dynamic_cast<Collider*>(h.other);
    Rigidbody* rb = c ? c->attached_rigidbody() : nullptr;
    const CharacterController& cc = object().require_component<CharacterController>();
    const glm::vec3 move = object().require_component<FirstPersonController>().m_MoveDir;
    hits.push_back({c ? c->hit_object().name() : "?",
                    cc.collision_flags(),
                    rb ? rb->velocity() : glm::vec3(0.0f),
                    cc.velocity(),
                    {move.x, cc.velocity().y, move.z}});
  }
  std::vector<Hit> on(const std::string& name) const {
    std::vector<Hit> out;
    for (const Hit& h : hits)
      if (h.object == name) out.push_back(h);
    return out;
  }
};

struct Footstep {
  std::string clip;
  float volume;
};

// Walks forward for `seconds` and writes down every footstep: a change of m_NextStep that is not
// a landing.
std::vector<Footstep> walk_and_listen(Yard& y, double seconds) {
  std::vector<Footstep> steps;
  y.hold(Key::W);
  float next = y.fpc().m_NextStep;
  const int frames = static_cast<int>(seconds / kFrame);
  for (int i = 0; i < frames; ++i) {
    y.frame();
    if (y.fpc().m_NextStep == next) continue;
    next = y.fpc().m_NextStep;
    const ClipPtr& c = y.audio().clip;
    steps.push_back({c ? c->name() : "", y.audio().volume});
  }
  return steps;
}

}  // namespace

// Level data whose scene has no camera at all: one error line naming the fault, and a player
// who stands still instead of failing every frame.
TEST(Ground, WithoutACameraThePlayerSaysSoOnceAndStandsStill) {
  Yard y;
  y.world.destroy_now(y.holder());
  const glm::vec3 start = y.position();
  y.hold(Key::W);
  y.frames(30);
  EXPECT_EQ(y.log.count(LogLevel::Error, "no main camera"), 1);
  EXPECT_EQ(y.log.count(LogLevel::Error, ""), 1) << y.log.lines(LogLevel::Error).back();
  EXPECT_FALSE(y.fpc().enabled());
  EXPECT_NEAR(y.position().x, start.x, 1e-3f);
  EXPECT_NEAR(y.position().z, start.z, 1e-3f);
}

TEST(Ground, AnyDeflectionWalksAtTheFullSpeed) {
  struct Case {
    const char* what;
    float axis;
  };
  for (const Case c : {Case{"full", 1.0f}, Case{"half", 0.5f}, Case{"a tenth", 0.1f}}) {
    SCOPED_TRACE(c.what);
    Yard y;
    y.settle();
    const float z = y.position().z;
    y.axes_registry.set_axis_value("Vertical", c.axis);
    y.frames(5);
    EXPECT_NEAR(y.ground_speed(), y.fpc().walkspeed, 0.05f);
    EXPECT_LT(y.position().z, z - 0.5f) << "forward is -Z";
    y.expect_no_faults();
  }
}

TEST(Ground, FootstepsFollowTheSurfaceAndNeverRepeatAClip) {
  struct Case {
    const char* surface;
    glm::vec3 start;
    float heading;
    std::set<std::string> clips;  // empty: silent
    float volume;
  };
  const std::set<std::string> gravel{"footstep_gravel_1", "footstep_gravel_2", "footstep_gravel_3",
                                     "footstep_gravel_4"};
  const std::set<std::string> grass{"footstep_grass_1", "footstep_grass_2", "footstep_grass_3",
                                    "footstep_grass_4"};
  const Case cases[] = {
      {"Floor", {-8, 0.95f, -3}, 90, gravel, 0.6f},
      {"GrassFloor", {-18, 0.95f, 3}, 90, grass, 0.45f},
      {"untagged", {25, 0.95f, -18}, 180, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    Yard y;
    y.place(c.start, c.heading);
    y.settle();
    const float cycle = y.fpc().m_StepCycle;
    const std::vector<Footstep> steps = walk_and_listen(y, 6.0);
    // 3.5 m/s counted twice (distance and speed) over a 5-unit interval: about 0.7 s apart.
    EXPECT_GE(steps.size(), 7u);
    EXPECT_GT(y.fpc().m_StepCycle, cycle + 35) << "the cycle runs on every surface";
    if (c.clips.empty()) {
      EXPECT_EQ(y.audio().one_shots_playing(), 0) << "silent";
      EXPECT_EQ(y.audio().clip, nullptr);
      continue;
    }
    std::set<std::string> heard;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_TRUE(c.clips.count(steps[i].clip)) << steps[i].clip;
      EXPECT_FLOAT_EQ(steps[i].volume, c.volume);
      if (i > 0) {
        EXPECT_NE(steps[i].clip, steps[i - 1].clip) << "step " << i;
      }
      heard.insert(steps[i].clip);
    }
    EXPECT_GE(heard.size(), 3u) << "the clips take turns at random";
    y.expect_no_faults();
  }
}

TEST(Ground, ShortFootstepListsPlayWhatTheyHave) {
  Yard y;
  y.fpc().m_FootstepSounds.resize(1);
  y.settle();
  const std::vector<Footstep> one = walk_and_listen(y, 2.0);
  ASSERT_GE(one.size(), 2u);
  for (const Footstep& s : one) EXPECT_EQ(s.clip, "footstep_gravel_1");
  y.fpc().m_FootstepSounds.clear();
  const int before = y.audio().one_shots_playing();
  EXPECT_GE(walk_and_listen(y, 2.0).size(), 2u);
  EXPECT_EQ(y.audio().one_shots_playing(), before) << "no clips: no sound, and no fault";
  y.expect_no_faults();
}

TEST(Ground, WalkingOffALedgeFallsWithGravityAndLandsWithTheDip) {
  Yard y;
  y.place({-15, 2.95f, -12}, 180);  // on the ledge, facing its +Z edge
  y.settle();
  const float rest_y = y.fpc().m_OriginalCameraPosition.y;
  ASSERT_TRUE(y.cc().is_grounded());
  y.hold(Key::W);
  ASSERT_LE(y.frames_until([&] { return !y.cc().is_grounded(); }, 200), 200);
  // The frame it leaves the ground the vertical speed goes to 0, once; then gravity x 2.
  EXPECT_FLOAT_EQ(y.fpc().m_MoveDir.y, 0);
  const float per_step = -9.81f * y.fpc().m_GravityMultiplier * kFrame;
  float last = 0;
  int falling = 0;
  while (!y.cc().is_grounded() && falling < 100) {
    y.frame();
    if (y.cc().is_grounded()) break;
    EXPECT_NEAR(y.fpc().m_MoveDir.y - last, per_step, 1e-4f) << "airborne step " << falling;
    last = y.fpc().m_MoveDir.y;
    ++falling;
  }
  EXPECT_GT(falling, 15) << "a 2 m fall at twice gravity takes about 0.45 s";
  // Landed (this frame's update): no vertical speed, the landing sound, the next step 0.5 on.
  EXPECT_FLOAT_EQ(y.fpc().m_MoveDir.y, 0);
  ASSERT_NE(y.audio().clip, nullptr);
  EXPECT_EQ(y.audio().clip->name(), "land_gravel");
  EXPECT_TRUE(y.audio().is_playing());
  EXPECT_FLOAT_EQ(y.fpc().m_NextStep, y.fpc().m_StepCycle + 0.5f);
  EXPECT_LT(y.position().y, 1.0f);
  // The dip lowers the camera and brings it back.
  float deepest = 0;
  for (int i = 0; i < 30; ++i) {
    y.frame();
    deepest = std::max(deepest, y.fpc().m_JumpBob.offset());
  }
  EXPECT_NEAR(deepest, y.fpc().m_JumpBob.bob_amount, 0.02f);
  y.release(Key::W);
  y.frames(40);
  EXPECT_NEAR(y.holder().transform().local_position().y, rest_y, 1e-4f);
  EXPECT_FLOAT_EQ(y.fpc().m_JumpBob.offset(), 0);
  y.expect_no_faults();
}

TEST(Ground, TheFloorScannerReadsTheTagBelowAndKeepsItOverAGap) {
  struct Case {
    glm::vec3 at;
    bool floor, grass;
  };
  const Case cases[] = {
      {{0, 0.95f, -5}, true, false},
      {{0, 0.95f, 5}, false, true},
      {{25, 0.95f, 0}, false, false},
      {{-15, 2.95f, -15}, true, false},  // the ledge is gravel too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
    Yard y;
    y.place(c.at);
    y.settle();
    EXPECT_EQ(y.scanner().Floor, c.floor);
    EXPECT_EQ(y.scanner().GrassFloor, c.grass);
    // Lifted out of reach, it keeps what it read last.
    warp_object(y.player(), c.at + glm::vec3(0, 30, 0));
    y.scanner().update();
    EXPECT_EQ(y.scanner().Floor, c.floor);
    EXPECT_EQ(y.scanner().GrassFloor, c.grass);
    y.expect_no_faults();
  }
}

TEST(Ground, ALooseBodyHitFromTheSideGetsATenthOfTheWalkThePlayerWants) {
  Yard y;
  y.place({5, 0.95f, -3});  // facing the loose crate, 3 m away
  auto& probe = y.player().add_component<HitProbe>();
  y.settle();
  Rigidbody& crate = y.object("LooseCrate").require_component<Rigidbody>();
  const glm::vec3 crate_start = y.object("LooseCrate").transform().position();
  y.hold(Key::W);
  y.run_for(1.2);
  const auto hits = probe.on("LooseCrate");
  ASSERT_FALSE(hits.empty());
  const auto& first = hits.front();
  EXPECT_TRUE(first.flags.sides);
  const glm::vec3 expected = first.wanted_velocity * 0.1f / crate.mass;  // from rest
  EXPECT_NEAR(first.body_velocity.x, expected.x, 1e-3f);
  EXPECT_NEAR(first.body_velocity.z, expected.z, 1e-3f);
  EXPECT_LT(first.body_velocity.z, -1e-3f) << "pushed the way the player walks";
  // Leaning on it, the player still wants to walk while the controller, held up by the crate,
  // manages little: the crate keeps giving way.
  EXPECT_LT(y.object("LooseCrate").transform().position().z, crate_start.z - 0.5f);
  y.expect_no_faults();
}

TEST(Ground, KinematicBodiesAndBodiesUnderfootAreNotPushed) {
  {
    SCOPED_TRACE("kinematic crate");
    Yard y;
    y.place({-5, 0.95f, -3});
    auto& probe = y.player().add_component<HitProbe>();
    y.settle();
    const glm::vec3 start = y.object("KinematicCrate").transform().position();
    y.hold(Key::W);
    y.run_for(1.5);
    EXPECT_FALSE(probe.on("KinematicCrate").empty()) << "the player reached it";
    EXPECT_EQ(y.object("KinematicCrate").transform().position(), start);
    EXPECT_LT(y.ground_speed(), 0.1f) << "it stops the player";
    y.expect_no_faults();
    EXPECT_EQ(y.log.count(LogLevel::Warning, ""), 0);
  }
  {
    SCOPED_TRACE("pallet underfoot");
    Yard y;
    y.place({10, 1.15f, 11}, 0);  // on the heavy loose pallet
    auto& probe = y.player().add_component<HitProbe>();
    y.settle();
    const glm::vec3 start = y.object("Pallet").transform().position();
    y.hold(Key::W);
    y.run_for(0.4);  // stays on the pallet
    const auto hits = probe.on("Pallet");
    ASSERT_GT(hits.size(), 10u);
    for (const auto& h : hits) {
      EXPECT_EQ(h.flags, (CollisionFlags{false, false, true}));
      EXPECT_LT(glm::length(h.body_velocity), 1e-4f);
    }
    EXPECT_LT(glm::length(y.object("Pallet").transform().position() - start), 1e-3f);
    y.expect_no_faults();
  }
}
