/*
 * Registers the picture's level-data fields and turns picture paths into files. Level data comes
 * through FieldIO, which refuses a bad path or a missing file at load; code calls
 * set_texture_file, which only builds the path.
 */
#include "platform/ui/image.h"

#include <filesystem>

#include "platform/level/fields/ui.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/ui/ui_system.h"

namespace ny {

NY_REGISTER_COMPONENT(Image) {
  c.field("color", static_cast<glm::vec4 Image::*>(&Image::color))
      .field("raycast_target", static_cast<bool Image::*>(&Image::raycast_target))
      .field("texture", &Image::texture)
      .field("corner_radius", &Image::corner_radius);
}

void Image::set_texture_file(std::string file) {
  texture.name = file;
  const UiSystem* ui = UiSystem::find(world());
  // With the data folder "data", "ui/knob.png" becomes "data/ui/knob.png"; a path starting with
  // '/' stays as given.
  if (!file.empty() && file.front() != '/' && ui && !ui->data_dir().empty())
    file = ui->data_dir() + "/" + file;
  texture.file = std::move(file);
}

std::string check_ui_texture_path(const std::string& name) {
  return name.empty() ? std::string() : data_path_fault(name, "picture");
}

bool FieldIO<UiTexturePath>::read(UiTexturePath& v, const nlohmann::json& j, LoadContext& ctx,
                                  const std::string& p) {
  // Null and an empty string both clear the picture and succeed; write gives null for an empty
  // name, so an unset picture survives a round trip.
  if (j.is_null()) {
    v = {};
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected a picture path, found " + json_kind(j));
    return false;
  }
  const std::string name = j.get<std::string>();
  if (name.empty()) {
    v = {};
    return true;
  }
  if (const std::string fault = check_ui_texture_path(name); !fault.empty()) {
    ctx.error(p, fault);
    return false;
  }
  const std::string file = ctx.library ? ctx.library->path_of(name) : name;
  // With an error code the check does not throw: a path that cannot be examined counts as no file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    ctx.error(p, "no picture file \"" + name + "\"");
    return false;
  }
  v.name = name;
  v.file = file;
  return true;
}

nlohmann::json FieldIO<UiTexturePath>::write(const UiTexturePath& v) {
  if (v.name.empty()) return nullptr;
  return v.name;
}

}  // namespace ny
