/*
 * Maps the shared ad enums to fixed lower-case names. Each function returns a view of a string
 * literal, so the result stays valid for the whole run and callers need not copy it.
 */
#include "platform/ads_sdk/ad_types.h"

namespace ny::ads_sdk {

std::string_view network_name(NetworkKind network) {
  switch (network) {
    case NetworkKind::Main:
      return "main";
    case NetworkKind::Mediation:
      return "mediation";
    case NetworkKind::Placement:
      return "placement";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; without it the
  // function would run off its end.
  return "main";
}

std::string_view format_name(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::AppOpen:
      return "app_open";
  }
  return "banner";
}

std::string_view anchor_name(BannerAnchor anchor) {
  switch (anchor) {
    case BannerAnchor::TopLeft:
      return "top_left";
    case BannerAnchor::TopCentre:
      return "top_centre";
    case BannerAnchor::TopRight:
      return "top_right";
    case BannerAnchor::CentreLeft:
      return "centre_left";
    case BannerAnchor::Centre:
      return "centre";
    case BannerAnchor::CentreRight:
      return "centre_right";
    case BannerAnchor::BottomLeft:
      return "bottom_left";
    case BannerAnchor::BottomCentre:
      return "bottom_centre";
    case BannerAnchor::BottomRight:
      return "bottom_right";
  }
  // An out-of-range anchor reads as top centre, the same fallback the position code tables use.
  return "top_centre";
}

}  // namespace ny::ads_sdk
