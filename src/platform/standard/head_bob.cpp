/*
 * Keeps two places on one curve, one for the sideways axis and one for the vertical. setup puts
 * both at the curve's start, do_head_bob moves them on by distance and wraps them, and offset
 * scales the curve's value at each by that axis's range. The FieldIO pair loads and saves the
 * settings, not this running state.
 */
#include "platform/standard/head_bob.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/level/fields/settings_reader.h"
#include "platform/level/fields/standard.h"

namespace ny {

Curve HeadBob::default_curve() { return Curve({{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}}); }

void HeadBob::setup(const Transform& camera, float step_interval) {
  rest_position_ = camera.local_position();
  step_interval_ = step_interval;
  cycle_x_ = curve.start_time();
  cycle_y_ = curve.start_time();
}

float HeadBob::wrap(float cycle) const {
  const float start = curve.start_time();
  const float length = curve.duration();
  // Written as a negated test so that a NaN length is caught too; a zero length would make fmod
  // return NaN.
  if (!(length > 0)) return start;
  float into = std::fmod(cycle - start, length);
  // fmod keeps the sign of its first argument: with start 0 and length 2, -0.5 becomes 1.5.
  if (into < 0) into += length;
  return start + into;
}

glm::vec3 HeadBob::do_head_bob(float speed, float dt) {
  // A step interval of zero (unset level data) would send the cycle to infinity and the camera
  // to NaN; such a bob simply stands still.
  if (step_interval_ > 0 && std::isfinite(speed) && std::isfinite(dt)) {
    // At speed 4, dt 0.02 and interval 0.5 this is 0.16, and a ratio of 2 moves the vertical place
    // 0.32.
    const float advance = speed * dt / step_interval_;
    cycle_x_ = wrap(cycle_x_ + advance);
    cycle_y_ = wrap(cycle_y_ + advance * vertical_to_horizontal_ratio);
  }
  return offset();
}

glm::vec3 HeadBob::offset() const {
  return {curve.evaluate(cycle_x_) * horizontal_range, curve.evaluate(cycle_y_) * vertical_range,
          0.0f};
}

bool FieldIO<HeadBob>::read(HeadBob& v, const nlohmann::json& j, LoadContext& ctx,
                            const std::string& p) {
  SettingsReader r(j, ctx, p, "head-bob");
  r.field("horizontal_range", v.horizontal_range)
      .field("vertical_range", v.vertical_range)
      .field("vertical_to_horizontal_ratio", v.vertical_to_horizontal_ratio)
      .field("curve", v.curve);
  return r.finish();
}

nlohmann::json FieldIO<HeadBob>::write(const HeadBob& v) {
  return {{"horizontal_range", v.horizontal_range},
          {"vertical_range", v.vertical_range},
          {"vertical_to_horizontal_ratio", v.vertical_to_horizontal_ratio},
          {"curve", FieldIO<Curve>::write(v.curve)}};
}

}  // namespace ny
