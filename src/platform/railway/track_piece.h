// One piece of railway track: a smooth curve through its control points (in its object's
// space), measured by length along the rail, so that a train's speed is metres per second along
// it. At its end a train goes on to the first piece of `next` that is shown (active and enabled):
// a junction routes trains by showing and hiding the pieces after it. With none shown, the
// track ends there.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class TrackPiece : public Component {
  NY_COMPONENT(TrackPiece)
 public:
  std::vector<glm::vec3> points;  // level data: at least two, in the object's space
  std::vector<Obj> next;          // level data: the pieces that may follow, in order of choice

  // Length along the rail, in metres (0 with fewer than two points).
  float length() const;
  // World-space point and direction of travel at `s` metres from the start (clamped).
  glm::vec3 point_at(float s) const;
  glm::vec3 direction_at(float s) const;
  // Both at once (one search of the table).
  void place_at(float s, glm::vec3& point, glm::vec3& direction) const;
  // The piece a train takes at this one's end; null where the track ends.
  TrackPiece* next_piece() const;
  // Throws the junction at this piece's end: shows the piece of `next` after the one shown now
  // (the first after the last) and hides the others.
  void SwitchNext();
  // Whether a train may run onto this piece now.
  bool shown() const { return active_and_enabled(); }
  // The curve as a polyline in world space, for drawing (rails, sleepers, the debug view).
  const std::vector<glm::vec3>& samples() const;

  void created() override;

 private:
  void build() const;
  // Arc-length table: world-space samples and the distance to each from the start.
  mutable std::vector<glm::vec3> samples_;
  mutable std::vector<float> lengths_;
  mutable bool built_ = false;
};

}  // namespace ny
