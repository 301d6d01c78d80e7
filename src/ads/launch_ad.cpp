#include "ads/launch_ad.h"

#include <string>
#include <utility>

#include "ads/ads_controller.h"
#include "platform/ads_sdk/ad_networks.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

// Everything it holds is private; the ad unit comes from the ad controller.
NY_REGISTER_COMPONENT(LaunchAd) {}

void LaunchAd::LoadAd() {
  ads_sdk::MainNetwork* n = ad_networks_of(*this).main;
  if (!n) {
    log_warning("LaunchAd: no main ad network in this run; no app-open ad is loaded");
    return;
  }
  loads_asked_ = true;
  const ads_sdk::AdRequest request;
  using Loaded = std::shared_ptr<ads_sdk::AppOpenAd>;
  using Error = std::optional<ads_sdk::AdError>;
  n->load_app_open(AdsController::This->launchId_ANDROID_MAIN, ads_sdk::ScreenOrientation::Portrait,
                   request,
                   relay_.to_main<Loaded, Error>([this](Loaded loaded, const Error& error) {
                     _OnAdLoaded(std::move(loaded), error);
                   }));
}

void LaunchAd::_OnAdLoaded(std::shared_ptr<ads_sdk::AppOpenAd> loaded,
                           const std::optional<ads_sdk::AdError>& error) {
  if (error) {
    log_info("Failed to load the ad. (reason: " + error->message + ")");
    return;
  }
  ad = std::move(loaded);
}

void LaunchAd::ShowAdIfAvailable() {
  if (!ad || isShowingAd) return;
  ads_sdk::AppOpenEvents events;
  events.on_closed = relay_.to_main<>([this] { HandleAdDidDismissFullScreenContent(); });
  events.on_failed_to_show = relay_.to_main<const ads_sdk::AdError&>(
      [this](const ads_sdk::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
  events.on_opened = relay_.to_main<>([this] { HandleAdDidPresentFullScreenContent(); });
  events.on_impression = relay_.to_main<>([this] { HandleAdDidRecordImpression(); });
  events.on_paid = relay_.to_main<const ads_sdk::AdValue&>(
      [this](const ads_sdk::AdValue& v) { HandlePaidEvent(v); });
  ad->set_events(std::move(events));
  ad->show();
}

void LaunchAd::drop_ad() {
  // The SDK's object goes with its handlers, so a dropped ad can report nothing more.
  if (ad) ad->destroy();
  ad.reset();
}

void LaunchAd::HandleAdDidDismissFullScreenContent() {
  log_info("Closed app open ad");
  drop_ad();
  isShowingAd = false;
  LoadAd();
}

void LaunchAd::HandleAdFailedToPresentFullScreenContent(const ads_sdk::AdError& error) {
  log_info("Failed to present the ad (reason: " + error.message + ")");
  drop_ad();
  LoadAd();
}

void LaunchAd::HandleAdDidPresentFullScreenContent() {
  log_info("Displayed app open ad");
  isShowingAd = true;
}

void LaunchAd::HandleAdDidRecordImpression() { log_info("Recorded ad impression"); }

void LaunchAd::HandlePaidEvent(const ads_sdk::AdValue& value) {
  // The line has no closing parenthesis; log readers match it as it is.
  log_info("Received paid event. (currency: " + value.currency_code +
           ", value: " + std::to_string(value.value));
}

void LaunchAd::destroyed() {
  relay_.revoke();
  // Cancelling drops every load of the network, so only the component that asked does it.
  if (loads_asked_)
    if (ads_sdk::MainNetwork* n = ad_networks_of(*this).main) n->cancel_app_open_loads();
  drop_ad();
}

}  // namespace ny
