/*
 * Checks how named axes turn held keys into a raw and a smoothed value between -1 and 1, and how a
 * second source mixes in with the keys. The fixture owns one Input and one AxisRegistry. A
 * simulated frame opens the Input, sets the keys and then updates the registry, in that order, so
 * that the update sees the keys of the same frame. Expected values follow from a speed of 3 per
 * second and a frame of 1/60 s.
 */
#include "platform/input/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace ny {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class Axes : public ::testing::Test {
 protected:
  Input in;
  AxisRegistry axes;

  // One frame with exactly these keys held.
  void frame(std::initializer_list<Key> held, float dt = kDt) {
    // Releasing all eight keys first makes the list the whole state. A key held since the frame
    // before is released and pressed again here, which still leaves it held when the axes read it.
    in.begin_frame();
    for (Key k : {Key::W, Key::A, Key::S, Key::D, Key::Up, Key::Down, Key::Left, Key::Right}) {
      in.on_key(k, false);
    }
    for (Key k : held) in.on_key(k, true);
    axes.update(in, dt);
  }
  void frames(int n, std::initializer_list<Key> held) {
    for (int i = 0; i < n; ++i) frame(held);
  }
};

TEST_F(Axes, RawValuesFromLettersAndArrowsTogether) {
  struct Case {
    std::initializer_list<Key> held;
    float horizontal, vertical;
  };
  // In the last row Right and D count once and give 1, while S and Up cancel to 0.
  const Case cases[] = {
      {{}, 0, 0},
      {{Key::W}, 0, 1},
      {{Key::Up}, 0, 1},
      {{Key::W, Key::Up}, 0, 1},  // two keys for one direction do not add up
      {{Key::S}, 0, -1},
      {{Key::Down}, 0, -1},
      {{Key::W, Key::Down}, 0, 0},  // opposite directions cancel, across letters and arrows
      {{Key::D}, 1, 0},
      {{Key::Left}, -1, 0},
      {{Key::A, Key::Right}, 0, 0},
      {{Key::A, Key::W}, -1, 1},
      {{Key::Right, Key::S, Key::Up, Key::D}, 1, 0},
  };
  for (const Case& c : cases) {
    frame(c.held);
    EXPECT_EQ(axes.get_axis_raw("Horizontal"), c.horizontal);
    EXPECT_EQ(axes.get_axis_raw("Vertical"), c.vertical);
  }
}

TEST_F(Axes, SmoothedValueRisesAndFallsAtThreePerSecond) {
  frame({Key::W});
  // One frame adds 3/60 = 0.05, so ten give 0.5, and fifteen more would reach 1.25 if the value
  // were not clamped at 1.
  EXPECT_NEAR(axes.get_axis("Vertical"), 0.05f, 1e-6f);
  frames(9, {Key::W});
  EXPECT_NEAR(axes.get_axis("Vertical"), 0.5f, 1e-5f);
  frames(15, {Key::Up});
  EXPECT_EQ(axes.get_axis("Vertical"), 1.0f);  // never overshoots

  frame({});
  EXPECT_NEAR(axes.get_axis("Vertical"), 0.95f, 1e-5f);
  EXPECT_EQ(axes.get_axis_raw("Vertical"), 0.0f);
  frames(25, {});
  EXPECT_EQ(axes.get_axis("Vertical"), 0.0f);
}

TEST_F(Axes, ReversingSnapsThroughZero) {
  frames(30, {Key::D});
  ASSERT_EQ(axes.get_axis("Horizontal"), 1.0f);
  frame({Key::A});
  // Snapping drops the value from 1 to 0 before the step is taken, hence 0 - 0.05.
  EXPECT_NEAR(axes.get_axis("Horizontal"), -0.05f, 1e-6f);
}

TEST_F(Axes, WithoutSnapReversingGlidesThroughZero) {
  // Defining a name that exists replaces its settings. The first key list pulls towards 1, the
  // second towards -1, and the final false turns snapping off, so one reversed frame gives 1 -
  // 0.05.
  axes.define(AxisSettings{"Horizontal", {Key::D}, {Key::A}, 3.0f, 3.0f, false});
  frames(30, {Key::D});
  frame({Key::A});
  EXPECT_NEAR(axes.get_axis("Horizontal"), 0.95f, 1e-5f);
}

TEST_F(Axes, BadFrameTimesDoNotMoveTheValue) {
  for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                   -std::numeric_limits<float>::infinity()}) {
    // The time step matters to the smoothed value alone; the raw one follows the keys even when
    // the step is NaN.
    frame({Key::W}, dt);
    EXPECT_EQ(axes.get_axis("Vertical"), 0.0f) << dt;
    EXPECT_EQ(axes.get_axis_raw("Vertical"), 1.0f);
  }
}

TEST_F(Axes, UnknownAxisReadsZeroAndWarnsOncePerName) {
  LogCapture log;
  for (int i = 0; i < 5; ++i) {
    frame({Key::W});
    EXPECT_EQ(axes.get_axis("Jump"), 0.0f);
    EXPECT_EQ(axes.get_axis_raw("Jump"), 0.0f);
  }
  EXPECT_EQ(axes.get_axis("vertical"), 0.0f);  // names are exact
  // Ten reads of this name, through both getters and over five frames, share a single warning.
  EXPECT_EQ(log.count(LogLevel::Warning, "\"Jump\""), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"vertical\""), 1);
  EXPECT_EQ(log.lines(LogLevel::Warning).size(), 2u);
}

TEST_F(Axes, AnotherSourceFeedsTheAxisAndTheStrongerReadingWins) {
  axes.set_axis_value("Horizontal", 0.4f);
  // The source's value is kept across the update and is not smoothed: it reads 0.4 after one
  // frame, where a key would have reached 0.05.
  frame({});
  EXPECT_FLOAT_EQ(axes.get_axis("Horizontal"), 0.4f);
  EXPECT_FLOAT_EQ(axes.get_axis_raw("Horizontal"), 0.4f);

  // Strength is compared by magnitude, so -1 from the key beats 0.4.
  frames(30, {Key::A});
  EXPECT_EQ(axes.get_axis("Horizontal"), -1.0f);
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), -1.0f);

  axes.set_axis_value("Horizontal", 0.0f);  // a stick at rest leaves the keys in charge
  frame({Key::A});
  EXPECT_EQ(axes.get_axis("Horizontal"), -1.0f);

  axes.set_axis_value("Horizontal", 7.0f);
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), -1.0f);  // clamped to 1: a tie keeps the keys
  frame({});
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), 1.0f);
  // NaN counts as no reading, and it takes effect without another update.
  axes.set_axis_value("Horizontal", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(axes.get_axis_raw("Horizontal"), 0.0f);
}

TEST_F(Axes, RegisteringAnAxisAgainChangesNothing) {
  LogCapture log;
  frames(30, {Key::W});
  EXPECT_FALSE(axes.ensure_axis("Vertical"));
  EXPECT_EQ(axes.get_axis("Vertical"), 1.0f);
  frame({Key::W});
  EXPECT_EQ(axes.get_axis("Vertical"), 1.0f);  // still driven by its keys

  EXPECT_TRUE(axes.ensure_axis("Strafe"));
  EXPECT_FALSE(axes.ensure_axis("Strafe"));
  frame({Key::W});
  EXPECT_EQ(axes.get_axis("Strafe"), 0.0f);
  axes.set_axis_value("Lean", -0.5f);  // a source can bring its own axis
  EXPECT_TRUE(axes.has_axis("Lean"));
  EXPECT_EQ(axes.get_axis("Lean"), -0.5f);
  EXPECT_EQ(log.lines(LogLevel::Warning).size(), 0u);
}

}  // namespace
}  // namespace ny
