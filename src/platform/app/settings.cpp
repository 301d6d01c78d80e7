/*
 * Holds the program's settings as one JSON object, made from a base file with an optional overlay
 * merged on top, and reads it by dotted keys. The getters answer a missing key or a value of the
 * wrong kind with the caller's fallback and say nothing, so check_overlay and check_settings_kinds
 * exist to report such values. Problems are gathered as lines of text in a vector and loading
 * carries on past them. Every constructor allocates a Data and moves only swap, which is why data_
 * is dereferenced without a null check.
 */
#include "platform/app/settings.h"

#include <algorithm>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/ads_settings_reader.h"
#include "platform/level/field_io.h"
#include "platform/level/settings_reader.h"

namespace ny {

Settings::Settings() : data_(std::make_unique<Data>()) {}
Settings::~Settings() = default;
// A deep copy: changing one Settings does not show in the other.
Settings::Settings(const Settings& other) : data_(std::make_unique<Data>(*other.data_)) {}
Settings& Settings::operator=(const Settings& other) {
  if (this != &other) *data_ = *other.data_;
  return *this;
}
// A moved-from Settings still reads as empty rather than dereferencing nothing.
Settings::Settings(Settings&& other) noexcept : data_(std::make_unique<Data>()) {
  data_.swap(other.data_);
}
// `other` is left with this object's former settings, and moving onto itself changes nothing.
Settings& Settings::operator=(Settings&& other) noexcept {
  data_.swap(other.data_);
  return *this;
}

Settings settings_from_json(nlohmann::json j) {
  Settings s;
  s.data().json = std::move(j);
  return s;
}

// Objects merge key by key; anything else replaces the base value whole. {"x":5} over
// {"x":1,"y":2} gives {"x":5,"y":2}, but the list [3] over [1,2] gives [3]. A null also replaces:
// it does not remove the key.
void merge_json(nlohmann::json& base, const nlohmann::json& over) {
  if (!base.is_object() || !over.is_object()) {
    base = over;
    return;
  }
  for (auto it = over.begin(); it != over.end(); ++it) {
    if (base.contains(it.key()))
      merge_json(base[it.key()], *it);
    else
      base[it.key()] = *it;
  }
}

namespace {
// `named`: a file a person gave on the command line, which may be a pipe (--settings <(...)).
bool read_file(const std::string& path, nlohmann::json& out, std::vector<std::string>& errors,
               bool named = false) {
  const FileRead file = named
                            ? read_named_file_capped(path, file_caps::kSettings, "a settings file")
                            : read_file_capped(path, file_caps::kSettings, "a settings file");
  if (!file.ok()) {
    errors.push_back(path + ": /: " + file.why);
    return false;
  }
  std::string why;
  std::optional<nlohmann::json> parsed = parse_json(file.bytes, why);
  if (!parsed) {
    errors.push_back(path + ": /: invalid JSON: " + why);
    return false;
  }
  // `out` is filled before the object check, so after a false return it may hold a list or a
  // number; use it only on true.
  out = std::move(*parsed);
  if (!out.is_object()) {
    errors.push_back(path + ": /: expected an object of settings");
    return false;
  }
  return true;
}
const char* kind_of(const nlohmann::json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "a list";
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "true or false";
  if (v.is_number()) return "a number";
  return "null";
}

// A settings file laid over the data's: a key the data does not have is named in a warning (a
// typo would otherwise be ignored without a word); a value of another kind than the data's is an
// error, since the setting would silently fall back on its default.
void check_overlay(const nlohmann::json& base, const nlohmann::json& over, const std::string& file,
                   const std::string& pointer, std::vector<std::string>& errors) {
  if (!base.is_object() || !over.is_object()) return;
  for (auto it = over.begin(); it != over.end(); ++it) {
    const std::string p = pointer + "/" + it.key();
    const auto b = base.find(it.key());
    if (b == base.end()) {
      log_warning("settings: " + file + ": " + p +
                  ": no such setting in the data's settings.json; it is ignored");
      continue;
    }
    // JSON integers and floats have different type() values, so numbers are compared as one kind:
    // 1 may replace 0.5. Null on either side matches anything, while "on" over false is an error.
    const bool same = (b->is_number() && it->is_number()) || (b->is_null() || it->is_null()) ||
                      b->type() == it->type();
    if (!same) {
      errors.push_back(file + ": " + p + ": expected " + kind_of(*b) + ", found " + kind_of(*it));
      continue;
    }
    // The ad networks' settings are read, and their keys checked, by their own parser.
    if (p == "/ads") continue;
    // The pointer grows a level per call: "", "/telemetry", "/telemetry/base_address". The kind of
    // /ads itself has been compared by now; only its contents are left out.
    check_overlay(*b, *it, file, p, errors);
  }
}

}  // namespace

// Only reports: the settings stay as they are, and an empty result means nothing was found.
std::vector<std::string> check_settings_kinds(const Settings& settings, const std::string& file) {
  std::vector<std::string> errors;
  struct Expected {
    const char* key;
    const char* pointer;
    bool (*fits)(const nlohmann::json&);
    const char* kind;
  };
  // Each row gives the key twice, dotted for the lookup and as a pointer for the message. A
  // missing key passes, as all of these are optional here. For "store", 3 fits but 3.0 does not,
  // since it parses as a float.
  static const Expected kRead[] = {
      {"store", "/store", [](const nlohmann::json& v) { return v.is_number_integer(); },
       "an integer"},
      {"telemetry", "/telemetry", [](const nlohmann::json& v) { return v.is_object(); },
       "an object"},
      {"telemetry.base_address", "/telemetry/base_address",
       [](const nlohmann::json& v) { return v.is_string(); }, "a string"},
  };
  for (const Expected& e : kRead) {
    const nlohmann::json* v = find_setting(settings, e.key);
    if (v && !e.fits(*v))
      errors.push_back(file + ": " + e.pointer + ": expected " + e.kind + ", found " + kind_of(*v));
  }
  // A key nothing reads is a typo or a setting that was dropped: either way it does nothing.
  static const std::pair<const char*, std::vector<const char*>> kKnown[] = {
      {"", {"store", "telemetry", "ads", "comment"}}, {"telemetry", {"base_address"}}};
  // The empty name stands for the top level. Only the tables listed are checked, each one level
  // deep, so a new setting in one of them must be added to kKnown or it is reported as unknown.
  for (const auto& [where, keys] : kKnown) {
    const nlohmann::json* table = *where ? find_setting(settings, where) : &settings_json(settings);
    if (!table || !table->is_object()) continue;
    for (auto it = table->begin(); it != table->end(); ++it)
      if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) ==
          keys.end())
        errors.push_back(file + ": " + (*where ? std::string("/") + where : std::string()) + "/" +
                         escape_pointer(it.key()) + ": no such setting; it is ignored");
  }
  if (const nlohmann::json* ads = find_setting(settings, "ads")) {
    static constexpr std::string_view kTheirs = "ad settings: ";
    // The loop's reference to the errors member keeps the parser's whole temporary result alive,
    // so its strings can be edited in place.
    for (std::string& e : ads_sdk::parse_ads_settings(*ads).errors) {
      // Swaps the parser's own prefix for the file name: "ad settings: x" is reported as the file,
      // a colon and "x".
      if (std::string_view(e).substr(0, kTheirs.size()) == kTheirs) e.erase(0, kTheirs.size());
      errors.push_back(file + ": " + e);
    }
  }
  return errors;
}

// An empty path is skipped without an error. If the base cannot be read, the overlay is laid over
// an empty object, and each of its top-level keys then draws the unknown-setting warning.
Settings Settings::load(const std::string& base, const std::string& overlay,
                        std::vector<std::string>& errors) {
  nlohmann::json j = nlohmann::json::object();
  if (!base.empty()) {
    nlohmann::json b;
    if (read_file(base, b, errors)) j = std::move(b);
  }
  if (!overlay.empty()) {
    nlohmann::json o;
    if (read_file(overlay, o, errors, true)) {
      // Must come before the merge, after which the base would contain every overlay key and no
      // difference would show.
      check_overlay(j, o, overlay, "", errors);
      merge_json(j, o);
    }
  }
  return settings_from_json(std::move(j));
}

// Returns a pointer into the settings' own JSON, so don't keep it across a change to them. Null
// means a key is missing or the path runs through something that is not an object; an empty path
// gives the root.
const nlohmann::json* find_setting(const Settings& settings, std::string_view dotted) {
  const nlohmann::json* cur = &settings_json(settings);
  while (!dotted.empty()) {
    const auto dot = dotted.find('.');
    // Without a dot, substr takes the whole rest. "telemetry.base_address" looks up "telemetry",
    // then "base_address", then ends the loop with an empty view.
    const std::string key(dotted.substr(0, dot));
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(key);
    if (it == cur->end()) return nullptr;
    cur = &*it;
    dotted = dot == std::string_view::npos ? std::string_view{} : dotted.substr(dot + 1);
  }
  return cur;
}

std::string Settings::get_string(std::string_view d, const std::string& fallback) const {
  const auto* j = find_setting(*this, d);
  return j && j->is_string() ? j->get<std::string>() : fallback;
}

int Settings::get_int(std::string_view d, int fallback) const {
  const auto* j = find_setting(*this, d);
  // No rounding or conversion: 2.5 and "2" both give the fallback. get_number takes 2 and 2.5
  // alike.
  return j && j->is_number_integer() ? j->get<int>() : fallback;
}

double Settings::get_number(std::string_view d, double fallback) const {
  const auto* j = find_setting(*this, d);
  return j && j->is_number() ? j->get<double>() : fallback;
}

bool Settings::get_bool(std::string_view d, bool fallback) const {
  const auto* j = find_setting(*this, d);
  return j && j->is_boolean() ? j->get<bool>() : fallback;
}

bool Settings::has(std::string_view dotted) const { return find_setting(*this, dotted) != nullptr; }

void set_setting(Settings& settings, std::string_view dotted, nlohmann::json value) {
  nlohmann::json* cur = &settings.data().json;
  while (true) {
    const auto dot = dotted.find('.');
    const std::string key(dotted.substr(0, dot));
    // Missing tables are made on the way: operator[] below inserts a null, which becomes an object
    // here on the next turn. A plain value in the way is replaced, so setting "a.b" on {"a":1}
    // leaves {"a":{"b":value}}.
    if (!cur->is_object()) *cur = nlohmann::json::object();
    if (dot == std::string_view::npos) {
      (*cur)[key] = std::move(value);
      return;
    }
    cur = &(*cur)[key];
    dotted = dotted.substr(dot + 1);
  }
}

const Settings& Component::settings() const { return service<Settings>(); }

}  // namespace ny
