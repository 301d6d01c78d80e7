// The scene dump (--dump-scene): every object of the loaded scene and the kept ones, with its
// placement and each component's registered fields, plus the time scale and scene name.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/world.h"

namespace ny {

nlohmann::json dump_world(const World& world);
bool write_dump(const World& world, const std::string& path);

}  // namespace ny
