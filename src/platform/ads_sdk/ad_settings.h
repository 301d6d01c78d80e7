// How the simulated ad networks behave, read from the "ads" object of the settings file. Every
// key is optional; a missing key takes the default below, a key of the wrong type or out of range
// is reported (and its default used), an unknown key is warned about.
//
//   "ads": {
//     "time_scale": 1.0,       wall-clock seconds per simulated second (tests use 0.001)
//     "seed": 1,               seeds every probability draw
//     "auto_close": true,      full-screen ads close by themselves when their countdown ends;
//                              false leaves them on screen until the close control
//     "main":      { "ids": U, "banner": F, "interstitial": F, "rewarded": F, "app_open": F },
//     "mediation": { "sdk_key": "...", "ids": U, "init": I, "banner": F, "interstitial": F,
//                    "rewarded": F },
//     "placement": { "ids": U, "init": I, "placements": {"Rewarded_Android": "rewarded", ...},
//                    "interstitial": F, "rewarded": F }
//   }
//   U (the game's identifiers, read by the game and only checked here):
//     {"android": {"banner": "...", ...}, "iphone": {...}} with the keys banner, interstitial,
//     rewarded and app_open (main), banner, interstitial and rewarded (mediation), game_id
//     (placement).
//   F (one ad format): {
//     "fill": "always" | "never" | 0.0..1.0,   chance that a load gets an ad
//     "load_delay": 0.5,                       seconds from load to its report
//     "show_duration": 5 (15 for rewarded),    seconds of the ad's countdown
//     "outcome": "completed" | "skipped" | "failed_to_show" | "closed_without_reward",
//     "skip_at": half of show_duration,        when a skipping viewer closes the ad
//     "click": false,                          the viewer taps the ad once it is on screen
//     "load_error": {"code": 3, "message": "No fill"},          raised when a load gets no ad
//     "show_error": {"code": 0, "message": "..."},             raised by "failed_to_show"
//     "paid": {"currency": "USD", "value": 1500} | null,      revenue event of each show
//     "reward": {"type": "reward", "amount": 1}                rewarded formats only
//   }
//   The placement network names its error codes: {"code": "NO_FILL", "message": "..."}.
//   I (initialisation): { "mode": "complete" | "never", "delay": 1.0, "fail_first": 0,
//                         "error": {"code": ..., "message": ...} }   (placement only: the error
//   of a failed attempt; the mediation SDK has no failure report, so its failed attempts never
//   complete).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads_sdk/ad_types.h"

namespace ny::ads_sdk {

enum class FillMode { Always, Never, Probability };

struct FillSetting {
  FillMode mode = FillMode::Always;
  double probability = 1.0;  // used when mode is Probability
};

enum class ShowOutcome { Completed, Skipped, FailedToShow, ClosedWithoutReward };

struct FormatSettings {
  FillSetting fill;
  double load_delay = 0.5;
  double show_duration = 5.0;
  ShowOutcome outcome = ShowOutcome::Completed;
  std::optional<double> skip_at;  // none: half of show_duration
  bool click = false;
  AdError load_error;  // placement network: code holds a PlacementError
  AdError show_error;
  std::optional<AdValue> paid;
  AdReward reward;

  double skip_seconds() const;  // skip_at, kept inside the show
};

enum class InitMode { Complete, Never };

struct InitSettings {
  InitMode mode = InitMode::Complete;
  double delay = 1.0;
  int fail_first = 0;
  AdError error;  // placement network: code holds a PlacementError
};

struct SimulationSettings {
  double time_scale = 1.0;
  std::uint64_t seed = 1;
  bool auto_close = true;
  // The networks' clock moves only when the program advances it (from its frame loop), instead
  // of with the wall clock. Not a settings key: the program chooses it.
  bool driven_clock = false;
};

struct MainSettings {
  FormatSettings banner;
  FormatSettings interstitial;
  FormatSettings rewarded;
  FormatSettings app_open;
};

struct MediationSettings {
  std::string sdk_key;  // secret: never logged, never written back
  InitSettings init;
  FormatSettings banner;
  FormatSettings interstitial;
  FormatSettings rewarded;
};

struct PlacementSettings {
  InitSettings init;
  // The placements the network knows and their formats (interstitial or rewarded).
  std::map<std::string, AdFormat> placements;
  FormatSettings interstitial;
  FormatSettings rewarded;
};

struct AdsSettings {
  SimulationSettings simulation;
  MainSettings main;
  MediationSettings mediation;
  PlacementSettings placement;

  // The defaults: networks that always fill, so the video that starts the next night is always
  // there.
  static AdsSettings defaults();
};

struct AdsSettingsResult {
  AdsSettings settings;
  std::vector<std::string> errors;    // "/ads/main/rewarded/fill: expected ..., got ..."
  std::vector<std::string> warnings;  // unknown keys
  bool ok() const { return errors.empty(); }
};

// The parser, parse_ads_settings, is in platform/level/ads_settings_reader.h, for the few files
// that hold the settings file's JSON.

std::string_view outcome_name(ShowOutcome outcome);

}  // namespace ny::ads_sdk
