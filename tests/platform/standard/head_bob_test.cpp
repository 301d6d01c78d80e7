#include "platform/standard/head_bob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/level/fields/standard.h"
#include "platform/standard/standard_rig.h"

using namespace ny;
using namespace ny::test;

namespace {

constexpr float kInterval = 1.5f;  // metres between footsteps

struct BobRig {
  StandardRig rig;
  GameObject& camera = rig.world.create_object("FirstPersonCharacter");
  HeadBob bob;

  BobRig() {
    camera.transform().set_local_position({0.1f, 0.8f, -0.2f});
    bob.horizontal_range = 0.05f;
    bob.vertical_range = 0.08f;
    bob.vertical_to_horizontal_ratio = 2;
    bob.setup(camera.transform(), kInterval);
  }
  // Walks `distance` metres at `speed` in physics steps of 0.02 s (the last one shorter).
  glm::vec3 walk(float distance, float speed = 2.0f) {
    glm::vec3 out = bob.offset();
    const float dt = 0.02f;
    float left = distance;
    while (left > 1e-6f) {
      const float d = std::min(left, speed * dt);
      out = bob.do_head_bob(speed, d / speed);
      left -= d;
    }
    return out;
  }
};

void expect_near(glm::vec3 a, glm::vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(HeadBob, StandsStillAtRest) {
  BobRig r;
  EXPECT_EQ(r.bob.rest_position(), glm::vec3(0.1f, 0.8f, -0.2f));
  EXPECT_EQ(r.bob.step_interval(), kInterval);
  for (int i = 0; i < 100; ++i) expect_near(r.bob.do_head_bob(0, 0.02f), glm::vec3(0));

  // A step interval that was never set up moves nothing, and never makes the camera NaN.
  HeadBob unset;
  unset.setup(r.camera.transform(), 0);
  for (int i = 0; i < 10; ++i) {
    const glm::vec3 o = unset.do_head_bob(5, 0.02f);
    EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y));
    expect_near(o, glm::vec3(0));
  }
}

TEST(HeadBob, SwaysOnceOverTwoStepsAndDipsAtEveryStep) {
  struct Case {
    float distance_in_steps;
    std::optional<float> sway;  // share of horizontal_range; unset where it lies between keys
    float rise;                 // share of vertical_range
  };
  const Case cases[] = {
      {0.25f, std::nullopt, 1},   // up at its peak a quarter step in
      {0.5f, 1, 0},               // sideways at its peak half a step in
      {0.75f, std::nullopt, -1},  // dipped three quarters in
      {1, 0, 0},                  // a step: back in the middle, up-and-down cycle done
      {1.5f, -1, 0},              // swayed to the other side
      {2, 0, 0},                  // two steps: the whole cycle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance_in_steps << " steps");
    BobRig r;
    const glm::vec3 o = r.walk(c.distance_in_steps * kInterval);
    EXPECT_NEAR(o.y, c.rise * 0.08f, 1e-4);
    EXPECT_EQ(o.z, 0);
    if (c.sway) {
      EXPECT_NEAR(o.x, *c.sway * 0.05f, 1e-4);
    } else {
      EXPECT_GT(o.x, 0);  // still on the first side
    }
  }
}

TEST(HeadBob, RepeatsEveryTwoStepsOfDistance) {
  BobRig r;
  std::vector<glm::vec3> first;
  for (int i = 0; i < 40; ++i) first.push_back(r.walk(2 * kInterval / 40));
  for (int lap = 0; lap < 3; ++lap) {
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(testing::Message() << "lap " << lap << " sample " << i);
      expect_near(r.walk(2 * kInterval / 40), first[i], 2e-4f);
    }
  }
  // The sway reaches each side and the rise each extreme within one cycle.
  float max_x = 0, min_x = 0, max_y = 0, min_y = 0;
  for (const glm::vec3& o : first) {
    max_x = std::max(max_x, o.x);
    min_x = std::min(min_x, o.x);
    max_y = std::max(max_y, o.y);
    min_y = std::min(min_y, o.y);
  }
  EXPECT_NEAR(max_x, 0.05f, 1e-4);
  EXPECT_NEAR(min_x, -0.05f, 1e-4);
  EXPECT_NEAR(max_y, 0.08f, 1e-4);
  EXPECT_NEAR(min_y, -0.08f, 1e-4);
}

TEST(HeadBob, DependsOnDistanceNotOnHowItIsCovered) {
  BobRig slow_small_steps;
  BobRig fast_one_step;
  BobRig many_laps;
  const float d = 0.8f * kInterval;
  const glm::vec3 a = slow_small_steps.walk(d, 0.5f);
  const glm::vec3 b = fast_one_step.bob.do_head_bob(d / 0.1f, 0.1f);
  const glm::vec3 c = many_laps.bob.do_head_bob(1000 * 2 * kInterval + d, 1);  // long frames wrap
  expect_near(a, b);
  expect_near(a, c, 1e-3f);
  EXPECT_GT(std::abs(a.y), 0.01f);
}

// Bobs in its physics step, as the player controller places its camera.
class Bobber : public Component {
  NY_COMPONENT(Bobber)
 public:
  HeadBob bob;
  glm::vec3 last{0};
  void physics_step() override { last = bob.do_head_bob(2, frame_time().delta); }
};

TEST(HeadBob, OneArgumentFormUsesTheFrameTime) {
  StandardRig rig;
  GameObject& o = rig.world.create_object("Player");
  Bobber& b = o.add_component<Bobber>();
  b.bob.setup(o.transform(), kInterval);
  rig.frames(30);  // 0.5 s: 25 physics steps of 0.02 s
  HeadBob reference;
  reference.setup(o.transform(), kInterval);
  const glm::vec3 expected = reference.do_head_bob(2, 25 * 0.02f);
  EXPECT_GT(std::abs(expected.x), 0.01f);
  expect_near(b.last, expected, 1e-4f);
}

TEST(HeadBobData, ReadsItsSettingsAndRejectsUnknownOnes) {
  LoadContext ctx;
  ctx.file = "scene.json";
  std::vector<std::string> errors;
  ctx.errors = &errors;
  HeadBob v;
  const nlohmann::json j = nlohmann::json::parse(R"({"horizontal_range": 0.2,
      "vertical_range": 0.3, "vertical_to_horizontal_ratio": 1, "curve": [[0, 0], [1, 1]]})");
  ASSERT_TRUE(FieldIO<HeadBob>::read(v, j, ctx, "/m_HeadBob"));
  EXPECT_FLOAT_EQ(v.horizontal_range, 0.2f);
  EXPECT_FLOAT_EQ(v.vertical_range, 0.3f);
  EXPECT_FLOAT_EQ(v.vertical_to_horizontal_ratio, 1);
  EXPECT_EQ(v.curve.keys().size(), 2u);
  HeadBob back;  // what the scene dump writes reads back the same
  ASSERT_TRUE(FieldIO<HeadBob>::read(back, FieldIO<HeadBob>::write(v), ctx, ""));
  EXPECT_EQ(FieldIO<HeadBob>::write(back), FieldIO<HeadBob>::write(v));

  EXPECT_FALSE(FieldIO<HeadBob>::read(v, {{"range", 1}}, ctx, "/m_HeadBob"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "scene.json: /m_HeadBob/range: unknown head-bob setting \"range\"");
}

}  // namespace
