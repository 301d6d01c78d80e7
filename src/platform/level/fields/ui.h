// How level data reads the UI folder's own field types: bindings, picture paths, alignments.
#pragma once

#include "platform/level/field_io.h"
#include "platform/ui/binding.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace ny {

template <>
struct FieldIO<UiBinding> {
  static std::string type_name() { return "ui_binding"; }
  static bool read(UiBinding& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const UiBinding& v);
};

template <>
struct FieldIO<UiTexturePath> {
  static std::string type_name() { return "texture"; }
  static bool read(UiTexturePath& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p);
  static nlohmann::json write(const UiTexturePath& v);
};

// Alignments in level data: "left" / "centre" ("center") / "right" and "top" / "middle" /
// "bottom".
template <>
struct FieldIO<TextAlign> {
  static std::string type_name() { return "text_align"; }
  static bool read(TextAlign& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(TextAlign v);
};

template <>
struct FieldIO<TextVAlign> {
  static std::string type_name() { return "text_valign"; }
  static bool read(TextVAlign& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(TextVAlign v);
};

}  // namespace ny
