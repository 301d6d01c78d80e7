// Build and run settings: data/settings.json, with an optional file laid over it (--settings),
// so a file that names only some keys changes only those.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ny {

class Settings {
 public:
  static constexpr const char* kServiceName = "settings";

  Settings() = default;
  explicit Settings(nlohmann::json j) : json_(std::move(j)) {}

  // Reads the base file and the overlay (either may be empty = none). Faults go to `errors`.
  static Settings load(const std::string& base, const std::string& overlay,
                       std::vector<std::string>& errors);

  // Looks up "a.b.c"; returns the fallback when absent or of another type.
  std::string get_string(std::string_view dotted, const std::string& fallback = {}) const;
  int get_int(std::string_view dotted, int fallback = 0) const;
  double get_number(std::string_view dotted, double fallback = 0) const;
  bool get_bool(std::string_view dotted, bool fallback = false) const;
  const nlohmann::json* find(std::string_view dotted) const;
  const nlohmann::json& json() const { return json_; }
  void set(std::string_view dotted, nlohmann::json value);

 private:
  nlohmann::json json_ = nlohmann::json::object();
};

// The settings the game reads that hold a value of another kind than the game reads ("store" as
// a string, say), each as "<file>: <pointer>: expected ..., found ...". The ad networks' own
// keys are checked by their parser, whose faults are included.
std::vector<std::string> check_settings_kinds(const Settings& settings, const std::string& file);

// Lays `over` onto `base`: objects merge key by key, anything else replaces.
void merge_json(nlohmann::json& base, const nlohmann::json& over);

}  // namespace ny
