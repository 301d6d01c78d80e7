// A train's locomotive: drives itself along the railway while its object is shown, speeding up
// to `max_speed` (metres per second along the rail) and braking to a lower one, and pulls its
// wagons, each `coupling_distance` behind the one before it along the same rails, through the
// junctions the locomotive took. Hidden, the train keeps its place and goes on from there when
// shown again. The rumble's pitch and volume follow the speed; `Horn` sounds the horn.
//
// A car that meets a character controller (the player) pushes it aside and does not stop.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class AudioSource;
class TrackPiece;

class Locomotive : public Component {
  NY_COMPONENT(Locomotive)
 public:
  float max_speed = 8.0f;        // metres per second; the game sets it
  float acceleration = 1.5f;     // m/s^2 up to max_speed
  float braking = 3.0f;          // m/s^2 down to a lower max_speed
  Obj track;                     // the piece it starts on
  float distance = 0;            // metres along that piece
  std::vector<Obj> wagons;       // front to back
  float coupling_distance = 12;  // between the centres of neighbouring cars
  Ref<AudioSource> rumble;
  Ref<AudioSource> horn;
  float rumble_volume = 0.8f;  // at full speed
  float rumble_pitch_low = 0.6f, rumble_pitch_high = 1.3f;

  float speed() const { return speed_; }
  TrackPiece* piece() const;
  float position_on_piece() const { return s_; }
  // Metres run since the start.
  double odometer() const { return odometer_; }
  void Horn();

  void first_run() override;
  void update() override;

 private:
  struct Passed {
    ComponentHandle piece;
    float length;
  };
  void place_cars();
  // The place `back` metres behind the locomotive along the rails it came by.
  bool behind(float back, glm::vec3& at, glm::vec3& dir) const;
  void push_characters(GameObject& car);
  void sound();

  ComponentHandle piece_;
  float s_ = 0;
  float speed_ = 0;
  double odometer_ = 0;
  bool ended_ = false;          // at the end of a track with nothing shown after it
  std::vector<Passed> passed_;  // the pieces behind the current one, nearest last
  bool warned_ = false;
};

}  // namespace ny
