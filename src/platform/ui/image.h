// A UI picture: a rectangle of one colour, or a PNG texture tinted by that colour. Textures are
// level data: a path under the data folder ("ui/knob.png"), loaded when first drawn.
#pragma once

#include <string>

#include "platform/level/field_types.h"
#include "platform/ui/graphic.h"

namespace ny {

// A picture file under the data folder. Level data may not leave that folder (no absolute path,
// no ".." step): anything else is a load fault.
struct UiTexturePath {
  std::string name;  // as written in level data
  std::string file;  // full path found at load time; empty when unset
  explicit operator bool() const { return !file.empty(); }
};

// Checks a level-data picture path; empty string when it is acceptable, else what is wrong.
std::string check_ui_texture_path(const std::string& name);

template <>
struct FieldIO<UiTexturePath>;  // read in platform/level/fields/ui.h

class Image : public Graphic {
  NY_COMPONENT(Image)
 public:
  UiTexturePath texture;  // unset: the plain colour
  float corner_radius = 0;

  // Points the image at another file (a full path, or one under the data folder set with
  // UiSystem::set_data_dir); the next draw loads it.
  void set_texture_file(std::string file);
};

}  // namespace ny
