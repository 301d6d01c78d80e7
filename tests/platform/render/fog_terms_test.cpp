// The scene shader takes the fog as a line in the distance and a choice of curve; those terms
// must give the fog each mode promises, as the shader works it out.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/gl_scene_pass_math.h"

namespace ny {
namespace {

// The shader's own expression over the terms.
float shader_fog(const glm::vec4& terms, float distance) {
  const float t = distance * terms.x + terms.y;
  if (terms.z > 0.5f) return 1.f - std::exp2(-t * (terms.w > 0.5f ? t : 1.f));
  return std::clamp(t, 0.f, 1.f);
}

TEST(FogTerms, EachModeGivesItsOwnCurveAtEveryDistance) {
  struct Case {
    FogMode mode;
    float start, end, density;
    float (*expected)(float d);
  };
  const Case cases[] = {
      {FogMode::Off, 22.f, 85.f, 0.03f, [](float) { return 0.f; }},
      {FogMode::Linear, 22.f, 85.f, 0.03f,
       [](float d) { return std::clamp((d - 22.f) / 63.f, 0.f, 1.f); }},
      // An end before the start: full fog from the start on, not a division by nothing.
      {FogMode::Linear, 10.f, 10.f, 0.f, [](float d) { return d > 10.f ? 1.f : 0.f; }},
      {FogMode::Exponential, 0.f, 0.f, 0.05f, [](float d) { return 1.f - std::exp(-0.05f * d); }},
      {FogMode::ExponentialSquared, 0.f, 0.f, 0.04f,
       [](float d) { return 1.f - std::exp(-(0.04f * d) * (0.04f * d)); }},
  };
  for (const Case& c : cases) {
    RenderFog fog;
    fog.mode = c.mode;
    fog.start = c.start;
    fog.end = c.end;
    fog.density = c.density;
    const glm::vec4 terms = scene_pass::fog_terms(fog);
    for (float d : {0.f, 5.f, 9.99f, 10.01f, 22.f, 40.f, 84.f, 120.f, 400.f}) {
      EXPECT_NEAR(shader_fog(terms, d), c.expected(d), 1e-3f)
          << "mode " << static_cast<int>(c.mode) << " at " << d << " m";
    }
  }
}

TEST(FogTerms, ANegativeOrMissingDensityIsNoFog) {
  for (float density : {-1.f, std::nanf("")}) {
    RenderFog fog;
    fog.mode = FogMode::Exponential;
    fog.density = density;
    EXPECT_EQ(shader_fog(scene_pass::fog_terms(fog), 50.f), 0.f) << density;
  }
}

}  // namespace
}  // namespace ny
