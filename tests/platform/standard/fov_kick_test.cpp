#include "platform/standard/fov_kick.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/level/fields/standard.h"
#include "platform/render/camera.h"
#include "platform/standard/standard_rig.h"

using namespace ny;
using namespace ny::test;

namespace {

// Owns a kick and runs its routines on itself, stopping the other first, as the player
// controller does when walking turns to sprinting and back.
class Sprinter : public Component {
  NY_COMPONENT(Sprinter)
 public:
  FovKick kick;
  void sprint(bool on) {
    stop_all_routines();
    start_routine(on ? kick.kick_up(frame_time()) : kick.kick_down(frame_time()));
  }
};

struct KickRig : StandardRig {
  float fov = 60;
  GameObject& player = world.create_object("Player");
  Sprinter& sprinter = player.add_component<Sprinter>();
  FovKick& kick = sprinter.kick;

  KickRig() {
    kick.kick_degrees = 8;
    kick.time_to_kick_up = 0.5f;
    kick.time_to_kick_down = 0.7f;
    kick.setup(fov);
    frame();
  }
  bool kicking() const { return sprinter.running_routines() > 0; }
  // Runs frames until the routine ends; the field of view seen after each frame.
  std::vector<float> run_kick() {
    std::vector<float> seen;
    while (kicking() && seen.size() < 200) {
      frame();
      seen.push_back(fov);
    }
    return seen;
  }
};

TEST(FovKick, WidensToTheKickAndNarrowsBackToRest) {
  KickRig r;
  EXPECT_EQ(r.kick.rest_fov(), 60);
  r.sprinter.sprint(true);
  const std::vector<float> up = r.run_kick();
  EXPECT_EQ(r.fov, 68);
  EXPECT_EQ(r.kick.progress(), 1);
  EXPECT_NEAR(static_cast<float>(up.size()) * kFrame, 0.5f, 1.5f * kFrame);
  for (std::size_t i = 1; i < up.size(); ++i) EXPECT_GE(up[i], up[i - 1]);
  EXPECT_LT(up.front(), 61);  // eases in

  r.frames(10);
  EXPECT_EQ(r.fov, 68);  // holds the kick while the sprint lasts

  r.sprinter.sprint(false);
  const std::vector<float> down = r.run_kick();
  EXPECT_EQ(r.fov, 60);
  EXPECT_EQ(r.kick.progress(), 0);
  EXPECT_NEAR(static_cast<float>(down.size()) * kFrame, 0.7f, 1.5f * kFrame);
  for (std::size_t i = 1; i < down.size(); ++i) EXPECT_LE(down[i], down[i - 1]);
}

TEST(FovKick, TurningBackHalfWayCarriesOnFromTheCurrentWidth) {
  KickRig r;
  r.sprinter.sprint(true);
  r.frames(15);  // half the way up
  const float reached = r.fov;
  ASSERT_GT(reached, 62);
  ASSERT_LT(reached, 66);
  r.sprinter.sprint(false);
  EXPECT_FLOAT_EQ(r.fov, reached);  // no jump when the other routine takes over
  const std::vector<float> down = r.run_kick();
  EXPECT_LT(down.front(), reached);
  EXPECT_GT(down.front(), reached - 1);
  EXPECT_EQ(r.fov, 60);
  // Only the part of the way that was covered is walked back.
  EXPECT_NEAR(static_cast<float>(down.size()) * kFrame, 0.7f * 15 * kFrame / 0.5f, 1.5f * kFrame);
}

TEST(FovKick, StepsFromTheOwnersCallbacksToo) {
  float fov = 75;
  FovKick kick;
  kick.kick_degrees = 5;
  kick.time_to_kick_up = 0.4f;
  kick.time_to_kick_down = 0;  // immediate
  kick.setup(fov);
  int steps = 0;
  while (!kick.step(true, 0.02f) && steps < 100) ++steps;
  EXPECT_EQ(steps + 1, 20);
  EXPECT_EQ(fov, 80);
  EXPECT_TRUE(kick.step(true, 0.02f));  // stays at the top
  EXPECT_EQ(fov, 80);
  EXPECT_TRUE(kick.step(false, 0.02f));
  EXPECT_EQ(fov, 75);
  EXPECT_FALSE(kick.step(true, 0));  // a zero step writes the present width and moves nothing
  EXPECT_EQ(fov, 75);
}

TEST(FovKick, WithoutSetupNothingIsWritten) {
  FovKick kick;
  EXPECT_FALSE(kick.is_set_up());
  kick.setup(FovAccess{{}, [](float) { ADD_FAILURE() << "written through half an access"; }});
  EXPECT_FALSE(kick.is_set_up());
  EXPECT_TRUE(kick.step(true, 10));
  EXPECT_EQ(kick.progress(), 1);
}

TEST(FovKick, MovesTheCameraItWasSetUpWith) {
  KickRig r;
  GameObject& holder = r.world.create_object("FirstPersonCharacter", &r.player);
  Camera& camera = holder.add_component<Camera>();
  camera.field_of_view = 70;
  r.kick.setup(camera);
  EXPECT_EQ(r.kick.rest_fov(), 70);
  r.sprinter.sprint(true);
  r.run_kick();
  EXPECT_EQ(camera.field_of_view, 78);
  EXPECT_EQ(r.fov, 60);  // the old binding is let go

  // A camera destroyed during a kick ends the kick with one error line; nothing else is hurt.
  LogCapture log;
  r.sprinter.sprint(false);
  r.frames(3);
  r.world.destroy_now(holder);
  r.frames(3);
  EXPECT_FALSE(r.kicking());
  EXPECT_EQ(log.count(LogLevel::Error, "Sprinter.routine"), 1);
}

TEST(FovKickData, ReadsItsSettingsAndRejectsNegativeTimes) {
  LoadContext ctx;
  ctx.file = "scene.json";
  std::vector<std::string> errors;
  ctx.errors = &errors;
  FovKick v;
  const nlohmann::json j = nlohmann::json::parse(
      R"({"kick_degrees": 10, "time_to_kick_up": 2, "time_to_kick_down": 0, "curve": [[0, 0], [1, 1]]})");
  ASSERT_TRUE(FieldIO<FovKick>::read(v, j, ctx, "/m_FovKick"));
  EXPECT_EQ(v.kick_degrees, 10);
  EXPECT_EQ(v.time_to_kick_up, 2);
  EXPECT_EQ(v.time_to_kick_down, 0);
  EXPECT_FLOAT_EQ(v.curve.evaluate(0.25f), 0.25f);
  EXPECT_EQ(FieldIO<FovKick>::write(v), j);

  EXPECT_FALSE(FieldIO<FovKick>::read(v, {{"time_to_kick_up", -0.5}}, ctx, "/m_FovKick"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("scene.json: /m_FovKick/time_to_kick_up: must not be negative", 0), 0u);
  EXPECT_EQ(v.time_to_kick_up, 2);
}

}  // namespace
