/*
 * Feeds small JSON snippets to the ads settings parser and checks the settings, errors and
 * warnings it returns, and in several tests what it logged. The parser fills a settings object for
 * three networks, called main, mediation and placement, starting from defaults that the JSON
 * overrides key by key. A value of the wrong kind or range becomes an error and leaves the default
 * standing, while an unknown key only becomes a warning and the result still counts as ok. Where
 * the log matters, a LogCapture is created before the parse, so that it sees what the parser
 * writes. The last test covers the error names that the placement network's settings use in place
 * of numbers.
 */
#include "platform/ads_sdk/ad_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/ads_sdk/placement_network.h"
#include "platform/core/log.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::ads_sdk {
namespace {

using nlohmann::json;

// A null value and an empty object must give the same result: a configuration without ads settings
// is valid, so it causes neither an error nor a warning.
TEST(AdSettings, MissingAdsObjectGivesNetworksThatAlwaysFill) {
  for (const json& ads : {json(), json::object()}) {
    const auto r = parse_ads_settings(ads);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.warnings.empty());
    const AdsSettings& s = r.settings;
    EXPECT_EQ(s.simulation.time_scale, 1.0);
    EXPECT_TRUE(s.simulation.auto_close);
    for (const FormatSettings* f :
         {&s.main.banner, &s.main.interstitial, &s.main.rewarded, &s.main.app_open,
          &s.mediation.interstitial, &s.mediation.rewarded, &s.placement.interstitial,
          &s.placement.rewarded}) {
      // Together these defaults describe an ad that loads, plays for some time and ends normally.
      // The paid event is the exception: it stays off until the settings ask for it.
      EXPECT_EQ(f->fill.mode, FillMode::Always);
      EXPECT_EQ(f->outcome, ShowOutcome::Completed);
      EXPECT_GT(f->show_duration, 0.0);
      EXPECT_FALSE(f->paid.has_value());
    }
    // The networks draw their error codes from different sets, so "no fill" is checked once
    // against the error_code constants and once against PlacementError cast to int.
    EXPECT_EQ(s.main.rewarded.load_error.code, error_code::no_fill);
    EXPECT_EQ(s.placement.rewarded.load_error.code, static_cast<int>(PlacementError::NoFill));
    EXPECT_EQ(s.placement.placements.at("Rewarded_Android"), AdFormat::Rewarded);
    EXPECT_EQ(s.placement.placements.at("Interstitial_Android"), AdFormat::Interstitial);
    EXPECT_EQ(s.mediation.init.mode, InitMode::Complete);
    EXPECT_EQ(s.mediation.init.fail_first, 0);
    EXPECT_TRUE(s.mediation.sdk_key.empty());
  }
}

// The JSON sets some keys of each network and leaves out others, so one parse shows both the
// override and the default kept beside it, as with main's interstitial, which is absent and still
// always fills.
TEST(AdSettings, ReadsEveryKeyAndKeepsDefaultsOfTheRest) {
  const json ads = json::parse(R"({
    "time_scale": 0.01, "seed": 99, "auto_close": false,
    "main": {
      "rewarded": {"fill": 0.25, "load_delay": 2, "show_duration": 30, "outcome": "skipped",
                   "skip_at": 4, "load_error": {"code": 2, "message": "offline"},
                   "show_error": {"message": "broken player"},
                   "paid": {"currency": "EUR", "value": 123456789012},
                   "reward": {"type": "night", "amount": 2.5}},
      "banner": {"fill": "never"}
    },
    "mediation": {"init": {"mode": "never", "delay": 3, "fail_first": 2},
                  "interstitial": {"outcome": "closed_without_reward", "click": true}},
    "placement": {"init": {"fail_first": 1, "error": {"code": "TIMEOUT", "message": "slow"}},
                  "placements": {"Video": "rewarded"},
                  "rewarded": {"outcome": "failed_to_show",
                               "show_error": {"code": "NOT_READY", "message": "m"}}}
  })");
  const auto r = parse_ads_settings(ads);
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(r.ok()) << r.errors.front();
  EXPECT_TRUE(r.warnings.empty());
  const AdsSettings& s = r.settings;
  EXPECT_EQ(s.simulation.time_scale, 0.01);
  EXPECT_EQ(s.simulation.seed, 99u);
  EXPECT_FALSE(s.simulation.auto_close);

  const FormatSettings& rw = s.main.rewarded;
  // The type of "fill" picks the mode: the number 0.25 selects Probability and is kept as the
  // chance, while the word "never" on the banner below selects Never.
  EXPECT_EQ(rw.fill.mode, FillMode::Probability);
  EXPECT_EQ(rw.fill.probability, 0.25);
  EXPECT_EQ(rw.load_delay, 2.0);
  EXPECT_EQ(rw.show_duration, 30.0);
  EXPECT_EQ(rw.outcome, ShowOutcome::Skipped);
  // The skip point is in unscaled seconds: 4 lies inside the 30 s show and comes back as 4,
  // although time_scale is 0.01.
  EXPECT_EQ(rw.skip_seconds(), 4.0);
  // Here the code is given as a plain number, 2, whereas the placement network below takes names
  // such as "TIMEOUT".
  EXPECT_EQ(rw.load_error.code, error_code::network_error);
  EXPECT_EQ(rw.load_error.message, "offline");
  EXPECT_EQ(rw.show_error.code, error_code::internal);  // kept: only the message was given
  EXPECT_EQ(rw.show_error.message, "broken player");
  ASSERT_TRUE(rw.paid.has_value());
  EXPECT_EQ(rw.paid->currency_code, "EUR");
  // This amount is above 4294967295, so it survives only if the whole path from JSON to field
  // keeps more than 32 bits.
  EXPECT_EQ(rw.paid->value, 123456789012);
  EXPECT_EQ(rw.reward.type, "night");
  EXPECT_EQ(rw.reward.amount, 2.5);
  EXPECT_EQ(s.main.banner.fill.mode, FillMode::Never);
  EXPECT_EQ(s.main.interstitial.fill.mode, FillMode::Always);

  EXPECT_EQ(s.mediation.init.mode, InitMode::Never);
  EXPECT_EQ(s.mediation.init.delay, 3.0);
  EXPECT_EQ(s.mediation.init.fail_first, 2);
  EXPECT_EQ(s.mediation.interstitial.outcome, ShowOutcome::ClosedWithoutReward);
  EXPECT_TRUE(s.mediation.interstitial.click);

  EXPECT_EQ(s.placement.init.fail_first, 1);
  EXPECT_EQ(s.placement.init.error.code, static_cast<int>(PlacementError::Timeout));
  EXPECT_EQ(s.placement.init.error.message, "slow");
  // A given placements object replaces the default map and is not merged into it: only "Video"
  // remains, and the two default names checked in the test above are gone.
  ASSERT_EQ(s.placement.placements.size(), 1u);
  EXPECT_EQ(s.placement.placements.at("Video"), AdFormat::Rewarded);
  EXPECT_EQ(s.placement.rewarded.outcome, ShowOutcome::FailedToShow);
  EXPECT_EQ(s.placement.rewarded.show_error.code, static_cast<int>(PlacementError::NotReady));
}

// With a 10 s show and no skip_at, the skip comes at 10 / 2 = 5 s. A skip_at of 25 s lies past the
// end and is cut to the show's length, 10 s.
TEST(AdSettings, SkipDefaultsToHalfTheShowAndStaysInsideIt) {
  FormatSettings f;
  f.show_duration = 10.0;
  EXPECT_EQ(f.skip_seconds(), 5.0);
  f.skip_at = 25.0;
  EXPECT_EQ(f.skip_seconds(), 10.0);
}

// One bad snippet and the path that its error must contain. The path starts at /ads although the
// snippet is only the content of that object.
struct WrongValue {
  const char* json_text;
  const char* reported_path;
};

class AdSettingsWrongValue : public ::testing::TestWithParam<WrongValue> {};

// Each snippet holds exactly one mistake, so exactly one error is expected, both in the result and
// in the log. A second one would mean that the parser reports the same value twice or stumbles
// over its neighbours.
TEST_P(AdSettingsWrongValue, IsReportedWithItsPathAndTheDefaultKept) {
  LogCapture log;
  const auto r = parse_ads_settings(json::parse(GetParam().json_text));
  // This has to be an ASSERT, since the lines below index the first error.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find(GetParam().reported_path), std::string::npos) << r.errors[0];
  EXPECT_NE(r.errors[0].find("expected"), std::string::npos) << r.errors[0];
  EXPECT_EQ(log.count(LogLevel::Error, GetParam().reported_path), 1);

  // Whatever was wrong, the value in its place is the default one.
  const AdsSettings d = AdsSettings::defaults();
  // All these fields are compared for each snippet, not just the one it spoils, so a bad value
  // that disturbs another of these settings shows up as well.
  const AdsSettings& s = r.settings;
  EXPECT_EQ(s.simulation.time_scale, d.simulation.time_scale);
  EXPECT_EQ(s.simulation.seed, d.simulation.seed);
  EXPECT_EQ(s.simulation.auto_close, d.simulation.auto_close);
  EXPECT_EQ(s.main.rewarded.fill.mode, d.main.rewarded.fill.mode);
  EXPECT_EQ(s.main.rewarded.load_delay, d.main.rewarded.load_delay);
  EXPECT_EQ(s.main.rewarded.outcome, d.main.rewarded.outcome);
  EXPECT_EQ(s.main.rewarded.load_error.code, d.main.rewarded.load_error.code);
  EXPECT_EQ(s.main.rewarded.paid.has_value(), d.main.rewarded.paid.has_value());
  EXPECT_EQ(s.placement.init.fail_first, d.placement.init.fail_first);
  EXPECT_EQ(s.placement.init.error.code, d.placement.init.error.code);
  // One bad entry rejects the whole map: in the case with "A": "video" and "B": "rewarded", B is
  // valid but is not taken over either.
  EXPECT_EQ(s.placement.placements, d.placement.placements);
}

// The cases cover wrong types, values out of range and unknown words. Near misses count as wrong
// too: 1 is no boolean, true is no fill chance, 2.5 and 1.5 are not whole numbers, and "NOFILL" is
// not the name NO_FILL. The path names the deepest value at fault, so an array in place of a whole
// network is reported at /ads/main.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSettingsWrongValue,
    ::testing::Values(
        WrongValue{R"({"time_scale": "fast"})", "/ads/time_scale"},
        WrongValue{R"({"time_scale": -1})", "/ads/time_scale"},
        WrongValue{R"({"seed": -3})", "/ads/seed"},
        WrongValue{R"({"auto_close": 1})", "/ads/auto_close"},
        WrongValue{R"({"main": []})", "/ads/main"},
        WrongValue{R"({"main": {"rewarded": {"fill": "sometimes"}}})", "/ads/main/rewarded/fill"},
        WrongValue{R"({"main": {"rewarded": {"fill": 1.5}}})", "/ads/main/rewarded/fill"},
        WrongValue{R"({"main": {"rewarded": {"fill": true}}})", "/ads/main/rewarded/fill"},
        WrongValue{R"({"main": {"rewarded": {"load_delay": "1s"}}})",
                   "/ads/main/rewarded/load_delay"},
        WrongValue{R"({"main": {"rewarded": {"outcome": "won"}}})", "/ads/main/rewarded/outcome"},
        WrongValue{R"({"main": {"rewarded": {"load_error": {"code": "3"}}}})",
                   "/ads/main/rewarded/load_error/code"},
        WrongValue{R"({"main": {"rewarded": {"paid": {"value": 1.5}}}})",
                   "/ads/main/rewarded/paid/value"},
        WrongValue{R"({"main": {"rewarded": {"paid": 5}}})", "/ads/main/rewarded/paid"},
        WrongValue{R"({"placement": {"init": {"fail_first": -1}}})",
                   "/ads/placement/init/fail_first"},
        WrongValue{R"({"placement": {"init": {"fail_first": 2.5}}})",
                   "/ads/placement/init/fail_first"},
        WrongValue{R"({"placement": {"init": {"error": {"code": "NOFILL"}}}})",
                   "/ads/placement/init/error/code"},
        WrongValue{R"({"placement": {"placements": {"A": "video", "B": "rewarded"}}})",
                   "/ads/placement/placements/A"},
        WrongValue{R"({"main": {"ids": {"android": {"banner": 12}}}})",
                   "/ads/main/ids/android/banner"},
        WrongValue{R"({"mediation": {"ids": {"iphone": []}}})", "/ads/mediation/ids/iphone"}));

TEST(AdSettings, WrongTypedSdkKeyIsReportedWithoutItsValue) {
  LogCapture log;
  // A key pasted as a number or an array must not end up in the log either.
  const auto r = parse_ads_settings(json::parse(R"({"mediation": {"sdk_key": 4242424242}})"));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("/ads/mediation/sdk_key"), std::string::npos);
  EXPECT_EQ(r.errors[0].find("4242424242"), std::string::npos) << r.errors[0];
  // The log is searched separately from the returned error, because the value could leak through
  // either one.
  EXPECT_FALSE(log.contains("4242424242"));
  EXPECT_TRUE(r.settings.mediation.sdk_key.empty());
}

TEST(AdSettings, SdkKeyIsReadButNeverLogged) {
  const std::string key(86, 'k');
  LogCapture log;
  // The unknown key beside sdk_key gives the parser something to warn about in the same object, so
  // the test also catches a warning that prints its surroundings, key included.
  const auto r = parse_ads_settings(json{{"mediation", {{"sdk_key", key}, {"typo", 1}}}});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.settings.mediation.sdk_key, key);
  EXPECT_FALSE(log.contains(key));
}

TEST(AdSettings, UnknownKeysAreWarnedAboutNotFatal) {
  LogCapture log;
  const auto r = parse_ads_settings(json::parse(R"({"main": {"rewarded": {"load_dealy": 1}}})"));
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("/ads/main/rewarded/load_dealy"), std::string::npos);
  EXPECT_EQ(log.count(LogLevel::Warning, "load_dealy"), 1);
  // The reward belongs to rewarded formats only.
  const auto r2 = parse_ads_settings(json::parse(R"({"main": {"interstitial": {"reward": {}}}})"));
  // "reward" is accepted under rewarded in the test of all keys above, so the known keys depend on
  // the format and not on one shared list.
  EXPECT_EQ(r2.warnings.size(), 1u);
}

// The game's identifiers sit beside each network's behaviour; they are checked, not kept.
TEST(AdSettings, IdentifiersAreCheckedAndMisspeltOnesWarned) {
  LogCapture log;
  // No warning here means that every identifier key used is known to its network. An incomplete
  // set is fine too: main's iphone entry names only a banner.
  const auto good = parse_ads_settings(json::parse(R"({
    "main": {"ids": {"android": {"banner": "b", "interstitial": "i", "rewarded": "r",
                                 "app_open": "a"}, "iphone": {"banner": "b2"}}},
    "mediation": {"ids": {"android": {"banner": "b", "interstitial": "i", "rewarded": "r"}}},
    "placement": {"ids": {"android": {"game_id": "1"}, "iphone": {"game_id": "2"}}}})"));
  EXPECT_TRUE(good.ok());
  EXPECT_TRUE(good.warnings.empty());
  const auto typo = parse_ads_settings(
      json::parse(R"({"placement": {"ids": {"android": {"gameid": "1"}, "windows": {}}}})"));
  EXPECT_TRUE(typo.ok());
  ASSERT_EQ(typo.warnings.size(), 2u);
  // The order is part of the check: the unknown platform "windows" comes before the misspelt key
  // inside "android", so the keys of "ids" are checked before the parser descends into a platform.
  EXPECT_NE(typo.warnings[0].find("/ads/placement/ids/windows"), std::string::npos);
  EXPECT_NE(typo.warnings[1].find("/ads/placement/ids/android/gameid"), std::string::npos);
}

// An empty object switches the event on with default contents, such as USD, while null switches it
// off. Null is therefore a legal value here, unlike the number 5, which the wrong-value cases
// expect to be an error.
TEST(AdSettings, NullPaidTurnsThePaidEventOff) {
  const auto on = parse_ads_settings(json::parse(R"({"main": {"app_open": {"paid": {}}}})"));
  ASSERT_TRUE(on.settings.main.app_open.paid.has_value());
  EXPECT_EQ(on.settings.main.app_open.paid->currency_code, "USD");
  const auto off = parse_ads_settings(json::parse(R"({"main": {"app_open": {"paid": null}}})"));
  EXPECT_TRUE(off.ok());
  EXPECT_FALSE(off.settings.main.app_open.paid.has_value());
}

TEST(PlacementErrorNames, RoundTrip) {
  // The loop walks the enum by number, so it relies on Unknown being the first value, Internal the
  // last, and no gaps between them. An enumerator added outside that range would not be tested.
  for (int i = static_cast<int>(PlacementError::Unknown);
       i <= static_cast<int>(PlacementError::Internal); ++i) {
    const auto e = static_cast<PlacementError>(i);
    EXPECT_EQ(placement_error_from_name(placement_error_name(e)), e);
  }
  EXPECT_EQ(placement_error_name(PlacementError::NoFill), "NO_FILL");
  // Names match by exact case, and an unknown one gives an empty optional instead of falling back
  // to PlacementError::Unknown.
  EXPECT_FALSE(placement_error_from_name("no_fill").has_value());
}

}  // namespace
}  // namespace ny::ads_sdk
