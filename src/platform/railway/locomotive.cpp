/*
 * Moves a train along linked track pieces and seats its cars on the rails. first_run resolves the
 * starting piece; after that update changes the speed, carries the rest of the step across piece
 * ends, then calls place_cars and sound. The front is held in piece_ and s_, and passed_ is the
 * trail of pieces already left, which behind walks backwards to find each wagon's place.
 */
#include "platform/railway/locomotive.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_scene.h"
#include "platform/railway/track_piece.h"

namespace ny {

NY_REGISTER_COMPONENT(Locomotive) {
  c.field("max_speed", &Locomotive::max_speed)
      .field("acceleration", &Locomotive::acceleration)
      .field("braking", &Locomotive::braking)
      .field("track", &Locomotive::track)
      .field("distance", &Locomotive::distance)
      .field("wagons", &Locomotive::wagons)
      .field("coupling_distance", &Locomotive::coupling_distance)
      .field("rumble", &Locomotive::rumble)
      .field("horn", &Locomotive::horn)
      .field("rumble_volume", &Locomotive::rumble_volume)
      .field("rumble_pitch_low", &Locomotive::rumble_pitch_low)
      .field("rumble_pitch_high", &Locomotive::rumble_pitch_high);
  c.op("Horn", &Locomotive::Horn);
}

namespace {

// Forward is -Z: the rotation that looks along `dir`, kept upright.
glm::quat facing(glm::vec3 dir) {
  if (dir.x * dir.x + dir.z * dir.z < 1e-10f) return glm::identity<glm::quat>();
  const glm::quat yaw = glm::angleAxis(std::atan2(-dir.x, -dir.z), glm::vec3(0, 1, 0));
  if (std::abs(dir.y) < 1e-4f) return yaw;  // level track: no climb to tilt by
  const float pitch = std::asin(std::clamp(dir.y / glm::length(dir), -1.0f, 1.0f));
  // Pitch turns about the car's own X and yaw about the upright axis, so the car does not roll.
  // Travel along +X gives a yaw of -90 degrees, which turns -Z onto +X.
  return yaw * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

}  // namespace

TrackPiece* Locomotive::piece() const { return static_cast<TrackPiece*>(piece_.get()); }

void Locomotive::first_run() {
  GameObject* start = track.get();
  TrackPiece* p = start ? start->get_component<TrackPiece>() : nullptr;
  // On this path piece_ stays empty, so each later update returns at its first check.
  if (!p) {
    log_warning("Locomotive on \"" + object().path() + "\": no track to run on; it stands still");
    warned_ = true;
    return;
  }
  piece_ = p->handle();
  s_ = std::clamp(distance, 0.0f, p->length());
  if (rumble && !rumble->is_playing()) {
    rumble->loop = true;
    rumble->play();
  }
  place_cars();
  sound();
}

void Locomotive::Horn() {
  if (horn) horn->play();
}

void Locomotive::update() {
  TrackPiece* p = piece();
  if (!p) return;
  const float dt = frame_time().delta;
  if (!(dt > 0)) return;
  // A negative or non-finite max_speed counts as 0, so the train does not reverse.
  const float top = std::max(0.0f, std::isfinite(max_speed) ? max_speed : 0.0f);
  if (ended_) {
    // The track ended: go on once a piece after it is shown.
    if (!p->next_piece()) {
      speed_ = 0;
      sound();
      return;
    }
    ended_ = false;
  }
  // Min and max stop the change exactly at the target: 7.99 + 1.5 * 0.02 would be 8.02 and becomes
  // 8.
  if (speed_ < top)
    speed_ = std::min(top, speed_ + std::max(acceleration, 0.0f) * dt);
  else if (speed_ > top)
    speed_ = std::max(top, speed_ - std::max(braking, 0.0f) * dt);

  float step = speed_ * dt;
  odometer_ += step;
  // One step may cross several pieces. From 19.9 on a 20 m piece, a step of 0.16 uses 0.1 here and
  // goes on to 0.06 on the next.
  while (step > 0) {
    const float room = p->length() - s_;
    if (step <= room) {
      s_ += step;
      break;
    }
    step -= room;
    TrackPiece* n = p->next_piece();
    if (!n) {
      s_ = p->length();
      ended_ = true;
      speed_ = 0;
      break;
    }
    // Recorded before p changes: the trail has to end with the piece just left, as behind reads it
    // from the back.
    passed_.push_back({p->handle(), p->length()});
    p = n;
    piece_ = n->handle();
    s_ = 0;
  }
  // Only as much of the past as the last wagon needs.
  float kept = 0;
  const float need = coupling_distance * static_cast<float>(wagons.size()) + 1;
  // Counts back from the newest piece. With 3 wagons at 12 m need is 37; at s_ = 5 on 20 m pieces,
  // three are kept, since 40 falls short of 42.
  std::size_t first = passed_.size();
  while (first > 0 && kept < need + s_) kept += passed_[--first].length;
  passed_.erase(passed_.begin(), passed_.begin() + static_cast<std::ptrdiff_t>(first));
  place_cars();
  sound();
}

// piece() must not be null here; place_cars checks it first. With s_ = 5 and back = 12, s starts
// at -7, and a 20 m piece before this one makes it 13. False means the rails ran out, and the
// place given is the start of the farthest piece found.
bool Locomotive::behind(float back, glm::vec3& at, glm::vec3& dir) const {
  const TrackPiece* p = piece();
  float s = s_ - back;
  std::size_t i = passed_.size();
  while (s < 0 && i > 0) {
    --i;
    const auto* prev = static_cast<const TrackPiece*>(passed_[i].piece.get());
    if (!prev) break;
    p = prev;
    s += passed_[i].length;
  }
  // Behind the rails it has run (a train that starts near the beginning of its piece): the
  // piece that leads into this one, as a train coming this way would have taken it.
  for (int guard = 0; s < 0 && p && guard < 16; ++guard) {
    const TrackPiece* into = nullptr;
    world().for_each_component<TrackPiece>([&](TrackPiece& q) {
      if (!into && &q != p && q.next_piece() == p) into = &q;
    });
    if (!into) break;
    p = into;
    s += into->length();
  }
  const bool whole = s >= 0;
  s = std::max(s, 0.0f);
  p->place_at(s, at, dir);
  return whole;
}

void Locomotive::place_cars() {
  TrackPiece* p = piece();
  if (!p) return;
  glm::vec3 at, dir;
  p->place_at(s_, at, dir);
  transform().set_position(at);
  transform().set_rotation(facing(dir));
  const PhysicsScene* physics = PhysicsScene::find(world());
  const bool characters = physics && !physics->characters().empty();
  if (characters) push_characters(object());
  for (std::size_t k = 0; k < wagons.size(); ++k) {
    GameObject* car = wagons[k].get();
    // k still counts a missing wagon, so its gap in the train stays open.
    if (!car) continue;
    if (!behind(coupling_distance * static_cast<float>(k + 1), at, dir) && !warned_) {
      log_warning("Locomotive on \"" + object().path() +
                  "\": the track behind it is shorter than its wagons");
      warned_ = true;
    }
    car->transform().set_position(at);
    car->transform().set_rotation(facing(dir));
    if (characters) push_characters(*car);
  }
}

void Locomotive::push_characters(GameObject& car) {
  const BoxCollider* box = car.get_component<BoxCollider>();
  if (!box || !box->active_and_enabled()) return;
  const Transform& t = car.transform();
  const glm::vec3 half = 0.5f * box->size * glm::abs(t.lossy_scale());
  const PhysicsScene* physics = PhysicsScene::find(world());
  if (!physics) return;
  for (CharacterController* cc : physics->characters()) {
    if (!cc->active_and_enabled()) continue;
    // The capsule's axis in the car's frame, against the box grown by the capsule's radius.
    const glm::vec3 centre = cc->transform().transform_point(cc->centre);
    // Only the rotation is undone, not the scale, so local compares directly with half, which
    // already carries the scale.
    const glm::vec3 local = glm::inverse(t.rotation()) * (centre - t.transform_point(box->centre));
    const float r = cc->radius;
    if (std::abs(local.z) > half.z + r || std::abs(local.x) > half.x + r ||
        std::abs(local.y) > half.y + cc->height * 0.5f)
      continue;
    // Out to the nearer side, with a little to spare.
    const float side = local.x >= 0 ? 1.0f : -1.0f;
    // With half.x = 1.5, r = 0.3 and local.x = 1, out is 1.82 - 1 = 0.82; at local.x = -1 it is
    // -0.82.
    const float out = side * (half.x + r + 0.02f) - local.x;
    cc->move(t.rotation() * glm::vec3(out, 0, 0));
  }
}

void Locomotive::sound() {
  if (!rumble) return;
  // The floor keeps the division below defined when max_speed is 0. Half speed with the default
  // settings gives volume 0.4 and pitch 0.95.
  const float top = std::max(max_speed, 1e-3f);
  const float f = std::clamp(speed_ / top, 0.0f, 1.0f);
  rumble->volume = rumble_volume * f;
  rumble->pitch = rumble_pitch_low + (rumble_pitch_high - rumble_pitch_low) * f;
}

}  // namespace ny
