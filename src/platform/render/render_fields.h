// Level data names the render folder's kinds by word ("box", "spot", "linear") rather than by
// number, so a scene file reads as what it shows.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/level/field_io.h"
#include "platform/render/render_frame.h"

namespace ny {

template <>
struct FieldIO<MeshKind> {
  static std::string type_name() { return "mesh"; }  // box, cylinder, sphere, capsule, plane, quad
  static bool read(MeshKind& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(MeshKind v);
};

template <>
struct FieldIO<LightKind> {
  static std::string type_name() { return "light_kind"; }  // directional, point, spot
  static bool read(LightKind& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(LightKind v);
};

template <>
struct FieldIO<FogMode> {
  // off, linear, exponential, exponential_squared
  static std::string type_name() { return "fog_mode"; }
  static bool read(FogMode& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(FogMode v);
};

}  // namespace ny
