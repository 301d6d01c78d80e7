#include "platform/standard/lerp_controlled_bob.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/level/fields/settings_reader.h"
#include "platform/level/fields/standard.h"

namespace ny {

namespace {
// Clears the offset when the dip that owns it ends in any way, including being destroyed at a
// wait (the owner stopped its routines).
struct DipGuard {
  float& offset;
  const std::uint32_t& current;
  std::uint32_t mine;
  bool in_charge() const { return current == mine; }
  void set(float v) const {
    if (in_charge()) offset = v;
  }
  ~DipGuard() {
    if (in_charge()) offset = 0;
  }
};
}  // namespace

Routine LerpControlledBob::do_bob_cycle(const FrameTime& time) {
  const DipGuard dip{offset_, cycle_, ++cycle_};
  const float duration = bob_duration;
  const float amount = bob_amount;
  if (!(duration > 0)) co_return;  // no time to dip in: the camera stays put

  // Landing again during a dip goes on down from where the camera is instead of popping up.
  float t = amount != 0 ? std::clamp(offset_ / amount, 0.0f, 1.0f) * duration : 0.0f;
  while (t < duration) {
    dip.set(amount * (t / duration));
    co_await next_frame();
    if (!dip.in_charge()) co_return;  // a newer landing took over
    t += time.delta;
  }
  t -= duration;  // carry the overshoot so that the whole dip lasts twice the duration
  while (t < duration) {
    dip.set(amount * (1 - t / duration));
    co_await next_frame();
    if (!dip.in_charge()) co_return;
    t += time.delta;
  }
}

bool FieldIO<LerpControlledBob>::read(LerpControlledBob& v, const nlohmann::json& j,
                                      LoadContext& ctx, const std::string& p) {
  SettingsReader r(j, ctx, p, "landing-dip");
  r.non_negative("bob_duration", v.bob_duration).field("bob_amount", v.bob_amount);
  return r.finish();
}

nlohmann::json FieldIO<LerpControlledBob>::write(const LerpControlledBob& v) {
  return {{"bob_duration", v.bob_duration}, {"bob_amount", v.bob_amount}};
}

}  // namespace ny
