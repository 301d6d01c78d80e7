// How level data reads the standard components' settings blocks and curves.
#pragma once

#include "platform/level/field_io.h"
#include "platform/standard/curve.h"
#include "platform/standard/fov_kick.h"
#include "platform/standard/head_bob.h"
#include "platform/standard/lerp_controlled_bob.h"
#include "platform/standard/mouse_look.h"

namespace ny {

// FieldIO has no general definition, so code that reads or writes a MouseLook field needs this
// specialisation in view; with only field_types.h included it does not compile.
template <>
struct FieldIO<MouseLook> {
  static std::string type_name() { return "mouse_look"; }
  static bool read(MouseLook& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const MouseLook& v);
};

// Level data: an array of keys, each [time, value] or [time, value, slope], times increasing.
template <>
struct FieldIO<Curve> {
  static std::string type_name() { return "curve"; }
  static bool read(Curve& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const Curve& v);
};

// The level-data name is "landing_dip", which differs from the class name; a list of these reports
// itself as "list<landing_dip>".
template <>
struct FieldIO<LerpControlledBob> {
  static std::string type_name() { return "landing_dip"; }
  static bool read(LerpControlledBob& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p);
  static nlohmann::json write(const LerpControlledBob& v);
};

// `read` fills an existing FovKick in place and reports success by its result, the form that
// SettingsReader::field and the vector reader call.
template <>
struct FieldIO<FovKick> {
  static std::string type_name() { return "fov_kick"; }
  static bool read(FovKick& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const FovKick& v);
};

// In a std::vector field, `read` runs once per element on a default-constructed HeadBob, with the
// index added to the pointer, such as "/2" for the third.
template <>
struct FieldIO<HeadBob> {
  static std::string type_name() { return "head_bob"; }
  static bool read(HeadBob& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const HeadBob& v);
};

}  // namespace ny
