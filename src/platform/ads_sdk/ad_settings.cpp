/*
 * Turns the "ads" JSON object into AdsSettings by laying the file's values over a full set of
 * defaults. parse_ads_settings walks the tree through one Reader, whose methods look a key up,
 * check its type and range, and write the target only when the value passes. Faults and unknown
 * keys are logged and collected in the shared result instead of stopping the walk, so one pass
 * reports them all. A section that is absent or not an object becomes a null pointer, which the
 * readers accept as nothing to read.
 */
#include "platform/ads_sdk/ad_settings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/ads_sdk/placement_network.h"
#include "platform/core/log.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::ads_sdk {

using nlohmann::json;

// Clamping happens here because skip_at and show_duration are read independently. With a show of
// 15 seconds, no skip_at gives 7.5 and a skip_at of 20 gives 15.
double FormatSettings::skip_seconds() const {
  const double at = skip_at ? *skip_at : show_duration * 0.5;
  return std::clamp(at, 0.0, show_duration);
}

std::string_view outcome_name(ShowOutcome outcome) {
  switch (outcome) {
    case ShowOutcome::Completed:
      return "completed";
    case ShowOutcome::Skipped:
      return "skipped";
    case ShowOutcome::FailedToShow:
      return "failed_to_show";
    case ShowOutcome::ClosedWithoutReward:
      return "closed_without_reward";
  }
  // Reached only by a value outside the four enumerators; leaving out a default case lets the
  // compiler warn when a new one is not handled.
  return "completed";
}

// These values stand wherever the file is silent or wrong, so each format needs usable errors and
// a duration here. The placement formats differ from the others in holding PlacementError numbers
// in the same int code field, and in setting no reward.
AdsSettings AdsSettings::defaults() {
  AdsSettings s;
  auto main_format = [](double duration) {
    FormatSettings f;
    f.show_duration = duration;
    f.load_error = {error_code::no_fill, "No fill"};
    f.show_error = {error_code::internal, "The ad could not be shown"};
    f.reward = {"reward", 1.0};
    return f;
  };
  s.main.banner = main_format(3.0);  // how long a tapped banner's page stays open
  s.main.interstitial = main_format(5.0);
  s.main.rewarded = main_format(15.0);
  s.main.app_open = main_format(5.0);
  s.mediation.banner = main_format(3.0);
  s.mediation.interstitial = main_format(5.0);
  s.mediation.rewarded = main_format(15.0);

  auto placement_format = [](double duration) {
    FormatSettings f;
    f.show_duration = duration;
    f.load_error = {static_cast<int>(PlacementError::NoFill), "No fill"};
    f.show_error = {static_cast<int>(PlacementError::PlayerError), "The video player failed"};
    return f;
  };
  s.placement.interstitial = placement_format(5.0);
  s.placement.rewarded = placement_format(15.0);
  s.placement.init.error = {static_cast<int>(PlacementError::Internal), "Initialisation failed"};
  s.placement.placements = {{"Interstitial_Android", AdFormat::Interstitial},
                            {"Interstitial_iOS", AdFormat::Interstitial},
                            {"Rewarded_Android", AdFormat::Rewarded},
                            {"Rewarded_iOS", AdFormat::Rewarded}};
  return s;
}

namespace {

// Escapes a key as a JSON Pointer token, so that a slash inside a key is not mistaken for a path
// separator: "a/b~c" becomes "a~1b~0c". Working character by character keeps the "~" it writes
// from being escaped again.
std::string pointer_token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// A short description of a value for a report: its type and, unless it is secret, its text.
std::string describe(const json& value, bool secret) {
  std::string type = value.type_name();
  // Returns before dump(), so a secret's text does not reach the log or the error list.
  if (secret || value.is_object() || value.is_array()) return type;
  std::string text = value.dump();
  // Keeps the text within 40 bytes: 37 of the value plus three dots.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return type + " " + text;
}

// Checks and copies values for one parse. The methods share the error list, and two of them
// compare its length before and after a read to learn whether that read failed.
class Reader {
 public:
  explicit Reader(AdsSettingsResult& result) : result_(result) {}

  // Every fault passes through here, which keeps the log and result_.errors in step; a single
  // entry makes ok() false.
  void error(const std::string& path, const std::string& what) {
    std::string line = "ad settings: " + path + ": " + what;
    log_error(line);
    result_.errors.push_back(std::move(line));
  }

  void wrong(const std::string& path, const std::string& expected, const json& got,
             bool secret = false) {
    error(path, "expected " + expected + ", got " + describe(got, secret));
  }

  // An object's members; null (the key absent) gives nothing to read. Unknown keys are warned.
  const json* object(const json& value, const std::string& path,
                     std::initializer_list<const char*> known) {
    if (value.is_null()) return nullptr;
    if (!value.is_object()) {
      wrong(path, "an object", value);
      return nullptr;
    }
    for (const auto& item : value.items()) {
      const std::string& key = item.key();
      const bool is_known =
          std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; });
      // An unknown key only warns, and the known keys beside it are still read.
      if (!is_known) {
        std::string line = "ad settings: " + path + "/" + pointer_token(key) + ": unknown key";
        log_warning(line);
        result_.warnings.push_back(std::move(line));
      }
    }
    return &value;
  }

  // An explicit null counts as an absent key, so the default stays. Accepting a null obj lets
  // callers pass on the result of object() unchecked. The returned pointer refers into the
  // caller's JSON, which must outlive its use.
  static const json* member(const json* obj, const char* key) {
    if (!obj) return nullptr;
    auto it = obj->find(key);
    if (it == obj->end() || it->is_null()) return nullptr;
    return &*it;
  }

  // Both bounds are inclusive, and out keeps its earlier value on any fault.
  void number(const json* obj, const std::string& path, const char* key, double& out, double min,
              double max = std::numeric_limits<double>::infinity()) {
    const json* v = member(obj, key);
    if (!v) return;
    const std::string at = path + "/" + key;
    if (!v->is_number()) return wrong(at, range_text("a number", min, max), *v);
    const double d = v->get<double>();
    // The finite test is needed even with the default max, since infinity is not greater than
    // infinity.
    if (!std::isfinite(d) || d < min || d > max)
      return wrong(at, range_text("a number", min, max), *v);
    out = d;
  }

  void integer(const json* obj, const std::string& path, const char* key, int& out, int min) {
    const json* v = member(obj, key);
    if (!v) return;
    const std::string at = path + "/" + key;
    // The smallest int as min stands for no lower limit, and the message then leaves the bound
    // out.
    const std::string expected = min == std::numeric_limits<int>::min()
                                     ? std::string("an integer")
                                     : "an integer of at least " + std::to_string(min);
    // Judged by how the JSON stores the number: 3 passes, while 3.0 is a floating-point value and
    // is refused.
    if (!v->is_number_integer()) return wrong(at, expected, *v);
    // Must come before the signed conversion below, where a huge unsigned value could wrap:
    // 18446744073709551615 would turn into -1 and pass when min is negative.
    if (v->is_number_unsigned() &&
        v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return wrong(at, expected, *v);
    const auto i = v->get<std::int64_t>();
    if (i < min || i > std::numeric_limits<int>::max()) return wrong(at, expected, *v);
    out = static_cast<int>(i);
  }

  void boolean(const json* obj, const std::string& path, const char* key, bool& out) {
    const json* v = member(obj, key);
    if (!v) return;
    if (!v->is_boolean()) return wrong(path + "/" + key, "true or false", *v);
    out = v->get<bool>();
  }

  void string(const json* obj, const std::string& path, const char* key, std::string& out,
              bool secret = false) {
    const json* v = member(obj, key);
    if (!v) return;
    if (!v->is_string()) return wrong(path + "/" + key, "a string", *v, secret);
    out = v->get<std::string>();
  }

  void seed(const json* obj, const std::string& path, std::uint64_t& out) {
    const json* v = member(obj, "seed");
    if (!v) return;
    // The JSON parser stores non-negative integers as unsigned, so the full 64-bit range is
    // accepted. The signed branch serves values built in code, which may hold a non-negative
    // number as signed.
    if (v->is_number_unsigned())
      out = v->get<std::uint64_t>();
    else if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
      out = v->get<std::uint64_t>();
    else
      wrong(path + "/seed", "a non-negative integer", *v);
  }

  // Words and numbers give different modes: "never" sets Never, while 0 sets Probability with 0.0.
  // A value of 0.25 becomes {Probability, 0.25}, and 1.5 is reported and leaves out as it was.
  void fill(const json* obj, const std::string& path, FillSetting& out) {
    const json* v = member(obj, "fill");
    if (!v) return;
    const std::string expected = "\"always\", \"never\" or a number from 0 to 1";
    if (v->is_string()) {
      const auto text = v->get<std::string>();
      if (text == "always")
        out = {FillMode::Always, 1.0};
      else if (text == "never")
        out = {FillMode::Never, 0.0};
      else
        wrong(path + "/fill", expected, *v);
      return;
    }
    if (v->is_number()) {
      const double p = v->get<double>();
      if (std::isfinite(p) && p >= 0.0 && p <= 1.0)
        out = {FillMode::Probability, p};
      else
        wrong(path + "/fill", expected, *v);
      return;
    }
    wrong(path + "/fill", expected, *v);
  }

  void outcome(const json* obj, const std::string& path, ShowOutcome& out) {
    const json* v = member(obj, "outcome");
    if (!v) return;
    // Matching against outcome_name keeps the spellings in one place, but a new outcome must also
    // be added to this list and to the message below.
    for (auto o : {ShowOutcome::Completed, ShowOutcome::Skipped, ShowOutcome::FailedToShow,
                   ShowOutcome::ClosedWithoutReward}) {
      if (v->is_string() && v->get<std::string>() == outcome_name(o)) {
        out = o;
        return;
      }
    }
    wrong(path + "/outcome",
          "\"completed\", \"skipped\", \"failed_to_show\" or \"closed_without_reward\"", *v);
  }

  // Code and message are read separately, so {"message": "Busy"} changes the text and keeps the
  // default code, and a bad code does not stop the message from being read. named_codes selects
  // PlacementError names over plain integers.
  void ad_error(const json* obj, const std::string& path, const char* key, AdError& out,
                bool named_codes) {
    const json* v = member(obj, key);
    const std::string at = path + "/" + key;
    const json* e = v ? object(*v, at, {"code", "message"}) : nullptr;
    if (!e) return;
    if (const json* code = member(e, "code")) {
      if (named_codes) {
        const auto parsed =
            code->is_string() ? placement_error_from_name(code->get<std::string>()) : std::nullopt;
        if (parsed)
          out.code = static_cast<int>(*parsed);
        else
          wrong(at + "/code", "an error code name such as \"NO_FILL\"", *code);
      } else {
        int c = out.code;
        // Any int is allowed, negative ones included. On a fault c still holds the old code, so
        // writing it back changes nothing.
        integer(e, at, "code", c, std::numeric_limits<int>::min());
        out.code = c;
      }
    }
    string(e, at, "message", out.message);
  }

  void paid(const json* obj, const std::string& path, std::optional<AdValue>& out) {
    if (!obj) return;
    // Looks the key up directly instead of through member(), because here null has its own
    // meaning: it clears the value, while an absent key keeps it.
    auto it = obj->find("paid");
    if (it == obj->end()) return;
    const std::string at = path + "/paid";
    if (it->is_null()) {
      out.reset();
      return;
    }
    const json* p = object(*it, at, {"currency", "value"});
    if (!p) return;
    // Edits a copy and commits it only if no error was added, so a bad amount cannot leave a new
    // currency beside an old value. With nothing set before, {"value": 1500} gives 1500 in USD.
    AdValue value = out.value_or(AdValue{"USD", 0});
    const auto before = result_.errors.size();
    string(p, at, "currency", value.currency_code);
    if (const json* v = member(p, "value")) {
      // Signed integers already fit; unsigned ones are held to INT64_MAX so that the conversion
      // cannot wrap to a negative amount.
      if (v->is_number_integer() &&
          (!v->is_number_unsigned() ||
           v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)))
        value.value = v->get<std::int64_t>();
      else
        wrong(at + "/value", "a 64-bit integer", *v);
    }
    if (result_.errors.size() == before) out = value;
  }

  void reward(const json* obj, const std::string& path, AdReward& out) {
    const json* v = member(obj, "reward");
    const std::string at = path + "/reward";
    const json* r = v ? object(*v, at, {"type", "amount"}) : nullptr;
    if (!r) return;
    string(r, at, "type", out.type);
    // The infinite minimum removes the lower bound, so zero and negative amounts are accepted.
    number(r, at, "amount", out.amount, -std::numeric_limits<double>::infinity());
  }

  // The rewarded flag says whether a "reward" key belongs here, not which format this is: the
  // placement network's rewarded format passes false, so a reward there is warned about as
  // unknown.
  void format(const json* parent, const std::string& parent_path, const char* key,
              FormatSettings& out, bool named_codes, bool rewarded) {
    const std::string path = parent_path + "/" + key;
    const json* v = member(parent, key);
    const json* f = nullptr;
    if (rewarded) {
      f = v ? object(*v, path,
                     {"fill", "load_delay", "show_duration", "outcome", "skip_at", "click",
                      "load_error", "show_error", "paid", "reward"})
            : nullptr;
    } else {
      f = v ? object(*v, path,
                     {"fill", "load_delay", "show_duration", "outcome", "skip_at", "click",
                      "load_error", "show_error", "paid"})
            : nullptr;
    }
    if (!f) return;
    fill(f, path, out.fill);
    number(f, path, "load_delay", out.load_delay, 0.0);
    number(f, path, "show_duration", out.show_duration, 0.0);
    outcome(f, path, out.outcome);
    // Read into a local first, so that a bad value leaves the optional as it was and
    // skip_seconds() still falls back to half the show. It is not compared with show_duration
    // here.
    if (member(f, "skip_at")) {
      double at = 0.0;
      const auto before = result_.errors.size();
      number(f, path, "skip_at", at, 0.0);
      if (result_.errors.size() == before) out.skip_at = at;
    }
    boolean(f, path, "click", out.click);
    ad_error(f, path, "load_error", out.load_error, named_codes);
    ad_error(f, path, "show_error", out.show_error, named_codes);
    paid(f, path, out.paid);
    if (rewarded) reward(f, path, out.reward);
  }

  // has_error both admits the "error" key and reads it, with named codes; without it the key draws
  // an unknown-key warning.
  void init(const json* parent, const std::string& parent_path, InitSettings& out, bool has_error) {
    const std::string path = parent_path + "/init";
    const json* v = member(parent, "init");
    const json* i = nullptr;
    if (has_error)
      i = v ? object(*v, path, {"mode", "delay", "fail_first", "error"}) : nullptr;
    else
      i = v ? object(*v, path, {"mode", "delay", "fail_first"}) : nullptr;
    if (!i) return;
    if (const json* mode = member(i, "mode")) {
      // A mode that is not a string becomes empty text, which matches neither word and so ends in
      // the same report.
      const std::string text = mode->is_string() ? mode->get<std::string>() : "";
      if (text == "complete")
        out.mode = InitMode::Complete;
      else if (text == "never")
        out.mode = InitMode::Never;
      else
        wrong(path + "/mode", "\"complete\" or \"never\"", *mode);
    }
    number(i, path, "delay", out.delay, 0.0);
    integer(i, path, "fail_first", out.fail_first, 0);
    if (has_error) ad_error(i, path, "error", out.error, true);
  }

  // The game's own identifiers for a network ("ids": {"android": {...}, "iphone": {...}}). The
  // game reads them itself; here they are only checked, so that a misspelt key is reported.
  void ids(const json* parent, const std::string& parent_path,
           std::initializer_list<const char*> known) {
    const json* v = member(parent, "ids");
    if (!v) return;
    const std::string path = parent_path + "/ids";
    const json* platforms = object(*v, path, {"android", "iphone"});
    for (const char* platform : {"android", "iphone"}) {
      // platforms is null when "ids" is not an object; member() then finds nothing and both rounds
      // are skipped after the one report.
      const json* p = member(platforms, platform);
      if (!p) continue;
      const std::string at = path + "/" + platform;
      const json* units = object(*p, at, known);
      if (!units) continue;
      for (const auto& [key, value] : units->items())
        if (!value.is_string() && !value.is_null())
          wrong(at + "/" + pointer_token(key), "a string", value);
    }
  }

  // The file's map replaces the defaults rather than merging with them: naming only
  // "Rewarded_Android" leaves that single placement, and an empty object leaves none. A null entry
  // counts as a fault here.
  void placements(const json* parent, const std::string& parent_path,
                  std::map<std::string, AdFormat>& out) {
    const json* v = member(parent, "placements");
    if (!v) return;
    const std::string path = parent_path + "/placements";
    if (!v->is_object()) return wrong(path, "an object of placement names and formats", *v);
    std::map<std::string, AdFormat> read;
    bool good = true;
    for (const auto& [name, format] : v->items()) {
      const std::string text = format.is_string() ? format.get<std::string>() : "";
      if (text == "interstitial")
        read[name] = AdFormat::Interstitial;
      else if (text == "rewarded")
        read[name] = AdFormat::Rewarded;
      else {
        wrong(path + "/" + pointer_token(name), "\"interstitial\" or \"rewarded\"", format);
        // One bad entry discards the whole new map and keeps the old one, but the loop goes on so
        // that the others are reported too.
        good = false;
      }
    }
    if (good) out = std::move(read);
  }

 private:
  static std::string range_text(const std::string& what, double min, double max) {
    // to_string writes six decimals, so the zeros and a bare point are trimmed: 0.500000 becomes
    // "0.5" and 10.000000 becomes "10". The point stops the trimming before it reaches the zeros
    // of a whole number.
    auto num = [](double d) {
      std::string s = std::to_string(d);
      s.erase(s.find_last_not_of('0') + 1);
      if (!s.empty() && s.back() == '.') s.pop_back();
      return s;
    };
    if (std::isinf(max)) {
      if (std::isinf(min)) return what;
      return what + " of at least " + num(min);
    }
    return what + " from " + num(min) + " to " + num(max);
  }

  AdsSettingsResult& result_;
};

}  // namespace

// path is the prefix of every reported location. The defaults are set before any reading, so the
// settings are complete even when ok() is false.
AdsSettingsResult parse_ads_settings(const nlohmann::json& ads, const std::string& path) {
  AdsSettingsResult result;
  result.settings = AdsSettings::defaults();
  AdsSettings& s = result.settings;
  Reader r(result);

  const json* root =
      r.object(ads, path, {"time_scale", "seed", "auto_close", "main", "mediation", "placement"});
  // A null ads value gives plain defaults without an error; any other non-object gives the
  // defaults and one error.
  if (!root) return result;

  r.number(root, path, "time_scale", s.simulation.time_scale, 0.0);
  r.seed(root, path, s.simulation.seed);
  r.boolean(root, path, "auto_close", s.simulation.auto_close);

  const std::string main_path = path + "/main";
  if (const json* v = Reader::member(root, "main")) {
    const json* m =
        r.object(*v, main_path, {"ids", "banner", "interstitial", "rewarded", "app_open"});
    // m is null if the section is not an object; these calls then do nothing, so the mistake is
    // reported once and not again for each key.
    r.ids(m, main_path, {"banner", "interstitial", "rewarded", "app_open"});
    r.format(m, main_path, "banner", s.main.banner, false, false);
    r.format(m, main_path, "interstitial", s.main.interstitial, false, false);
    r.format(m, main_path, "rewarded", s.main.rewarded, false, true);
    r.format(m, main_path, "app_open", s.main.app_open, false, false);
  }

  const std::string med_path = path + "/mediation";
  if (const json* v = Reader::member(root, "mediation")) {
    const json* m =
        r.object(*v, med_path, {"sdk_key", "ids", "init", "banner", "interstitial", "rewarded"});
    r.ids(m, med_path, {"banner", "interstitial", "rewarded"});
    // The last argument marks the key as secret, so a value of the wrong type is reported by its
    // type alone.
    r.string(m, med_path, "sdk_key", s.mediation.sdk_key, true);
    r.init(m, med_path, s.mediation.init, false);
    r.format(m, med_path, "banner", s.mediation.banner, false, false);
    r.format(m, med_path, "interstitial", s.mediation.interstitial, false, false);
    r.format(m, med_path, "rewarded", s.mediation.rewarded, false, true);
  }

  const std::string pl_path = path + "/placement";
  if (const json* v = Reader::member(root, "placement")) {
    const json* p =
        r.object(*v, pl_path, {"ids", "init", "placements", "interstitial", "rewarded"});
    r.ids(p, pl_path, {"game_id"});
    r.init(p, pl_path, s.placement.init, true);
    r.placements(p, pl_path, s.placement.placements);
    // The first flag makes this network's error codes names such as "NO_FILL"; the main and
    // mediation calls pass false and take integers.
    r.format(p, pl_path, "interstitial", s.placement.interstitial, true, false);
    r.format(p, pl_path, "rewarded", s.placement.rewarded, true, false);
  }
  return result;
}

}  // namespace ny::ads_sdk
