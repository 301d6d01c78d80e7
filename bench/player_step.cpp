// One physics step of the player as the game runs it - the FirstPersonController's physics step
// (ground sphere cast, controller move with its touches handed out) and the FloorScanner's floor
// ray - against the Bullet queries that step makes, issued raw on the same world at the same
// places. Prints the ratio (ours / raw); the goal is at most 1.5.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/app/engine.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/core/world_internals.h"
#include "platform/input/current.h"
#include "platform/level/fields/animator.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scrollbar.h"
#include "player/first_person_controller.h"
#include "player/floor_scanner.h"
#include "support/ratios.h"

namespace {

using namespace ny;

constexpr float kStep = 0.02f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kSkin = 0.02f;
constexpr float kStepOffset = 0.3f;
constexpr float kScannerDrop = 0.7f;  // the scanner sits this far below the capsule's centre
constexpr float kFloorRay = 1.0f;
constexpr float kWalk = 4.0f;

struct PathPoint {
  glm::vec3 centre;
  float heading;           // degrees to the right of -Z
  glm::vec3 displacement;  // what the controller asked of the move there
};

glm::quat heading_rotation(float deg) {
  return glm::angleAxis(glm::radians(-deg), glm::vec3(0, 1, 0));
}

// A patch of yard: a triangulated ground tagged "Floor", rows of crates and containers, a ramp,
// loose crates and trigger zones, and the player - built as the game builds it - walking a loop
// through them.
struct Yard {
  AxisRegistry axes_registry;
  Input in;
  CursorState cursor_state;
  ClipLibrary clips;
  AudioSystem audio;
  Engine engine;
  World& world = engine.world();
  GameObject* player = nullptr;
  FirstPersonController* fpc = nullptr;
  CharacterController* cc = nullptr;
  FloorScanner* scanner = nullptr;
  std::vector<PathPoint> path;
  double sweeps_per_step = 0;
  double rays_per_step = 0;
  double contact_tests_per_step = 0;
  int airborne = 0;
  float walked = 0;  // metres the player covered along the loop

  GameObject& solid(const char* name, glm::vec3 at, glm::vec3 size, const char* tag = nullptr) {
    GameObject& o = world.create_object(name);
    o.transform().set_position(at);
    if (tag) o.set_tag(tag);
    o.add_component<BoxCollider>().size = size;
    return o;
  }

  Yard() {
    world.services().lend(in);
    world.services().lend(axes_registry);
    world.services().lend(cursor_state);
    world.services().lend(audio);
    // Hidden while its mesh is filled in: a collider builds its body when it comes into play.
    GameObject& ground = world.create_object("Ground");
    ground.set_active(false);
    ground.set_tag("Floor");
    auto& mesh = ground.add_component<MeshCollider>();
    const int n = 60;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x)
        mesh.vertices.push_back({float(x) - n / 2.0f,
                                 0.03f * std::sin(float(x) * 0.7f) * std::cos(float(z)),
                                 float(z) - n / 2.0f});
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
      }
    }
    ground.set_active(true);
    for (int i = -6; i <= 6; ++i)
      for (int j = -6; j <= 6; ++j)
        if ((i + j) % 3 == 0)
          solid("Crate", {float(i) * 4.0f + 1.5f, 0.6f, float(j) * 4.0f + 1.5f}, glm::vec3(1.2f));
    solid("Container", {0, 1.3f, 18}, {24, 2.6f, 2.4f});
    solid("Container", {-18, 1.3f, 0}, {2.4f, 2.6f, 24});
    GameObject& ramp = solid("Ramp", {8, 0.8f, -10}, {8, 0.6f, 4}, "Floor");
    ramp.transform().set_rotation(glm::angleAxis(0.25f, glm::vec3(0, 0, 1)));
    for (int i = 0; i < 8; ++i) {
      GameObject& loose = solid("Loose", {-6.0f + float(i) * 1.7f, 0.4f, -4.5f}, glm::vec3(0.8f));
      loose.add_component<Rigidbody>();
    }
    for (int i = 0; i < 4; ++i) {
      GameObject& zone = solid("Zone", {-10.0f + float(i) * 7.0f, 1, 10}, glm::vec3(4));
      zone.get_component<BoxCollider>()->is_trigger = true;
    }

    GameObject& bar = world.create_object("SprintBar");
    bar.set_tag("SprintBar");
    bar.add_component<RectTransform>();
    bar.add_component<Scrollbar>();

    player = &world.create_object("Player");
    player->set_tag("Player");
    player->transform().set_position({-12, 1.0f, -12});
    cc = &player->add_component<CharacterController>();
    cc->radius = kRadius;
    cc->height = kHeight;
    cc->skin_width = kSkin;
    cc->step_offset = kStepOffset;
    player->add_component<AudioSource>();
    auto& animator = player->add_component<Animator>();
    animator.set_machine(*machine_from_json(nlohmann::json::parse(
        R"({"parameters": {"SprintGun": false, "GoGunAnim": false},
            "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})")));
    GameObject& holder = world.create_object("FirstPersonCharacter", player);
    holder.transform().set_local_position({0, 0.8f, 0});
    holder.set_tag("MainCamera");
    holder.add_component<Camera>();
    GameObject& scan = world.create_object("FloorScanner", player);
    scan.transform().set_local_position({0, -kScannerDrop, 0});
    scanner = &scan.add_component<FloorScanner>();
    scanner->Range = kFloorRay;
    fpc = &player->add_component<FirstPersonController>();
    fpc->walkspeed = fpc->m_WalkSpeed = fpc->m_RunSpeed = kWalk;
    fpc->sprintspeed = 7;
    fpc->m_StickToGroundForce = 10;
    fpc->m_GravityMultiplier = 2;
    fpc->m_StepInterval = 5;
    fpc->m_RunstepLenghten = 0.7f;
    fpc->m_UseHeadBob = true;
    fpc->m_UseFovKick = true;
    fpc->FloorScanner = scan.handle();
    fpc->m_FootstepSounds = {clips.get("footstep_gravel_1"), clips.get("footstep_gravel_2")};

    // Let the crates settle and the player land, with the engine's own frames.
    for (int i = 0; i < 60; ++i) engine.frame(kStep);

    // Walk a loop as the player would, steering by heading, and keep where each step began,
    // where it faced and what it asked of the controller.
    PhysicsWorld& physics = PhysicsScene::of(world).physics();
    const QueryCounts before = physics.query_counts();
    const int steps = 2000;
    axes_registry.set_axis_value("Vertical", 1);
    for (int s = 0; s < steps; ++s) {
      // Along a figure of eight, 14 m by 20 m; obstacles push it about.
      const float t = float(s) / float(steps) * 6.2831853f * 2.0f;
      const glm::vec3 dir(14.0f * std::cos(t), 0.0f, 20.0f * std::cos(2.0f * t));
      const float heading = glm::degrees(std::atan2(dir.x, -dir.z));
      player->transform().set_rotation(heading_rotation(heading));
      const glm::vec3 centre = player->transform().position();
      engine.frame(kStep);
      path.push_back({centre, heading, fpc->m_MoveDir * kStep});
      if (!cc->is_grounded()) ++airborne;
      walked += glm::length(player->transform().position() - centre);
    }
    const QueryCounts after = physics.query_counts();
    sweeps_per_step = double(after.sweeps - before.sweeps) / steps;
    rays_per_step = double(after.rays - before.rays) / steps;
    contact_tests_per_step = double(after.contact_tests - before.contact_tests) / steps;
  }
};

Yard* g_yard = nullptr;

// One player step through the game's components, as the engine calls them.
void ours_step(Yard& y, const PathPoint& pt) {
  y.player->transform().set_position(pt.centre);
  y.player->transform().set_rotation(heading_rotation(pt.heading));
  WorldInternals::guarded(y.world, y.fpc, "physics_step", [&] { y.fpc->physics_step(); });
  WorldInternals::guarded(y.world, y.scanner, "update", [&] { y.scanner->update(); });
  benchmark::DoNotOptimize(y.scanner->Floor);
}

// What a hand-written Bullet player step would issue: the same ground probe, penetration test,
// the up / side / down capsule sweeps of the move and the floor ray, skipping only itself and
// triggers.
struct NotMeSweep final : btCollisionWorld::ClosestConvexResultCallback {
  NotMeSweep(const btCollisionObject* me, const btVector3& a, const btVector3& b)
      : ClosestConvexResultCallback(a, b), me_(me) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != me_ && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  const btCollisionObject* me_;
};

struct NotMeRay final : btCollisionWorld::ClosestRayResultCallback {
  NotMeRay(const btCollisionObject* me, const btVector3& a, const btVector3& b)
      : ClosestRayResultCallback(a, b), me_(me) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != me_ && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  const btCollisionObject* me_;
};

struct Deepest final : btCollisionWorld::ContactResultCallback {
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() < deepest) deepest = cp.getDistance();
    return 0;
  }
  btScalar deepest = 0;
};

void raw_step(Yard& y, const PathPoint& pt) {
  PhysicsWorld& physics = PhysicsScene::of(y.world).physics();
  btDiscreteDynamicsWorld& bw = physics.bullet_world();
  btCollisionObject* me = physics.bullet_object(y.cc->body());
  const auto* capsule = static_cast<const btConvexShape*>(me->getCollisionShape());
  const btSphereShape probe(kRadius);
  const btQuaternion upright = btQuaternion::getIdentity();
  btVector3 c(pt.centre.x, pt.centre.y, pt.centre.z);
  me->getWorldTransform().setOrigin(c);
  bw.updateSingleAabb(me);
  {
    const btVector3 to = c - btVector3(0, kHeight * 0.5f, 0);
    NotMeSweep cb(me, c, to);
    bw.convexSweepTest(&probe, btTransform(upright, c), btTransform(upright, to), cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
  Deepest pen;
  bw.contactTest(me, pen);
  benchmark::DoNotOptimize(pen.deepest);
  const float down = std::max(0.0f, -pt.displacement.y);
  const btVector3 legs[3] = {btVector3(0, kStepOffset + kSkin, 0),
                             btVector3(pt.displacement.x, 0, pt.displacement.z),
                             btVector3(0, -(kStepOffset + down + kSkin), 0)};
  for (const btVector3& leg : legs) {
    const btVector3 to = c + leg;
    NotMeSweep cb(me, c, to);
    bw.convexSweepTest(capsule, btTransform(upright, c), btTransform(upright, to), cb);
    c.setInterpolate3(c, to, cb.m_closestHitFraction);
  }
  me->getWorldTransform().setOrigin(c);
  bw.updateSingleAabb(me);
  {
    const btVector3 from = c - btVector3(0, kScannerDrop, 0);
    const btVector3 to = from - btVector3(0, kFloorRay, 0);
    NotMeRay cb(me, from, to);
    bw.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
}

void BM_PlayerStepOurs(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) ours_step(*g_yard, g_yard->path[i++ % g_yard->path.size()]);
}

void BM_PlayerStepRawBullet(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) raw_step(*g_yard, g_yard->path[i++ % g_yard->path.size()]);
}

}  // namespace

int main(int argc, char** argv) {
  Yard yard;
  g_yard = &yard;
  benchmark::RegisterBenchmark("player_step/ours", BM_PlayerStepOurs);
  benchmark::RegisterBenchmark("player_step/raw_bullet", BM_PlayerStepRawBullet);
  std::printf("path: %zu steps over %.1f m, %d of them in the air\n", yard.path.size(),
              double(yard.walked), yard.airborne);
  std::printf(
      "queries per player step: %.2f sweeps, %.2f rays, %.2f contact tests (raw: 4, 1 and 1)\n",
      yard.sweeps_per_step, yard.rays_per_step, yard.contact_tests_per_step);
  return ny::bench::run_and_print_ratios(argc, argv,
                                         {{"player_step/ours", "player_step/raw_bullet", 1.5}});
}
