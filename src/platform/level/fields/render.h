// How level data reads the render folder's field types. It names the kinds by word ("box",
// "spot", "linear") rather than by number, so a scene file reads as what it shows; models and
// materials by the data folder's names.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/level/field_io.h"
#include "platform/render/material.h"
#include "platform/render/model.h"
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

// Level data: a path inside the data folder; a refused file is a load fault at the field.
template <>
struct FieldIO<ModelPtr> {
  static std::string type_name() { return "model"; }
  static bool read(ModelPtr& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const ModelPtr& v) {
    if (!v) return nullptr;
    return v->name;
  }
};

// A renderer's material in level data: a library name ("lamp_red"), an inline description
// ({"color": [...], ...}), or null. The scene dump writes a library material by name and any
// other (inline, or a run-time copy) by its values.
template <>
struct FieldIO<MaterialPtr> {
  static std::string type_name() { return "material"; }
  static bool read(MaterialPtr& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const MaterialPtr& v);
};

// Reads one material description into `m`; faults go to ctx as "file: pointer: message". A
// texture is found in the data folder the file belongs to (the folder of materials.json, or the
// one above scenes/ and templates/).
bool read_material(Material& m, const nlohmann::json& j, LoadContext& ctx, const std::string& ptr);
nlohmann::json write_material(const Material& m);

// Reads {"materials": {name: description}} into `set`. False when any fault was found; the
// materials that read cleanly are kept.
bool read_material_set(MaterialSet& set, const nlohmann::json& j, const std::string& file,
                       std::vector<std::string>& errors);

}  // namespace ny
