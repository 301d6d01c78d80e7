// The settings as JSON, for the files that read a setting whole (the ad networks' object) or
// build settings from JSON (tests); settings.h keeps the JSON library out of everyone else.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/app/settings.h"

namespace ny {

struct Settings::Data {
  nlohmann::json json = nlohmann::json::object();
};

Settings settings_from_json(nlohmann::json j);
// The value at "a.b.c", or null when it is absent.
const nlohmann::json* find_setting(const Settings& settings, std::string_view dotted);
inline const nlohmann::json& settings_json(const Settings& settings) {
  return settings.data().json;
}
void set_setting(Settings& settings, std::string_view dotted, nlohmann::json value);

// Lays `over` onto `base`: objects merge key by key, anything else replaces.
void merge_json(nlohmann::json& base, const nlohmann::json& over);

}  // namespace ny
