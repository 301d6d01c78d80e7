// Holds a frame budget by moving the size the 3D is drawn at (RenderFrame::scene_scale) between a
// floor and 1, from the measured times of the frames just drawn; the UI is drawn over it at the
// full size whatever the scale. A software renderer's cost is almost all per pixel, so the scale
// is what buys the frame rate back when a view is heavy, and gives the picture back when it is
// light.
//
// It reads no clock of its own: whoever draws tells it how long each frame took, so the same
// logic runs on the window's timer, the benchmark's and a test's made-up times.
#pragma once

#include <array>
#include <cstddef>

namespace ny {

class DynamicResolution {
 public:
  static constexpr float kDefaultFloor = 0.5f;
  // Scales move in steps of this much, so that a frame a little slower or faster than the last
  // does not change the picture.
  static constexpr float kStep = 1.f / 32.f;

  // `target_seconds`: the frame budget (1/60 s, or the display's refresh period). `start`: the
  // first frames' scale (within the floor and 1): a software renderer starts low rather than
  // spend its first frames, and their memory, on a size it cannot hold.
  explicit DynamicResolution(double target_seconds = 1.0 / 60.0, float floor = kDefaultFloor,
                             float start = 1.f);

  // The budget of a picture quality: 1/60 s on "low", 1/30 s on "high". With a display that
  // waits for its refresh (`refresh_hz` > 0: vsync on and the rate known), a whole number of its
  // periods, at least one, so that a frame does not miss a refresh by a little. A frame-rate cap
  // (`cap_fps` > 0) slower than that is the budget: there is no use drawing faster.
  static double budget_for(bool high, double refresh_hz = 0, double cap_fps = 0);
  // The smallest 3D of a picture quality: "low" asks for the frame rate first and may go smaller
  // than "high", whose shadows and relief would be lost in a coarser picture.
  static float floor_for(bool high) { return high ? 0.5f : 0.4f; }

  // A new budget or floor keeps the current scale (brought within the floor) and starts the
  // measuring over, since the frames before it were measured against another budget.
  void set_target(double seconds);
  void set_floor(float floor);
  double target() const { return target_; }
  float floor() const { return floor_; }
  // The scale the next frame is drawn at, between floor() and 1.
  float scale() const { return scale_; }

  // One frame drawn at scale() took `seconds` (its whole work: game, drawing, presenting).
  // Returns the scale for the next frame. A frame time that is not a positive finite number
  // (a clock that went back) is left out.
  float add_frame(double seconds);

  // The share of the budget the controller aims the frame at, leaving room for the frames that
  // come out slower than the rest; it drops the scale when the recent frames pass kHighWater of
  // the budget, and raises it while the slower of them would stay under the aim.
  static constexpr double kAim = 0.8;
  static constexpr double kHighWater = 0.95;

 private:
  void restart();
  void change_to(float scale);

  // The last frames' times, in the order they came (a ring).
  static constexpr std::size_t kHistory = 16;
  std::array<double, kHistory> times_{};
  std::size_t count_ = 0;  // frames measured since the last change of scale or budget
  std::size_t next_ = 0;
  double target_;
  float floor_;
  float scale_ = 1.f;
};

// What a frame cost, where the display paces the frames and the drawing is done after the frame
// hands its work over (a browser's animation frames): all that is seen is the time from one frame
// to the next. A frame that came at the display's next refresh says only that it fit, and costs
// what the host saw of its own work (a graphics card then has room to spare); a later one cost
// its whole interval (a software rasterizer, or a heavy view). The refresh period is the shortest
// recent interval, and never taken for slower than 50 Hz: a display that seems slower is a frame
// that was late.
class PacedFrameCost {
 public:
  static constexpr double kSlowestPeriod = 1.0 / 50.0;
  // Up to this much over the period is still on time (a refresh's jitter).
  static constexpr double kOnTime = 1.25;

  // `interval`: from the frame's start to the next frame's; `own_work`: the host's own measured
  // part of it. Returns the cost to hand to DynamicResolution::add_frame.
  double cost(double interval, double own_work);

 private:
  static constexpr std::size_t kHistory = 64;
  std::array<double, kHistory> intervals_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace ny
