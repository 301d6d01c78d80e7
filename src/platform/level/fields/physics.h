// How level data reads the physics folder's own field types: layer masks and built-in meshes.
#pragma once

#include "platform/level/field_io.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/mesh_collider.h"

namespace ny {

template <>
struct FieldIO<LayerMask> {
  static std::string type_name() { return "layer_mask"; }
  static bool read(LayerMask& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const LayerMask& v) { return v.bits; }
};

template <>
struct FieldIO<BuiltInMeshName> {
  static std::string type_name() { return "built_in_mesh"; }
  static bool read(BuiltInMeshName& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p);
  static nlohmann::json write(const BuiltInMeshName& v) { return v.name; }
};

}  // namespace ny
