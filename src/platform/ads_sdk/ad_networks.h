// Where the game's ad code finds the three network SDKs: a service of the world. The program
// lends the simulated ones at start-up (tests lend doubles) and withdraws them before they go.
#pragma once

#include "platform/ads_sdk/main_network.h"
#include "platform/ads_sdk/mediation_network.h"
#include "platform/ads_sdk/placement_network.h"

namespace ny::ads_sdk {

// Not owned; any of them may be null (no such network in this run).
struct AdNetworks {
  static constexpr const char* kServiceName = "ad networks";
  MainNetwork* main = nullptr;
  MediationNetwork* mediation = nullptr;
  PlacementNetwork* placement = nullptr;
};

}  // namespace ny::ads_sdk
