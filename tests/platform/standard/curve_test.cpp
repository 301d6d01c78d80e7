/*
 * Checks a curve through timed keys, first as a function of time and then as level data. The first
 * half builds curves straight from key lists and probes their values, their slopes and the
 * dropping of unusable keys. The second half sends JSON through the field reader by one helper,
 * which hands back the result, the error texts and the curve as it stands afterwards. The
 * constructor sorts and drops keys, while the reader refuses those out of order.
 */
#include "platform/standard/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/level/fields/standard.h"

using namespace ny;

namespace {

TEST(Curve, PassesThroughEveryKey) {
  const std::vector<std::vector<CurveKey>> curves = {
      {{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}},
      {{-1, 3}, {0.25f, -2}, {4, 10}},
      {{0, 0, 0.0f}, {1, 1, 0.0f}},
      {{2, 5, 7.0f}, {2.5f, 6}, {9, -4, -3.0f}},
  };
  for (const auto& keys : curves) {
    const Curve c(keys);
    for (const CurveKey& k : keys) {
      SCOPED_TRACE(testing::Message() << "key at " << k.time);
      EXPECT_FLOAT_EQ(c.evaluate(k.time), k.value);
    }
  }
}

TEST(Curve, HoldsItsEndValuesOutsideItsKeys) {
  const Curve c({{1, 2}, {3, -4}});
  EXPECT_EQ(c.evaluate(-100), 2);
  EXPECT_EQ(c.evaluate(0.999f), 2);
  EXPECT_EQ(c.evaluate(3.001f), -4);
  EXPECT_EQ(c.evaluate(std::numeric_limits<float>::infinity()), -4);
  // NaN compares false with every key time, so it needs an answer of its own: the first key's
  // value.
  EXPECT_EQ(c.evaluate(std::numeric_limits<float>::quiet_NaN()), 2);

  EXPECT_EQ(Curve().evaluate(0.5f), 0);
  const Curve one({{4, 9}});
  EXPECT_EQ(one.evaluate(-1), 9);
  EXPECT_EQ(one.evaluate(4), 9);
  EXPECT_EQ(one.evaluate(10), 9);
}

// The slope just left and just right of a time, by finite differences.
std::pair<float, float> slopes_around(const Curve& c, float t) {
  // At time 1 the values at 0.999, 1 and 1.001 are used. A one-sided difference is slightly off
  // where the curve bends, hence the callers' tolerances.
  const float h = 1e-3f;
  return {(c.evaluate(t) - c.evaluate(t - h)) / h, (c.evaluate(t + h) - c.evaluate(t)) / h};
}

TEST(Curve, HasNoKinkAtItsKeys) {
  const Curve c({{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}});
  for (float t : {0.5f, 1.0f, 1.5f}) {
    SCOPED_TRACE(testing::Message() << "at " << t);
    const auto [left, right] = slopes_around(c, t);
    EXPECT_NEAR(left, right, 0.02);
  }
  // An inner key takes the slope of the line through its neighbours: flat at the peaks, and -2
  // where the curve falls from 1 to -1 over one unit of time.
  EXPECT_FLOAT_EQ(c.slope_at_key(1), 0);
  EXPECT_FLOAT_EQ(c.slope_at_key(2), -2);
  EXPECT_NEAR(slopes_around(c, 1).first, -2, 0.02);
  // The ends take the slope towards their one neighbour, so the curve repeats smoothly.
  EXPECT_FLOAT_EQ(c.slope_at_key(0), 2);
  // The last piece rises from -1 to 0 in 0.5, which gives 2, just as the first rises from 0 to 1
  // in 0.5.
  EXPECT_FLOAT_EQ(c.slope_at_key(4), 2);
  // Between the keys it stays within the keys' range.
  for (float t = 0; t <= 2; t += 0.01f) {
    EXPECT_LE(c.evaluate(t), 1.0001f);
    EXPECT_GE(c.evaluate(t), -1.0001f);
  }
}

TEST(Curve, GivenSlopesShapeTheCurve) {
  const Curve ease({{0, 0, 0.0f}, {1, 1, 0.0f}});
  EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
  // Taken at 0.001 so that the left difference starts at the first key; at 0 it would measure the
  // held value before it.
  EXPECT_NEAR(slopes_around(ease, 1e-3f).first, 0, 0.01);  // starts flat
  EXPECT_LT(ease.evaluate(0.1f), 0.1f);                    // and eases in
  const Curve line({{0, 0}, {1, 1}});
  EXPECT_FLOAT_EQ(line.evaluate(0.1f), 0.1f);  // two smooth keys make a straight line
  const Curve steep({{0, 0, 3.0f}, {1, 1}});
  EXPECT_NEAR(slopes_around(steep, 1e-3f).second, 3, 0.02);
}

TEST(Curve, SortsItsKeysAndDropsOnesItCannotUse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Six keys go in and three stay: the NaN time, the NaN value and the second key at time 1 are
  // dropped.
  const Curve c({{2, 20}, {0, 0}, {1, 10}, {1, 99}, {nan, 5}, {3, nan}});
  ASSERT_EQ(c.keys().size(), 3u);
  EXPECT_EQ(c.keys()[0].time, 0);
  EXPECT_EQ(c.keys()[1].value, 10);  // the first key given at a time wins
  EXPECT_EQ(c.keys()[2].time, 2);
  EXPECT_EQ(c.start_time(), 0);
  EXPECT_EQ(c.end_time(), 2);
  EXPECT_EQ(c.duration(), 2);
  EXPECT_FLOAT_EQ(c.evaluate(1), 10);
}

// ---- level data ----

struct Read {
  bool ok;
  std::vector<std::string> errors;
  Curve curve;
};

Read read_curve(const nlohmann::json& j) {
  LoadContext ctx;
  ctx.file = "scene.json";
  // Starts as 42 at every time, so a failed read that changed the curve would show.
  Read r{false, {}, Curve({{0, 42}})};
  ctx.errors = &r.errors;
  r.ok = FieldIO<Curve>::read(r.curve, j, ctx, "/curve");
  return r;
}

TEST(CurveData, ReadsKeysWithAndWithoutSlopesAndWritesThemBack) {
  const nlohmann::json j = nlohmann::json::parse("[[0, 0], [0.5, 1, 0.25], [2, -1]]");
  const Read r = read_curve(j);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  ASSERT_EQ(r.curve.keys().size(), 3u);
  EXPECT_FLOAT_EQ(r.curve.evaluate(0.5f), 1);
  EXPECT_FLOAT_EQ(r.curve.slope_at_key(1), 0.25f);
  EXPECT_FALSE(r.curve.keys()[0].slope.has_value());
  // JSON numbers compare by value, so 0 matches 0.0, and 0.5 and 0.25 pass through float exactly.
  EXPECT_EQ(FieldIO<Curve>::write(r.curve), j);
  EXPECT_TRUE(read_curve(nlohmann::json::array()).ok);  // an empty curve is allowed
}

TEST(CurveData, RejectsMalformedKeysAndKeepsTheOldCurve) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Paths count from zero: /curve/2/0 is the time of the third key. Equal times are refused here,
  // where the constructor keeps the first key.
  const Case cases[] = {
      {R"({"a": 1})", "scene.json: /curve: expected an array of curve keys"},
      {"[[0, 0], 5]", "scene.json: /curve/1: expected a curve key"},
      {"[[0]]", "scene.json: /curve/0: expected a curve key"},
      {"[[0, 1, 2, 3]]", "scene.json: /curve/0: expected a curve key"},
      {R"([[0, "x"]])", "scene.json: /curve/0/1: expected a number"},
      {"[[0, 0], [1, 1], [1, 2]]", "scene.json: /curve/2/0: curve key times must increase"},
      {"[[1, 0], [0.5, 1]]", "scene.json: /curve/1/0: curve key times must increase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Read r = read_curve(nlohmann::json::parse(c.json));
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].rfind(c.error, 0), 0u) << r.errors[0];
    EXPECT_FLOAT_EQ(r.curve.evaluate(0), 42);
  }
}

}  // namespace
