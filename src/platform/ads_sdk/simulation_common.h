// Small pieces the three simulated networks share: fill draws, per-format random streams and the
// plan of a show from its format's settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/ad_types.h"
#include "platform/ads_sdk/show_slot.h"
#include "platform/core/random.h"

namespace ny::ads_sdk {

// Whether one load gets an ad. Only a probability fill draws, so "always" and "never" leave the
// stream untouched.
bool draw_fill(const FillSetting& fill, Random& random);

// The seed of one network's stream for one format: each format draws from a stream of its own so
// that its fills repeat for a seed whatever the other formats do.
std::uint64_t stream_seed(std::uint64_t seed, NetworkKind network, AdFormat format);

ShowPlan make_plan(const FormatSettings& format_settings, AdFormat format, std::string unit,
                   bool rewarded, bool auto_close);

}  // namespace ny::ads_sdk
