#include "platform/app/player_options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace ny {

namespace fs = std::filesystem;

std::string PlayerOptions::default_path() {
  // Relative XDG paths are to be ignored, so only an absolute one counts.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0]) {
    base = fs::path(home) / ".config";
  } else {
    base = ".";
  }
  return (base / "nightyard" / "options.json").string();
}

PlayerOptions::PlayerOptions(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  if (path_.empty() || !fs::exists(path_, ec)) return;
  std::ifstream in(path_);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    fs::rename(path_, path_ + ".bad", ec);
    log_warning("options: " + path_ + " is not an options file; it is kept as " + path_ +
                ".bad and the defaults are used");
    return;
  }
  values_ = std::move(j);
  if (values_.contains("quality") &&
      !(values_["quality"] == "low" || values_["quality"] == "high")) {
    log_warning("options: \"quality\" is \"low\" or \"high\"; " + values_["quality"].dump() +
                " is left aside");
    values_.erase("quality");
  }
}

std::string PlayerOptions::quality() const {
  return has_quality() ? values_["quality"].get<std::string>() : default_quality_;
}

bool PlayerOptions::has_quality() const {
  return values_.contains("quality") && values_["quality"].is_string();
}

bool PlayerOptions::set_quality(const std::string& quality) {
  if (quality != "low" && quality != "high") return false;
  values_["quality"] = quality;
  save();
  return true;
}

bool PlayerOptions::pause_on_focus_loss() const {
  const auto it = values_.find("pause_on_focus_loss");
  return it == values_.end() || !it->is_boolean() || it->get<bool>();
}

void PlayerOptions::set_pause_on_focus_loss(bool on) {
  values_["pause_on_focus_loss"] = on;
  save();
}

bool PlayerOptions::save() const {
  if (path_.empty()) return true;
  std::error_code ec;
  fs::create_directories(fs::path(path_).parent_path(), ec);
  const std::string fresh = path_ + ".new";
  {
    std::ofstream out(fresh, std::ios::trunc);
    out << values_.dump(2) << "\n";
    out.flush();
    if (!out) {
      log_error("options: cannot write " + fresh + "; the choice holds for this run only");
      return false;
    }
  }
  fs::rename(fresh, path_, ec);
  if (ec) {
    log_error("options: cannot replace " + path_ + " (" + ec.message() +
              "); the choice holds for this run only");
    return false;
  }
  return true;
}

}  // namespace ny
