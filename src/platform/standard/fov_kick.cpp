/*
 * Widens a field of view along a curve and brings it back, through a getter and setter that hide
 * where the angle is stored. Setup reads the resting angle and resets progress_, which runs from 0
 * (rest) to 1 (full kick). The kick routines move progress_ frame by frame and write the resulting
 * angle. Both directions share it, so a kick down begins wherever the kick up stopped, and two
 * routines running at once would pull against each other.
 */
#include "platform/standard/fov_kick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/level/fields/settings_reader.h"
#include "platform/level/fields/standard.h"
#include "platform/render/camera.h"

namespace ny {

Curve FovKick::default_curve() { return Curve({{0, 0, 0.0f}, {1, 1, 0.0f}}); }

void FovKick::setup(Camera& camera) {
  const Ref<Camera> cam(&camera);
  setup(
      FovAccess{[cam] { return cam->field_of_view; }, [cam](float v) { cam->field_of_view = v; }});
}

// Keeps a bare pointer, so the float must outlive its use here.
void FovKick::setup(float& field_of_view) {
  float* fov = &field_of_view;
  setup(FovAccess{[fov] { return *fov; }, [fov](float v) { *fov = v; }});
}

void FovKick::setup(FovAccess access) {
  // Half an access (a setter without a getter) would kick from 0 degrees; treat it as none.
  access_ = (access.get && access.set) ? std::move(access) : FovAccess{};
  rest_fov_ = is_set_up() ? access_.get() : 0.0f;
  progress_ = 0;
}

float FovKick::current_fov() const { return rest_fov_ + curve.evaluate(progress_) * kick_degrees; }

// Progress is kept, so a change in the middle of a kick shifts the angle without restarting it.
void FovKick::set_rest_fov(float degrees) {
  if (!std::isfinite(degrees) || degrees == rest_fov_) return;
  rest_fov_ = degrees;
  apply();
}

void FovKick::apply() const {
  if (is_set_up()) access_.set(current_fov());
}

bool FovKick::step(bool up, float dt) {
  const float target = up ? 1.0f : 0.0f;
  const float time = up ? time_to_kick_up : time_to_kick_down;
  // Written as a negation so that a NaN duration also lands here.
  if (!(time > 0) || !std::isfinite(dt)) {
    progress_ = target;  // no time given: the kick is immediate
  } else if (dt > 0) {
    const float moved = dt / time;
    // With a time of 0.5, a frame of 0.1 moves progress by 0.2. Clamping lands exactly on the
    // target, which the equality test below needs.
    progress_ = up ? std::min(progress_ + moved, 1.0f) : std::max(progress_ - moved, 0.0f);
  }
  apply();
  return progress_ == target;
}

Routine FovKick::kick_up(const FrameTime& time) { return kick(true, time); }
Routine FovKick::kick_down(const FrameTime& time) { return kick(false, time); }

// The frame time is held by reference and read again after each wait, so it and this object must
// outlive the routine.
Routine FovKick::kick(bool up, const FrameTime& time) {
  // The first step writes the present width, so a routine that is stopped at once leaves a
  // consistent field of view.
  if (step(up, 0)) co_return;
  for (;;) {
    co_await next_frame();
    if (step(up, time.delta)) co_return;
  }
}

bool FieldIO<FovKick>::read(FovKick& v, const nlohmann::json& j, LoadContext& ctx,
                            const std::string& p) {
  SettingsReader r(j, ctx, p, "field-of-view kick");
  r.field("kick_degrees", v.kick_degrees)
      .non_negative("time_to_kick_up", v.time_to_kick_up)
      .non_negative("time_to_kick_down", v.time_to_kick_down)
      .field("curve", v.curve);
  return r.finish();
}

nlohmann::json FieldIO<FovKick>::write(const FovKick& v) {
  return {{"kick_degrees", v.kick_degrees},
          {"time_to_kick_up", v.time_to_kick_up},
          {"time_to_kick_down", v.time_to_kick_down},
          {"curve", FieldIO<Curve>::write(v.curve)}};
}

}  // namespace ny
