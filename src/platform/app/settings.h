// Build and run settings: data/settings.json, with an optional file laid over it (--settings),
// so a file that names only some keys changes only those.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ny {

class Settings {
 public:
  static constexpr const char* kServiceName = "settings";

  Settings();
  ~Settings();
  Settings(const Settings& other);
  Settings& operator=(const Settings& other);
  Settings(Settings&& other) noexcept;
  Settings& operator=(Settings&& other) noexcept;

  // Reads the base file and the overlay (either may be empty = none). Faults go to `errors`.
  static Settings load(const std::string& base, const std::string& overlay,
                       std::vector<std::string>& errors);

  // Looks up "a.b.c"; returns the fallback when absent or of another type.
  std::string get_string(std::string_view dotted, const std::string& fallback = {}) const;
  int get_int(std::string_view dotted, int fallback = 0) const;
  double get_number(std::string_view dotted, double fallback = 0) const;
  bool get_bool(std::string_view dotted, bool fallback = false) const;
  bool has(std::string_view dotted) const;

  // The parsed files, whole: platform/level/settings_reader.h completes it, for the few files
  // that read a setting as JSON (the ad networks' object).
  struct Data;
  const Data& data() const { return *data_; }
  Data& data() { return *data_; }

 private:
  std::unique_ptr<Data> data_;
};

// The settings the game reads that hold a value of another kind than the game reads ("store" as
// a string, say), each as "<file>: <pointer>: expected ..., found ...". The ad networks' own
// keys are checked by their parser, whose faults are included.
std::vector<std::string> check_settings_kinds(const Settings& settings, const std::string& file);

}  // namespace ny
