// Where the game's ad code finds the three network SDKs. The program installs them at start-up
// (the simulated ones, or test doubles in tests) and uninstalls them before they go.
#pragma once

#include "platform/ads_sdk/main_network.h"
#include "platform/ads_sdk/mediation_network.h"
#include "platform/ads_sdk/placement_network.h"

namespace ny::ads_sdk {

// Not owned; any of them may be null (no such network in this run).
struct AdNetworks {
  MainNetwork* main = nullptr;
  MediationNetwork* mediation = nullptr;
  PlacementNetwork* placement = nullptr;
};

void install_ad_networks(const AdNetworks& networks);
AdNetworks installed_ad_networks();

}  // namespace ny::ads_sdk
