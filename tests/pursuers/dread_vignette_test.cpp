// The screen's edge: calm far from the monster, a red pulse near it.
#include "pursuers/dread_vignette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flow/night_app.h"
#include "platform/render/render_settings.h"

using namespace ny;
using namespace ny::flow_test;

TEST(DreadVignette, TheThreatGrowsFromFarToNear) {
  const float inf = std::numeric_limits<float>::infinity();
  // Between the two distances the threat is linear: at 15 m it is (24 - 15) / (24 - 6) = 0.5.
  // Infinity and NaN must both read as no threat. With near and far equal the slope would divide
  // by zero, so the last two cases expect a plain step at 6 m.
  const struct {
    float distance, near_m, far_m, want;
  } cases[] = {{inf, 6, 24, 0}, {30, 6, 24, 0},  {24, 6, 24, 0}, {15, 6, 24, 0.5f}, {6, 6, 24, 1},
               {0, 6, 24, 1},   {NAN, 6, 24, 0}, {5, 6, 6, 1},   {7, 6, 6, 0}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(DreadVignette::threat(c.distance, c.near_m, c.far_m), c.want) << c.distance;
}

TEST(DreadVignette, TheEdgeTurnsRedWithAMonsterCloseBy) {
  NightApp s;
  RenderSettings& look = s.object("Environment").require_component<RenderSettings>();
  s.run_for(0.5);
  EXPECT_LT(look.vignette.x, 0.05f) << "no monster: dark";
  EXPECT_GT(look.vignette.w, 0.4f);
  const glm::vec3 at = s.player().transform().position();
  s.monster_at(at + glm::vec3(0, -0.9f, -4.0f));
  float reddest = 0;
  // The red pulses, so one frame could fall in a trough; the peak over 60 frames is compared
  // instead.
  for (int i = 0; i < 60; ++i) {
    s.frame();
    reddest = std::max(reddest, look.vignette.x);
  }
  EXPECT_GT(reddest, 0.4f);
}
