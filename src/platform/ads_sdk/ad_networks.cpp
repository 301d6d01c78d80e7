/*
 * Holds one process-wide copy of the network pointers; the mutex covers both functions, so a
 * caller never gets a half-replaced set.
 */
#include "platform/ads_sdk/ad_networks.h"

#include <mutex>

namespace ny::ads_sdk {

namespace {

std::mutex g_mutex;
AdNetworks g_networks;

}  // namespace

void install_ad_networks(const AdNetworks& networks) {
  std::lock_guard lock(g_mutex);
  g_networks = networks;
}

AdNetworks installed_ad_networks() {
  std::lock_guard lock(g_mutex);
  return g_networks;
}

}  // namespace ny::ads_sdk
