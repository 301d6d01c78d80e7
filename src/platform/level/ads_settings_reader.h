// The ads settings' parser, apart from ad_settings.h so that the files that only use the parsed
// settings do not parse the JSON library.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/ads_sdk/ad_settings.h"

namespace ny::ads_sdk {

// Reads the "ads" object (null reads as all defaults). `path` prefixes the JSON pointers in the
// reports. Every error and warning is also logged.
AdsSettingsResult parse_ads_settings(const nlohmann::json& ads, const std::string& path = "/ads");

}  // namespace ny::ads_sdk
