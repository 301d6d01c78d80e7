// A value that changes over time along a few keyframes, for the shapes designers tune by eye: the
// head bob's sway, the ease of the field-of-view kick. Between keys the curve is a cubic that
// passes through both keys with each key's slope, so it has no kinks at the keys.
#pragma once

#include <optional>
#include <vector>

#include "platform/level/field_types.h"

namespace ny {

struct CurveKey {
  CurveKey() = default;
  CurveKey(float t, float v) : time(t), value(v) {}
  CurveKey(float t, float v, float s) : time(t), value(v), slope(s) {}

  float time = 0;
  float value = 0;
  // Set: the curve's slope at this key. Unset: the slope of the line through its two neighbours
  // (at the first and last key, of the line to the one neighbour), which keeps the curve smooth.
  std::optional<float> slope;
};

class Curve {
 public:
  Curve() = default;
  // Keys may come in any order; they are sorted by time. A key at the same time as an earlier
  // one, or with a time or value that is not a finite number, is dropped.
  explicit Curve(std::vector<CurveKey> keys);

  // The first key's value before the first key, the last key's after the last; 0 for an empty
  // curve and the first key's value for a time that is not a number.
  float evaluate(float t) const;

  bool empty() const { return keys_.empty(); }
  const std::vector<CurveKey>& keys() const { return keys_; }
  float start_time() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float end_time() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  float duration() const { return end_time() - start_time(); }
  // The slope the curve uses at key i (given or smooth).
  float slope_at_key(std::size_t i) const { return slopes_.at(i); }

 private:
  std::vector<CurveKey> keys_;
  std::vector<float> slopes_;
};

template <>
struct FieldIO<Curve>;  // read in platform/level/fields/standard.h

}  // namespace ny
