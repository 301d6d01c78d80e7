// One physics step of the player - ground sphere cast, controller move, floor ray - through our
// physics layer, against the same Bullet queries issued raw on the same world at the same places.
// Prints the ratio (ours / raw); the goal is at most 1.5.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/character_mover.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace ny;

constexpr float kStep = 0.02f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kSkin = 0.02f;
constexpr float kStepOffset = 0.3f;
constexpr float kFloorRay = 1.2f;

struct PathPoint {
  glm::vec3 centre;
  glm::vec3 displacement;
};

// A patch of yard: a triangulated ground, rows of crates and containers, a ramp, a few loose
// crates and trigger zones, and the player walking a loop through them.
struct Yard {
  PhysicsWorld world;
  std::unique_ptr<CharacterMover> player;
  std::vector<PathPoint> path;
  double sweeps_per_move = 0;
  double contact_tests_per_move = 0;
  int on_ground = 0;

  Yard() {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    const int n = 60;
    for (int z = 0; z <= n; ++z) {
      for (int x = 0; x <= n; ++x) {
        v.push_back({float(x) - n / 2.0f, 0.03f * std::sin(float(x) * 0.7f) * std::cos(float(z)),
                     float(z) - n / 2.0f});
      }
    }
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        const std::uint32_t a = std::uint32_t(z * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
        idx.insert(idx.end(), {a, c, b, b, c, d});
      }
    }
    BodyDesc ground;
    ground.shape = Shape::mesh(std::move(v), std::move(idx));
    ground.user_id = 1;
    world.add_body(ground);
    std::uint64_t id = 10;
    auto box = [&](glm::vec3 at, glm::vec3 half, Motion motion) {
      BodyDesc d;
      d.shape = Shape::box(half);
      d.position = at;
      d.motion = motion;
      d.user_id = id++;
      return world.add_body(d);
    };
    for (int i = -6; i <= 6; ++i) {
      for (int j = -6; j <= 6; ++j) {
        if ((i + j) % 3 == 0) box({i * 4.0f + 1.5f, 0.6f, j * 4.0f + 1.5f}, {0.6f, 0.6f, 0.6f}, Motion::Static);
      }
    }
    box({0, 1.3f, 18}, {12, 1.3f, 1.2f}, Motion::Static);
    box({-18, 1.3f, 0}, {1.2f, 1.3f, 12}, Motion::Static);
    BodyDesc ramp;
    ramp.shape = Shape::box({4, 0.3f, 2});
    ramp.position = {8, 0.8f, -10};
    ramp.rotation = glm::angleAxis(0.25f, glm::vec3(0, 0, 1));
    ramp.user_id = id++;
    world.add_body(ramp);
    for (int i = 0; i < 8; ++i) box({-6.0f + float(i) * 1.7f, 0.4f, -4.5f}, {0.4f, 0.4f, 0.4f}, Motion::Dynamic);
    for (int i = 0; i < 4; ++i) {
      BodyDesc zone;
      zone.shape = Shape::box({2, 2, 2});
      zone.position = {-10.0f + float(i) * 7.0f, 1, 10};
      zone.trigger = true;
      zone.user_id = id++;
      world.add_body(zone);
    }
    for (int i = 0; i < 60; ++i) world.step(kStep);

    CharacterDesc desc;
    desc.position = {-12, 1.0f, -12};
    desc.radius = kRadius;
    desc.height = kHeight;
    desc.skin_width = kSkin;
    desc.step_offset = kStepOffset;
    desc.user_id = 99;
    player = std::make_unique<CharacterMover>(world, desc);

    // Walk a loop as the player would, and keep where each step began and what it asked for.
    const QueryCounts before = world.query_counts();
    const int steps = 2000;
    float fall = 0.0f;
    for (int s = 0; s < steps; ++s) {
      // Along a figure of eight, 14 m by 10 m, at walking speed; obstacles push it about.
      const float t = float(s) / float(steps) * 6.2831853f * 2.0f;
      glm::vec3 dir(14.0f * std::cos(t), 0.0f, 20.0f * std::cos(2.0f * t));
      dir = glm::normalize(dir) * (4.0f * kStep);
      fall = player->is_grounded() ? 0.2f : fall + 9.81f * kStep * kStep;
      const glm::vec3 d = dir + glm::vec3(0, -fall, 0);
      path.push_back({player->position(), d});
      player->move(d);
      world.step(kStep);
    }
    const QueryCounts after = world.query_counts();
    for (const PathPoint& p : path) {
      if (p.centre.y > 0.0f) ++on_ground;
    }
    sweeps_per_move = double(after.sweeps - before.sweeps) / steps;
    contact_tests_per_move = double(after.contact_tests - before.contact_tests) / steps;
  }
};

Yard* g_yard = nullptr;

// One player step through the engine's layer.
void ours_step(Yard& y, const PathPoint& pt) {
  CharacterMover& p = *y.player;
  p.set_position(pt.centre);
  auto ground = y.world.sphere_cast(pt.centre, p.radius(), {0, -1, 0}, p.height() * 0.5f,
                                    kAllLayers, false, p.body());
  benchmark::DoNotOptimize(ground);
  benchmark::DoNotOptimize(p.move(pt.displacement));
  auto floor =
      y.world.ray_cast(p.position(), {0, -1, 0}, kFloorRay, kDefaultQueryMask, false, p.body());
  benchmark::DoNotOptimize(floor);
}

// What a hand-written Bullet player step would issue: the same probe, penetration test, the
// up / side / down capsule sweeps of the move and the floor ray, skipping only itself and triggers.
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
  btDiscreteDynamicsWorld& bw = y.world.bullet_world();
  btCollisionObject* me = y.world.bullet_object(y.player->body());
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
    const btVector3 to = c - btVector3(0, kFloorRay, 0);
    NotMeRay cb(me, c, to);
    bw.rayTest(c, to, cb);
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

// Both kinds of step in alternating short runs over the same path points, so that a busy
// machine slows both alike; returns ours / raw.
double interleaved_ratio(Yard& y) {
  using Clock = std::chrono::steady_clock;
  std::chrono::nanoseconds ours{0}, raw{0};
  const std::size_t run = 250;
  for (int round = 0; round < 40; ++round) {
    const std::size_t first = (std::size_t(round) * run) % y.path.size();
    for (int pass = 0; pass < 2; ++pass) {
      const bool ours_now = (pass == 0) == (round % 2 == 0);
      const auto t0 = Clock::now();
      for (std::size_t k = 0; k < run; ++k) {
        const PathPoint& pt = y.path[(first + k) % y.path.size()];
        if (ours_now) {
          ours_step(y, pt);
        } else {
          raw_step(y, pt);
        }
      }
      (ours_now ? ours : raw) += Clock::now() - t0;
    }
  }
  return raw.count() > 0 ? double(ours.count()) / double(raw.count()) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Yard yard;
  g_yard = &yard;
  benchmark::RegisterBenchmark("player_step/ours", BM_PlayerStepOurs);
  benchmark::RegisterBenchmark("player_step/raw_bullet", BM_PlayerStepRawBullet);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("path: %zu steps, %d of them above the ground\n", yard.path.size(), yard.on_ground);
  std::printf("controller queries per move: %.2f sweeps, %.2f contact tests (raw: 3 and 1)\n",
              yard.sweeps_per_move, yard.contact_tests_per_move);
  std::printf("player step ratio ours/raw: %.2f (goal <= 1.5)\n", interleaved_ratio(yard));
  return 0;
}
