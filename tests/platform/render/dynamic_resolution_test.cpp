#include "platform/render/dynamic_resolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace ny {
namespace {

constexpr double kLow = 1.0 / 60.0;
constexpr double kHigh = 1.0 / 30.0;

// A made-up view: a part of the frame that no scale changes (the game, the UI, the swap) and a
// part that goes with the 3D's pixels, as a software renderer's does. The clock it keeps is the
// controller's only source of time.
struct FakeView {
  double fixed = 0.004;
  double pixels_at_full = 0.030;  // what the 3D's pixels cost at scale 1
  double seconds(float scale) const { return fixed + pixels_at_full * scale * scale; }
};

// Runs `frames` frames of a view; returns the scales the frames were drawn at.
std::vector<float> run(DynamicResolution& dr, const FakeView& view, int frames) {
  std::vector<float> scales;
  for (int i = 0; i < frames; ++i) {
    scales.push_back(dr.scale());
    dr.add_frame(view.seconds(dr.scale()));
  }
  return scales;
}

TEST(DynamicResolution, SettlesWithinTheBudgetAndStaysThere) {
  struct Case {
    const char* what;
    double target;
    FakeView view;
    float settled_at_most;  // the heavier the view, the smaller the 3D ends
    float settled_at_least;
  };
  const Case cases[] = {
      {"a light view keeps the full size", kLow, {0.004, 0.008}, 1.f, 1.f},
      {"a heavy view on low comes down", kLow, {0.004, 0.036}, 0.6f, 0.5f},
      {"a heavy view on high comes down less far", kHigh, {0.008, 0.045}, 0.85f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicResolution dr(c.target);
    run(dr, c.view, 300);
    const std::vector<float> last = run(dr, c.view, 200);
    for (float s : last) EXPECT_EQ(s, last.front()) << "a steady view holds a steady size";
    EXPECT_LE(last.front(), c.settled_at_most);
    EXPECT_GE(last.front(), c.settled_at_least);
    EXPECT_LE(c.view.seconds(last.front()), DynamicResolution::kHighWater * c.target);
  }
}

// Real frames are never alike: a noisy view whose typical frame fits at some middle size must
// settle near it, not ratchet down to the floor one unlucky stretch at a time.
TEST(DynamicResolution, NoisyFramesDoNotWalkTheScaleToTheFloor) {
  DynamicResolution dr(kHigh, 0.5f);
  const FakeView view{0.018, 0.023};  // fits the aim at about 0.7
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> jitter(0.85, 1.2);
  double slowest_run = 0;
  float lowest = 1.f;
  for (int i = 0; i < 2000; ++i) {
    const double t = view.seconds(dr.scale()) * jitter(noise) + (i % 97 == 0 ? 0.03 : 0.0);
    dr.add_frame(t);
    if (i > 200) {
      lowest = std::min(lowest, dr.scale());
      slowest_run = std::max(slowest_run, view.seconds(dr.scale()));
    }
  }
  EXPECT_GE(lowest, 0.55f);
  EXPECT_LE(slowest_run, kHigh) << "the typical frame stays within the budget";
}

TEST(DynamicResolution, SlowFramesBringTheScaleDownToTheFloorAndNoFurther) {
  DynamicResolution dr(kLow, 0.5f);
  const FakeView hopeless{0.02, 0.05};  // over budget even at the floor
  const std::vector<float> scales = run(dr, hopeless, 120);
  for (std::size_t i = 1; i < scales.size(); ++i)
    EXPECT_LE(scales[i], scales[i - 1]) << "frame " << i;
  EXPECT_EQ(dr.scale(), 0.5f);
  // It came down in a few steps, not one frame at a time over seconds.
  int frames_to_floor = 0;
  while (scales[static_cast<std::size_t>(frames_to_floor)] > 0.5f) ++frames_to_floor;
  EXPECT_LE(frames_to_floor, 20);
}

TEST(DynamicResolution, FastFramesGiveTheFullSizeBackButNeverMore) {
  DynamicResolution dr(kLow, 0.5f, 0.2f);
  EXPECT_EQ(dr.scale(), 0.5f) << "a start below the floor starts at the floor";
  const std::vector<float> scales = run(dr, {0.002, 0.004}, 400);  // the heavy thing went away
  for (std::size_t i = 1; i < scales.size(); ++i)
    EXPECT_GE(scales[i], scales[i - 1]) << "frame " << i;
  EXPECT_EQ(dr.scale(), 1.f);
  for (float s : scales) EXPECT_LE(s, 1.f);
}

TEST(DynamicResolution, ALoneHitchOrABadReadingLeavesTheScaleAlone) {
  DynamicResolution dr(kLow);
  const FakeView light{0.004, 0.006};
  run(dr, light, 50);
  ASSERT_EQ(dr.scale(), 1.f);
  for (double odd : {0.1, -0.01, 0.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    dr.add_frame(odd);
    run(dr, light, 3);
    EXPECT_EQ(dr.scale(), 1.f) << odd;
  }
}

TEST(DynamicResolution, ANewFloorOrBudgetIsKeptToAtOnce) {
  DynamicResolution dr(kLow, 0.5f);
  run(dr, {0.02, 0.05}, 60);
  ASSERT_EQ(dr.scale(), 0.5f);
  dr.set_floor(0.75f);
  EXPECT_EQ(dr.scale(), 0.75f);
  EXPECT_EQ(dr.floor(), 0.75f);
  for (float bad : {0.f, -1.f, 2.f, std::numeric_limits<float>::quiet_NaN()}) {
    dr.set_floor(bad);
    EXPECT_GT(dr.floor(), 0.f);
    EXPECT_LE(dr.floor(), 1.f);
  }
  // A view too heavy for low fits high's budget once the budget is high's.
  DynamicResolution budget(kLow, 0.25f);
  const FakeView view{0.006, 0.02};
  run(budget, view, 300);
  const float on_low = budget.scale();
  budget.set_target(kHigh);
  EXPECT_EQ(budget.target(), kHigh);
  run(budget, view, 300);
  EXPECT_LT(on_low, 1.f);
  EXPECT_EQ(budget.scale(), 1.f);
}

TEST(DynamicResolution, TheBudgetFollowsTheQualityTheDisplayAndTheCap) {
  struct Case {
    bool high;
    double refresh_hz, cap_fps, budget;
  };
  const Case cases[] = {
      {false, 0, 0, 1.0 / 60},
      {true, 0, 0, 1.0 / 30},
      {false, 60, 0, 1.0 / 60},
      {true, 60, 0, 2.0 / 60},
      {false, 144, 0, 2.0 / 144},
      {true, 144, 0, 4.0 / 144},
      {false, 30, 0, 1.0 / 30},
      {true, 20, 0, 1.0 / 20},
      {false, 0, 30, 1.0 / 30},
      {true, 0, 120, 1.0 / 30},
      {false, -5, std::nan(""), 1.0 / 60},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DynamicResolution::budget_for(c.high, c.refresh_hz, c.cap_fps), c.budget, 1e-9)
        << c.high << " " << c.refresh_hz << " Hz, cap " << c.cap_fps;
}

// A display that refreshes every `period` and a host that sees only the time from one frame to
// the next: a frame whose drawing fits comes at the next refresh, a slower one at a later one.
// The host's own part of each frame is 1 ms.
TEST(PacedFrameCost, FramesOnTimeLeaveRoomAndLateOnesCostTheirInterval) {
  struct Case {
    const char* what;
    double period;
    FakeView view;
    float lowest, highest;  // where the scale ends up
  };
  const Case cases[] = {
      // A graphics card: every frame fits a refresh, and the 3D gets the full size.
      {"graphics card at 60 Hz", 1.0 / 60, {0.002, 0.005}, 1.f, 1.f},
      // A software rasterizer: the scale stays where the frames (nearly) keep up.
      {"software at 60 Hz", 1.0 / 60, {0.004, 0.060}, 0.3f, 0.5f},
      // A browser that halved its frame rate is not taken for a 30 Hz display that is kept up
      // with: the frames count as late and the 3D goes to the floor.
      {"throttled to 30 Hz", 1.0 / 30, {0.002, 0.005}, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    DynamicResolution dr(kLow, 0.25f);
    PacedFrameCost paced;
    for (int i = 0; i < 600; ++i) {
      const double drawing = c.view.seconds(dr.scale());
      const double interval = std::max(1.0, std::ceil(drawing / c.period - 1e-9)) * c.period;
      dr.add_frame(paced.cost(interval, 0.001));
    }
    EXPECT_GE(dr.scale(), c.lowest) << c.what;
    EXPECT_LE(dr.scale(), c.highest) << c.what;
  }
  // The same graphics card measured by its intervals alone looks as if it barely kept up.
  DynamicResolution raw(kLow, 0.25f);
  for (int i = 0; i < 600; ++i) raw.add_frame(1.0 / 60);
  EXPECT_EQ(raw.scale(), 0.25f);
}

}  // namespace
}  // namespace ny
