/*
 * Builds, evaluates, loads and saves keyframed curves. The constructor cleans and sorts the keys
 * and works out one slope for each, so that evaluation only has to find the two keys around a time
 * and blend them. Loading from JSON is stricter than constructing: keys out of order are reported
 * as errors there, not sorted. Evaluation relies on key times that strictly increase and on
 * slopes_ matching keys_ index for index.
 */
#include "platform/standard/curve.h"

#include <algorithm>
#include <cmath>

#include "platform/level/fields/standard.h"

namespace ny {

Curve::Curve(std::vector<CurveKey> keys) {
  std::erase_if(keys, [](const CurveKey& k) {
    return !std::isfinite(k.time) || !std::isfinite(k.value) ||
           (k.slope && !std::isfinite(*k.slope));
  });
  // Stable, so that of several keys at one time the first given comes first and is the one the
  // loop below keeps.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  for (const CurveKey& k : keys)
    if (keys_.empty() || k.time > keys_.back().time) keys_.push_back(k);

  const std::size_t n = keys_.size();
  slopes_.resize(n, 0.0f);
  // The divisor cannot be zero, because the kept times strictly increase.
  const auto line = [this](std::size_t a, std::size_t b) {
    return (keys_[b].value - keys_[a].value) / (keys_[b].time - keys_[a].time);
  };
  // For keys (0, 0), (1, 3) and (2, 4) without slopes of their own this gives 3, (4 - 0) / (2 - 0)
  // = 2 and 1.
  for (std::size_t i = 0; i < n; ++i) {
    if (keys_[i].slope)
      slopes_[i] = *keys_[i].slope;
    else if (n == 1)
      slopes_[i] = 0.0f;
    else if (i == 0)
      slopes_[i] = line(0, 1);
    else if (i == n - 1)
      slopes_[i] = line(n - 2, n - 1);
    else
      slopes_[i] = line(i - 1, i + 1);
  }
}

float Curve::evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // NaN compares false with everything, so the search below would run past the last key if it were
  // not caught here.
  if (std::isnan(t) || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // First key after t; t lies strictly inside the curve, so it is neither the first nor past
  // the end.
  const auto after = std::upper_bound(keys_.begin(), keys_.end(), t,
                                      [](float x, const CurveKey& k) { return x < k.time; });
  const std::size_t i1 = static_cast<std::size_t>(after - keys_.begin());
  const std::size_t i0 = i1 - 1;
  const CurveKey& a = keys_[i0];
  const CurveKey& b = keys_[i1];
  const float h = b.time - a.time;
  const float s = (t - a.time) / h;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Cubic Hermite basis.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Slopes are per unit of time while s runs from 0 to 1, hence the factor h. From (0, 0) to (2,
  // 4) with flat slopes, t = 0.5 gives s = 0.25, h01 = 0.15625 and a result of 0.625.
  return h00 * a.value + h10 * h * slopes_[i0] + h01 * b.value + h11 * h * slopes_[i1];
}

bool FieldIO<Curve>::read(Curve& v, const nlohmann::json& j, LoadContext& ctx,
                          const std::string& p) {
  if (!j.is_array()) {
    ctx.error(p, "expected an array of curve keys ([time, value] or [time, value, slope]), found " +
                     json_kind(j));
    return false;
  }
  std::vector<CurveKey> keys;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& k = j[i];
    const std::string kp = p + "/" + std::to_string(i);
    if (!k.is_array() || k.size() < 2 || k.size() > 3) {
      ctx.error(
          kp, "expected a curve key [time, value] or [time, value, slope], found " + json_kind(k));
      ok = false;
      continue;
    }
    bool numbers = true;
    for (std::size_t e = 0; e < k.size(); ++e) {
      if (k[e].is_number()) continue;
      ctx.error(kp + "/" + std::to_string(e), "expected a number, found " + json_kind(k[e]));
      numbers = false;
    }
    if (!numbers) {
      ok = false;
      continue;
    }
    CurveKey key(k[0].get<float>(), k[1].get<float>());
    if (k.size() == 3) key.slope = k[2].get<float>();
    // Compared with the last accepted key; rejected ones are not in the list.
    if (!keys.empty() && key.time <= keys.back().time) {
      ctx.error(kp + "/0", "curve key times must increase: " + std::to_string(key.time) +
                               " does not come after " + std::to_string(keys.back().time));
      ok = false;
      continue;
    }
    keys.push_back(key);
  }
  // Every key has been checked by now, so one load reports all the bad ones, and v keeps its old
  // value.
  if (!ok) return false;
  v = Curve(std::move(keys));
  return true;
}

nlohmann::json FieldIO<Curve>::write(const Curve& v) {
  nlohmann::json a = nlohmann::json::array();
  for (const CurveKey& k : v.keys()) {
    nlohmann::json key = {k.time, k.value};
    // Only given slopes are saved; computed ones are worked out again on loading.
    if (k.slope) key.push_back(*k.slope);
    a.push_back(std::move(key));
  }
  return a;
}

}  // namespace ny
