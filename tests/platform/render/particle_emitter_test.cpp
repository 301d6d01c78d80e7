// Particles: a burst at the first run, a rate after, a life that ends, a cap, and one glowing
// mesh a frame that the frame collector draws.
#include "platform/render/particle_emitter.h"

#include <gtest/gtest.h>

#include "platform/app/engine.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"

namespace ny {
namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Sparks {
  Engine engine;
  ParticleEmitter& e;
  Sparks() : e(engine.world().create_object("Sparks").add_component<ParticleEmitter>()) {
    engine.world().create_object("Camera").add_component<Camera>();
  }
  void run(double s) {
    for (int i = 0; i < static_cast<int>(s / kStep + 0.5); ++i) engine.frame(kStep);
  }
};

TEST(ParticleEmitter, ABurstAtTheStartARateAfterAndEachParticleGoesAtTheEndOfItsLife) {
  Sparks s;
  s.e.burst = 10;
  s.e.lifetime = 0.5f;  // each lives 0.35 to 0.65 s
  s.e.rate = 0;
  s.run(kStep);
  EXPECT_EQ(s.e.alive(), 10);
  ASSERT_NE(s.e.mesh(), nullptr);
  EXPECT_EQ(s.e.mesh()->vertices.size(), 60u) << "six corners each";
  EXPECT_EQ(s.e.mesh()->indices.size(), 120u);
  const auto revision = s.e.mesh()->revision;
  s.run(kStep);
  EXPECT_GT(s.e.mesh()->revision, revision) << "rebuilt every frame";
  s.run(0.7);
  EXPECT_EQ(s.e.alive(), 0);

  s.e.rate = 30;
  s.run(0.3);
  EXPECT_NEAR(s.e.alive(), 9, 1) << "30 a second, none yet old enough to go";
  s.e.max_particles = 4;  // no new ones until fewer than four are left
  s.run(0.8);
  EXPECT_LE(s.e.alive(), 4);
  EXPECT_GE(s.e.alive(), 3);
}

TEST(ParticleEmitter, TheFrameDrawsAnEmittersParticlesAsOneGlowingItemFadingToItsEndColour) {
  Sparks s;
  s.e.burst = 5;
  s.e.gravity = 0;
  s.e.color_start = {1, 1, 0, 1};
  s.e.color_end = {1, 0, 0, 1};
  s.e.lifetime = 1;
  s.run(kStep);
  RenderFrame f;
  build_frame(s.engine.world(), {320, 180}, f);
  ASSERT_EQ(f.items.size(), 1u);
  EXPECT_EQ(f.items[0].custom, s.e.mesh());
  EXPECT_GT(f.items[0].material.emission.y, 0.9f) << "young: the start colour";
  s.run(0.6);
  build_frame(s.engine.world(), {320, 180}, f);
  EXPECT_LT(f.items[0].material.emission.y, 0.6f) << "older: towards the end colour";
  s.e.set_enabled(false);
  build_frame(s.engine.world(), {320, 180}, f);
  EXPECT_TRUE(f.items.empty());
}

}  // namespace
}  // namespace ny
