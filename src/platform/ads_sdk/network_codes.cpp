// The networks' code tables: banner positions, the mediation key's form, placement error names.
#include <array>
#include <utility>

#include "platform/ads_sdk/main_network.h"
#include "platform/ads_sdk/mediation_network.h"
#include "platform/ads_sdk/placement_network.h"

namespace ny::ads_sdk {

// A range test is enough because the codes run without gaps from top (0) to centre (6), so -1 and
// 7 fail. A code added past centre needs the upper bound moved.
bool is_main_position(int code) {
  return code >= main_position::top && code <= main_position::centre;
}

BannerAnchor main_position_anchor(int code) {
  switch (code) {
    case main_position::bottom:
      return BannerAnchor::BottomCentre;
    case main_position::top_left:
      return BannerAnchor::TopLeft;
    case main_position::top_right:
      return BannerAnchor::TopRight;
    case main_position::bottom_left:
      return BannerAnchor::BottomLeft;
    case main_position::bottom_right:
      return BannerAnchor::BottomRight;
    case main_position::centre:
      return BannerAnchor::Centre;
    // main_position::top has no case of its own and lands here with unknown codes: 0 and 9 both
    // give TopCentre. Only is_main_position tells them apart.
    default:
      return BannerAnchor::TopCentre;
  }
}

bool is_mediation_position(int code) {
  return code >= mediation_position::top_left && code <= mediation_position::bottom_right;
}

// Codes are not interchangeable with the main network's: 1 is top centre here but bottom there.
BannerAnchor mediation_position_anchor(int code) {
  switch (code) {
    case mediation_position::top_left:
      return BannerAnchor::TopLeft;
    case mediation_position::top_right:
      return BannerAnchor::TopRight;
    case mediation_position::centred:
      return BannerAnchor::Centre;
    case mediation_position::centre_left:
      return BannerAnchor::CentreLeft;
    case mediation_position::centre_right:
      return BannerAnchor::CentreRight;
    case mediation_position::bottom_left:
      return BannerAnchor::BottomLeft;
    case mediation_position::bottom_centre:
      return BannerAnchor::BottomCentre;
    case mediation_position::bottom_right:
      return BannerAnchor::BottomRight;
    // Serves top_centre (1) as well as codes outside the table.
    default:
      return BannerAnchor::TopCentre;
  }
}

// Explicit ASCII ranges keep the test independent of the locale, which isalnum would not be. One
// character outside them rejects the key.
bool is_well_formed_sdk_key(std::string_view key) {
  if (key.size() != sdk_key_length) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

// Both lookups below read this one table, so the two directions cannot drift apart. Keep the size
// equal to the number of entries: too small fails to compile, too large leaves trailing pairs of
// Unknown with an empty name.
constexpr std::array<std::pair<PlacementError, std::string_view>, 10> kPlacementErrorNames{{
    {PlacementError::Unknown, "UNKNOWN"},
    {PlacementError::NotInitialized, "NOT_INITIALIZED"},
    {PlacementError::InitializationFailed, "INITIALIZATION_FAILED"},
    {PlacementError::InvalidArgument, "INVALID_ARGUMENT"},
    {PlacementError::NoFill, "NO_FILL"},
    {PlacementError::Timeout, "TIMEOUT"},
    {PlacementError::NotReady, "NOT_READY"},
    {PlacementError::AlreadyShowing, "ALREADY_SHOWING"},
    {PlacementError::PlayerError, "PLAYER_ERROR"},
    {PlacementError::Internal, "INTERNAL"},
}};

}  // namespace

std::string_view placement_error_name(PlacementError error) {
  for (const auto& [code, name] : kPlacementErrorNames)
    if (code == error) return name;
  // A value missing from the table reads the same as PlacementError::Unknown.
  return "UNKNOWN";
}

// The match is exact and case-sensitive: "NO_FILL" gives NoFill, "no_fill" gives nullopt. The text
// "UNKNOWN" gives PlacementError::Unknown, so it stays distinct from an unrecognised name.
std::optional<PlacementError> placement_error_from_name(std::string_view name) {
  for (const auto& [code, text] : kPlacementErrorNames)
    if (text == name) return code;
  return std::nullopt;
}

}  // namespace ny::ads_sdk
