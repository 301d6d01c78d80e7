// Frame time as the game sees it. Game time = real time x time scale; the real part of a frame is
// clamped so that a stall cannot pile up physics steps.
#pragma once

namespace ny {

struct FrameTime {
  float delta = 0;           // game seconds of this frame (the fixed step inside physics steps)
  float unscaled_delta = 0;  // real seconds of this frame, after the clamp
  double time = 0;           // game seconds since start, sampled once at frame start
  double unscaled_time = 0;  // real seconds since start
  float scale = 1;
  float fixed_step = 0.02f;
  long frame = 0;  // frames begun so far

  static constexpr float kMaxRealDelta = 1.0f / 3.0f;
};

}  // namespace ny
