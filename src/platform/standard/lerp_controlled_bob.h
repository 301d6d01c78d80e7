// The landing dip: when the player touches ground after a fall the camera sinks by a small
// amount and comes back up, each half taking the same time. The owner starts the dip as one of
// its routines and lowers the camera by offset() while placing it.
#pragma once

#include <cstdint>

#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/level/field_types.h"

namespace ny {

class LerpControlledBob {
 public:
  float bob_duration = 0.15f;  // game seconds down, and the same again back up
  float bob_amount = 0.1f;     // metres at the bottom of the dip

  // The dip, to be started on the owning component:
  // start_routine(m_JumpBob.do_bob_cycle(frame_time())). A new dip takes over from one still
  // running. A dip that is stopped before its end (its owner stops its routines, or is hidden) puts
  // the offset back to 0, so the camera never stays sunk.
  Routine do_bob_cycle(const FrameTime& time);  // the owner's world's time
  // How far the camera is lowered now; 0 when no dip runs.
  float offset() const { return offset_; }

 private:
  float offset_ = 0;
  std::uint32_t cycle_ = 0;  // the dip in charge of offset_
};

template <>
struct FieldIO<LerpControlledBob>;  // read in platform/level/fields/standard.h

}  // namespace ny
