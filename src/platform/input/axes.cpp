/*
 * Turns held keys and outside sources into named axis values. Each update sets an axis's raw value
 * from its keys and moves the smoothed value towards it, while set_axis_value stores a source
 * value that update leaves alone. The getters combine the two only when read. Lookup is a linear
 * search by name.
 */
#include "platform/input/axes.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace ny {

namespace {

// The min and max stop the move at the target, so a large step cannot overshoot: from 0.9 towards
// 1 with step 0.3 gives 1, not 1.2.
float move_toward(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  if (from > to) return std::max(from - step, to);
  return to;
}

// Compares by distance from 0 and keeps the sign; on a tie the first argument, the key value,
// wins.
float stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

}  // namespace

AxisRegistry::AxisRegistry() {
  define(AxisSettings{"Horizontal", {Key::D, Key::Right}, {Key::A, Key::Left}});
  define(AxisSettings{"Vertical", {Key::W, Key::Up}, {Key::S, Key::Down}});
}

void AxisRegistry::define(AxisSettings settings) {
  if (Axis* existing = find(settings.name)) {
    existing->settings = std::move(settings);
    return;
  }
  // Growing the vector can move every Axis, so a pointer from find must not be kept across an
  // addition.
  axes_.push_back(Axis{std::move(settings)});
}

bool AxisRegistry::has_axis(std::string_view name) const { return find(name) != nullptr; }

bool AxisRegistry::ensure_axis(std::string_view name) {
  if (find(name)) return false;
  AxisSettings settings;
  settings.name = std::string(name);
  axes_.push_back(Axis{std::move(settings)});
  return true;
}

void AxisRegistry::update(const Input& input, float real_dt) {
  // With dt at 0 the smoothed value makes no gradual move, but raw still follows the keys.
  const float dt = (std::isfinite(real_dt) && real_dt > 0.0f) ? real_dt : 0.0f;
  for (Axis& a : axes_) {
    const auto held = [&input](const std::vector<Key>& keys) {
      return std::any_of(keys.begin(), keys.end(), [&input](Key k) { return input.key(k); });
    };
    const float target =
        (held(a.settings.positive) ? 1.0f : 0.0f) - (held(a.settings.negative) ? 1.0f : 0.0f);
    a.raw = target;
    if (target != 0.0f) {
      // With snap, 0.8 and a target of -1 first becomes 0, then steps to -0.3 at sensitivity 3 and
      // dt 0.1.
      if (a.settings.snap && a.smoothed != 0.0f && (a.smoothed > 0.0f) != (target > 0.0f)) {
        a.smoothed = 0.0f;
      }
      a.smoothed = move_toward(a.smoothed, target, a.settings.sensitivity * dt);
    } else {
      a.smoothed = move_toward(a.smoothed, 0.0f, a.settings.gravity * dt);
    }
  }
}

float AxisRegistry::get_axis(std::string_view name) {
  const Axis* a = find_or_warn(name);
  return a ? stronger(a->smoothed, a->source) : 0.0f;
}

float AxisRegistry::get_axis_raw(std::string_view name) {
  const Axis* a = find_or_warn(name);
  return a ? stronger(a->raw, a->source) : 0.0f;
}

void AxisRegistry::set_axis_value(std::string_view name, float value) {
  ensure_axis(name);
  // NaN is tested first because clamp would let it through. The find cannot return null after
  // ensure_axis.
  find(name)->source = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

AxisRegistry::Axis* AxisRegistry::find(std::string_view name) {
  for (Axis& a : axes_) {
    if (a.settings.name == name) return &a;
  }
  return nullptr;
}

const AxisRegistry::Axis* AxisRegistry::find(std::string_view name) const {
  for (const Axis& a : axes_) {
    if (a.settings.name == name) return &a;
  }
  return nullptr;
}

AxisRegistry::Axis* AxisRegistry::find_or_warn(std::string_view name) {
  Axis* a = find(name);
  if (!a && warned_.insert(std::string(name)).second) {
    log_warning("input axis not defined: \"" + std::string(name) + "\"");
  }
  return a;
}

}  // namespace ny
