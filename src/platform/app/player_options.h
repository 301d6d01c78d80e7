// The player's own choices that outlive every run and every wipe of the game's store: kept in
// $XDG_CONFIG_HOME/nightyard/options.json (~/.config/...), written whole (to a new file, then
// renamed over the old) on every change. A file that cannot be read is set aside as
// options.json.bad with one warning, and the defaults are used.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ny {

class PlayerOptions {
 public:
  static constexpr const char* kServiceName = "player options";

  // Reads `path` if it exists; an empty path keeps the options in memory only.
  explicit PlayerOptions(std::string path);
  // $XDG_CONFIG_HOME/nightyard/options.json, or ~/.config/nightyard/options.json.
  static std::string default_path();

  // The picture quality: "low" (no shadows) or "high" (shadows from the flashlight). A player
  // who never chose gets the default, which the window sets for its graphics ("low" until then).
  std::string quality() const;
  bool has_quality() const;
  void set_default_quality(const std::string& quality) { default_quality_ = quality; }
  // Only "low" and "high" are taken; false (and nothing changes) for anything else.
  bool set_quality(const std::string& quality);

  // Losing the window's focus opens the pause menu, as Escape does (on unless switched off).
  bool pause_on_focus_loss() const;
  void set_pause_on_focus_loss(bool on);

  const std::string& path() const { return path_; }

 private:
  bool save() const;

  std::string path_;
  nlohmann::json values_ = nlohmann::json::object();
  std::string default_quality_ = "low";
};

}  // namespace ny
