/*
 * Turns control points into a table of world-space samples and running lengths, and answers
 * queries by distance from it. The first query builds the table, which is then kept until created
 * clears the flag, so the points and the object's placement have to be set before that query.
 * Separately, next_piece reads and SwitchNext changes which following piece is shown, and so the
 * route.
 */
#include "platform/railway/track_piece.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(TrackPiece) {
  c.field("points", &TrackPiece::points).field("next", &TrackPiece::next);
  c.op("SwitchNext", &TrackPiece::SwitchNext);
}

namespace {

// Samples per span between two control points: fine enough that the polyline's length is the
// curve's within a fraction of a per mille on the arcs a railway has.
constexpr int kSamplesPerSpan = 24;

// Catmull-Rom through p1..p2, with p0 and p3 the neighbours.
glm::vec3 catmull_rom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  // t = 0 gives p1 and t = 1 gives p2, so neighbouring spans meet.
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

void TrackPiece::created() { built_ = false; }

void TrackPiece::build() const {
  // Set even when there are too few points, so an empty table is not rebuilt on every query.
  built_ = true;
  samples_.clear();
  lengths_.clear();
  if (points.size() < 2) return;
  std::vector<glm::vec3> w;
  for (const glm::vec3& p : points) w.push_back(transform().transform_point(p));
  const std::size_t n = w.size();
  // The first point goes in once and each span adds samples from k = 1, so joints are not doubled:
  // 3 points give 1 + 2 * 24 = 49 samples.
  samples_.push_back(w[0]);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The ends continue straight: their missing neighbours mirror the next point.
    const glm::vec3 p0 = i > 0 ? w[i - 1] : 2.0f * w[0] - w[1];
    const glm::vec3 p3 = i + 2 < n ? w[i + 2] : 2.0f * w[n - 1] - w[n - 2];
    for (int k = 1; k <= kSamplesPerSpan; ++k)
      samples_.push_back(
          catmull_rom(p0, w[i], w[i + 1], p3, static_cast<float>(k) / kSamplesPerSpan));
  }
  lengths_.assign(samples_.size(), 0.0f);
  // The lengths never decrease, which the binary searches below rely on.
  for (std::size_t i = 1; i < samples_.size(); ++i)
    lengths_[i] = lengths_[i - 1] + glm::distance(samples_[i - 1], samples_[i]);
}

const std::vector<glm::vec3>& TrackPiece::samples() const {
  if (!built_) build();
  return samples_;
}

float TrackPiece::length() const {
  if (!built_) build();
  return lengths_.empty() ? 0.0f : lengths_.back();
}

glm::vec3 TrackPiece::point_at(float s) const {
  if (!built_) build();
  if (samples_.empty()) return transform().position();
  if (!(s > 0)) return samples_.front();
  if (s >= lengths_.back()) return samples_.back();
  // Finds the first sample beyond s; the returns above keep i between 1 and the last index. With
  // lengths 0, 2, 4 and s = 3, i is 2 and t is 0.5.
  const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), s);
  const std::size_t i = static_cast<std::size_t>(it - lengths_.begin());
  const float span = lengths_[i] - lengths_[i - 1];
  const float t = span > 0 ? (s - lengths_[i - 1]) / span : 0.0f;
  return samples_[i - 1] + (samples_[i] - samples_[i - 1]) * t;
}

glm::vec3 TrackPiece::direction_at(float s) const {
  if (!built_) build();
  if (samples_.size() < 2) return transform().rotation() * glm::vec3(0, 0, -1);
  const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), std::clamp(s, 0.0f, length()));
  std::size_t i = static_cast<std::size_t>(it - lengths_.begin());
  // At the very end upper_bound gives end(), one past the table; the clamp picks the last segment.
  i = std::clamp<std::size_t>(i, 1, samples_.size() - 1);
  const glm::vec3 d = samples_[i] - samples_[i - 1];
  const float len = glm::length(d);
  return len > 0 ? d / len : glm::vec3(0, 0, -1);
}

void TrackPiece::place_at(float s, glm::vec3& point, glm::vec3& direction) const {
  if (!built_) build();
  if (samples_.size() < 2) {
    point = samples_.empty() ? transform().position() : samples_.front();
    direction = transform().rotation() * glm::vec3(0, 0, -1);
    return;
  }
  const float at = std::clamp(s, 0.0f, lengths_.back());
  const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), at);
  const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - lengths_.begin()), 1,
                                                samples_.size() - 1);
  const glm::vec3 d = samples_[i] - samples_[i - 1];
  const float span = lengths_[i] - lengths_[i - 1];
  point = samples_[i - 1] +
          d * (span > 0 ? std::clamp((at - lengths_[i - 1]) / span, 0.0f, 1.0f) : 0.0f);
  // Coinciding samples have no direction, so -Z stands in.
  direction = span > 0 ? d / span : glm::vec3(0, 0, -1);
}

void TrackPiece::SwitchNext() {
  if (next.empty()) return;
  std::size_t shown_at = next.size() - 1;
  for (std::size_t i = 0; i < next.size(); ++i)
    if (GameObject* g = next[i].get(); g && g->active_self()) {
      shown_at = i;
      break;
    }
  // With three pieces and the second shown, pick is 2; with the third shown it wraps to 0. With
  // none shown, shown_at is still the last index, so the first is picked.
  const std::size_t pick = (shown_at + 1) % next.size();
  for (std::size_t i = 0; i < next.size(); ++i)
    if (GameObject* g = next[i].get()) g->set_active(i == pick);
}

TrackPiece* TrackPiece::next_piece() const {
  for (const Obj& o : next) {
    GameObject* g = o.get();
    if (!g) continue;
    if (TrackPiece* p = g->get_component<TrackPiece>(); p && p->shown()) return p;
  }
  return nullptr;
}

}  // namespace ny
