// How level data reads a sound clip field.
#pragma once

#include "platform/audio/audio_system.h"
#include "platform/level/field_io.h"

namespace ny {

// Level data names a clip by its name ("footstep_gravel_1").
template <>
struct FieldIO<ClipPtr> {
  static std::string type_name() { return "clip"; }
  static bool read(ClipPtr& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const ClipPtr& v) {
    if (!v) return nullptr;
    return v->name();
  }
};

}  // namespace ny
