/*
 * Keeps the player's choices as one JSON object, loaded from a file at construction and written
 * back whole after each change. A static table gives each option its kind, range and default, and
 * the loading check, the getters and the text setter all go by it. Only stored values are in the
 * object; a missing key means the default. Quality, its note and the key bindings lie outside the
 * table and have their own rules. A file that can be neither used nor moved away is not
 * overwritten: changes then last for the run only.
 */
#include "platform/app/player_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/level/bindings_reader.h"
#include "platform/level/field_io.h"

namespace ny {

namespace fs = std::filesystem;

// With HOME=/home/me and no XDG folder this gives /home/me/.config/nightyard/options.json; with
// neither variable the path is relative to the working directory.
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

// Keeps the options beside a store given by path, so a run with its own store has its own options:
// "/tmp/run/store" gives "/tmp/run/options.json". A bare file name has no parent and gives
// "options.json" in the working directory.
std::string PlayerOptions::path_for(const std::string& store_path) {
  if (store_path.empty()) return default_path();
  return (fs::path(store_path).parent_path() / "options.json").string();
}

namespace {

// A free name beside `path` for a file set aside, so an earlier one is never replaced.
std::string aside_name(const std::string& path) {
  std::error_code ec;
  std::string aside = path + ".bad";
  // symlink_status does not follow links, so a dangling link also counts as a taken name. The
  // names tried are ".bad", ".bad-2", ".bad-3" and so on.
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n)
    aside = path + ".bad-" + std::to_string(n);
  return aside;
}

}  // namespace

struct PlayerOptions::Values {
  nlohmann::json json = nlohmann::json::object();
};

// Defined here, where Values is a complete type, as the unique_ptr needs that to delete it.
PlayerOptions::~PlayerOptions() = default;

PlayerOptions::PlayerOptions(std::string path)
    : path_(std::move(path)), values_(std::make_unique<Values>()) {
  // An empty path means options in memory only: nothing is read, and save() reports success
  // without writing.
  if (path_.empty()) return;
  // What a run killed between writing and renaming left behind; the file itself is whole.
  if (clear_stale_side_files(path_) > 0)
    log_info("options: removed a side file of " + path_ + " left by a run that stopped");
  const FileRead file = read_file_capped(path_, file_caps::kOptions, "an options file");
  if (file.fault == ReadFault::Missing) return;
  if (file.fault == ReadFault::NotAFile || file.fault == ReadFault::Unreadable) {
    // Stops save() from replacing something that could not be read and may still hold the player's
    // choices.
    keep_ = false;
    log_warning("options: " + path_ + " " + file.why +
                "; the defaults are used and changes hold for this run only");
    return;
  }
  // Stays null when the read or the parse fails, so the is_object() test below catches broken text
  // as well as valid JSON of another shape, such as an array.
  nlohmann::json j;
  if (file.ok()) {
    std::string why;
    if (std::optional<nlohmann::json> parsed = parse_json(file.bytes, why)) j = std::move(*parsed);
  }
  if (!file.ok() || !j.is_object()) {
    // A regular file we cannot use is kept, under another name, for the player to look at.
    const std::string aside = aside_name(path_);
    std::error_code ec;
    // Moving the file frees its name, so the next save() writes a fresh one there without
    // destroying the old content.
    fs::rename(path_, aside, ec);
    const std::string what = file.ok() ? "is not an options file" : file.why;
    if (ec) {
      // The unusable file is still in its place, so save() must not write over it.
      keep_ = false;
      log_warning("options: " + path_ + " " + what + " and could not be set aside (" +
                  ec.message() + "); the defaults are used and changes hold for this run only");
    } else {
      log_warning("options: " + path_ + " " + what + "; it is kept as " + aside +
                  " and the defaults are used");
    }
    return;
  }
  // From here on the JSON is known to be an object, which the key lookups in check_loaded() and
  // the getters rely on.
  values_->json = std::move(j);
  check_loaded();
}

// The table is built once and lives until the program ends, so the pointers info() hands out stay
// valid. Its order is also the order in which describe_choices() lists the options.
const std::vector<OptionInfo>& PlayerOptions::table() {
  using K = OptionInfo::Kind;
  const auto toggle = [](const char* n, const char* g, const char* l, bool def) {
    // The four zeros fill min, max, step and the number default, which a toggle does not use. The
    // initialiser goes by position, so a change to the field order of OptionInfo must be repeated
    // here.
    OptionInfo o{n, g, l, K::Toggle, 0, 0, 0, 0, def, {}};
    return o;
  };
  const auto number = [](const char* n, const char* g, const char* l, double lo, double hi,
                         double step, double def) {
    OptionInfo o{n, g, l, K::Number, lo, hi, step, def, false, {}};
    return o;
  };
  // A choice has no default field of its own: the first entry of its list is the default, so
  // reordering a list changes what new players get.
  static const std::vector<OptionInfo> t = {
      number("look_sensitivity", "Look", "Mouse sensitivity", 0.1, 10, 0.1, 1.0),
      toggle("invert_y", "Look", "Invert Y", false),
      number("field_of_view", "Look", "Field of view", 60, 110, 1, 60),
      number("gamepad_look_sensitivity", "Look", "Gamepad look sensitivity", 0.1, 10, 0.1, 1.0),
      number("stick_dead_zone", "Look", "Stick dead zone", 0, 0.5, 0.01, 0.15),
      OptionInfo{"display_mode",
                 "Display",
                 "Display",
                 K::Choice,
                 0,
                 0,
                 0,
                 0,
                 false,
                 {"window", "borderless", "fullscreen"}},
      toggle("vsync", "Display", "Vsync", true),
      number("frame_rate_cap", "Display", "Frame-rate cap (0: none)", 0, 240, 1, 0),
      number("brightness", "Display", "Brightness", 0.5, 2, 0.05, 1.0),
      // "dynamic": the 3D's size follows the frame times to hold the quality's frame budget.
      OptionInfo{"scene_resolution",
                 "Display",
                 "3D resolution",
                 K::Choice,
                 0,
                 0,
                 0,
                 0,
                 false,
                 {"dynamic", "100%", "75%", "50%"}},
      number("master_volume", "Sound", "Master volume", 0, 1, 0.05, 1.0),
      number("music_volume", "Sound", "Music volume", 0, 1, 0.05, 1.0),
      number("effects_volume", "Sound", "Effects volume", 0, 1, 0.05, 1.0),
      toggle("captions", "Sound", "Captions", false),
      toggle("colour_names", "Accessibility", "Colour names on cards and lamps", false),
      toggle("sprint_toggle", "Accessibility", "Sprint: toggle instead of hold", false),
      toggle("reduced_head_bob", "Accessibility", "Reduced head bob", false),
      toggle("pause_on_focus_loss", "Game", "Pause when the window loses focus", true),
  };
  return t;
}

const OptionInfo* PlayerOptions::info(std::string_view name) {
  for (const OptionInfo& o : table())
    if (o.name == name) return &o;
  return nullptr;
}

// Values of the wrong kind or out of range in the file are left aside, each with a warning, and
// their defaults used; the rest of the file holds.
void PlayerOptions::check_loaded() {
  // The reason arrives as a finished string, built before the erase. That order matters, since
  // callers make it from a reference to the very value that is removed here.
  auto drop = [this](const std::string& key, const std::string& why) {
    log_warning("options: " + path_ + ": \"" + key + "\" " + why + "; the default is used");
    values_->json.erase(key);
  };
  if (values_->json.contains("quality") &&
      !(values_->json["quality"] == "low" || values_->json["quality"] == "medium" ||
        values_->json["quality"] == "high"))
    drop("quality", "is \"low\", \"medium\" or \"high\", not " + values_->json["quality"].dump());
  if (values_->json.contains("quality_note") && !values_->json["quality_note"].is_string())
    drop("quality_note", "is a text");
  // Only keys named in the table are checked. Unknown ones are left in the object and so are
  // written back by the next save().
  for (const OptionInfo& o : table()) {
    if (!values_->json.contains(o.name)) continue;
    const nlohmann::json& v = values_->json[o.name];
    switch (o.kind) {
      case OptionInfo::Kind::Toggle:
        if (!v.is_boolean()) drop(o.name, "is true or false, not " + v.dump());
        break;
      case OptionInfo::Kind::Number:
        // Only the range is checked, not the step: a hand-written sensitivity of 0.33 is kept as
        // it is, whereas set_from_text() would round it to 0.3.
        if (!v.is_number() || !(v.get<double>() >= o.min && v.get<double>() <= o.max))
          drop(o.name, "is a number from " + nlohmann::json(o.min).dump() + " to " +
                           nlohmann::json(o.max).dump() + ", not " + v.dump());
        break;
      case OptionInfo::Kind::Choice:
        if (!v.is_string() ||
            std::find(o.choices.begin(), o.choices.end(), v.get<std::string>()) == o.choices.end())
          drop(o.name, "is one of " + nlohmann::json(o.choices).dump() + ", not " + v.dump());
        break;
    }
  }
  if (values_->json.contains("bindings")) {
    std::vector<std::string> problems;
    bindings_from_json(bindings_, values_->json["bindings"], problems);
    for (const std::string& p : problems) log_warning("options: " + path_ + ": " + p);
    // Rewritten from what was actually taken over, so that the JSON and bindings_ agree at the
    // next save().
    values_->json["bindings"] = bindings_to_json(bindings_);
  }
}

// An unknown name gives false. The type is tested again at each read, so a stored value of another
// kind yields the default instead of an exception.
bool PlayerOptions::toggle(std::string_view name) const {
  const OptionInfo* o = info(name);
  if (!o) return false;
  const auto it = values_->json.find(name);
  return it != values_->json.end() && it->is_boolean() ? it->get<bool>() : o->toggle;
}

double PlayerOptions::number(std::string_view name) const {
  const OptionInfo* o = info(name);
  if (!o) return 0;
  const auto it = values_->json.find(name);
  return it != values_->json.end() && it->is_number() ? it->get<double>() : o->number;
}

// Gives an empty text for an unknown name and for options without a list. That includes "quality",
// which is not in the table and has its own getter.
std::string PlayerOptions::choice(std::string_view name) const {
  const OptionInfo* o = info(name);
  if (!o || o->choices.empty()) return {};
  const auto it = values_->json.find(name);
  return it != values_->json.end() && it->is_string() ? it->get<std::string>() : o->choices.front();
}

// Changes and saves nothing when the text is refused; the reason goes to `why`, which may be null.
// True means the value was accepted, not that it reached the disk, since the result of save() is
// not passed on.
bool PlayerOptions::set_from_text(std::string_view name, std::string_view text, std::string* why) {
  auto fail = [why](std::string w) {
    if (why) *why = std::move(w);
    return false;
  };
  if (name == "quality") {
    // Returns without reaching the save() at the end, because set_quality() has already saved.
    if (!set_quality(std::string(text))) return fail("quality is low or high");
    return true;
  }
  const OptionInfo* o = info(name);
  if (!o) return fail("no option \"" + std::string(name) + "\"");
  const std::string t(text);
  switch (o->kind) {
    case OptionInfo::Kind::Toggle:
      if (t == "on" || t == "true" || t == "1")
        values_->json[o->name] = true;
      else if (t == "off" || t == "false" || t == "0")
        values_->json[o->name] = false;
      else
        return fail(std::string(o->name) + " is on or off");
      break;
    case OptionInfo::Kind::Number: {
      char* end = nullptr;
      const double v = std::strtod(t.c_str(), &end);
      // strtod stops at the first character it cannot use, so the end pointer must be at the end
      // of the text: "5x" is refused. The finite test refuses "inf", "nan" and overflows such as
      // "1e999".
      if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
        return fail(std::string(o->name) + " is a number");
      // Out-of-range numbers are pulled to the nearest limit, not refused: a field of view of 200
      // becomes 110.
      double kept = std::clamp(v, o->min, o->max);
      // Steps count from the minimum. For look_sensitivity "0.34" is 2.4 steps above 0.1, rounds
      // to 2 and gives about 0.30000000000000004; rounding to six decimals then stores a plain
      // 0.3. The last clamp holds the limit where a range is not a whole number of steps.
      if (o->step > 0) kept = o->min + std::round((kept - o->min) / o->step) * o->step;
      values_->json[o->name] = std::clamp(std::round(kept * 1e6) / 1e6, o->min, o->max);
      break;
    }
    case OptionInfo::Kind::Choice:
      if (std::find(o->choices.begin(), o->choices.end(), t) == o->choices.end())
        return fail(std::string(o->name) + " is one of " + nlohmann::json(o->choices).dump());
      values_->json[o->name] = t;
      break;
  }
  save();
  return true;
}

// Lists what is stored, even where it equals the default, for example "quality high, vsync off".
// Empty when the player has chosen nothing.
std::string PlayerOptions::describe_choices() const {
  std::string out;
  auto add = [&out](const std::string& s) {
    if (!out.empty()) out += ", ";
    out += s;
  };
  if (has_quality()) add("quality " + quality());
  for (const OptionInfo& o : table()) {
    const auto it = values_->json.find(o.name);
    if (it == values_->json.end()) continue;
    if (it->is_boolean())
      add(std::string(o.name) + (it->get<bool>() ? " on" : " off"));
    else if (it->is_string())
      add(std::string(o.name) + " " + it->get<std::string>());
    else
      add(std::string(o.name) + " " + it->dump());
  }
  // Bindings are listed only where the control differs from the action's own one, unlike the
  // options above.
  for (const BoundAction& a : Bindings::actions())
    if (const auto c = bindings_.bound(a.name); c && !(*c == a.logical))
      add(std::string(a.name) + " on " + control_name(*c));
  return out;
}

bool PlayerOptions::bind(std::string_view action, Control c, std::string* swapped) {
  // A refused binding returns before the JSON is touched, so nothing is saved and no change is
  // announced.
  if (!bindings_.bind(action, c, swapped)) return false;
  values_->json["bindings"] = bindings_to_json(bindings_);
  save();
  return true;
}

void PlayerOptions::reset_bindings() {
  bindings_.reset();
  // Erasing the key, rather than storing the defaults, leaves the file as if no binding had ever
  // been chosen.
  values_->json.erase("bindings");
  save();
}

std::string PlayerOptions::quality() const {
  // The test must come first: values_ points to a non-const object, so [] on a missing key would
  // insert a null even in this const method.
  return has_quality() ? values_->json["quality"].get<std::string>() : default_quality_;
}

bool PlayerOptions::has_quality() const {
  return values_->json.contains("quality") && values_->json["quality"].is_string();
}

// Goes round low, medium, high and back to low; an unknown text also leads to low.
std::string PlayerOptions::next_quality(const std::string& quality) {
  return quality == "low" ? "medium" : quality == "medium" ? "high" : "low";
}

std::string PlayerOptions::quality_note() const {
  return values_->json.contains("quality_note") && values_->json["quality_note"].is_string()
             ? values_->json["quality_note"].get<std::string>()
             : std::string();
}

void PlayerOptions::set_quality_note(const std::string& note) {
  values_->json["quality_note"] = note;
  save();
}

bool PlayerOptions::set_quality(const std::string& quality) {
  // These three names must match those accepted in check_loaded(), or a saved quality would be
  // dropped at the next start.
  if (quality != "low" && quality != "medium" && quality != "high") return false;
  values_->json["quality"] = quality;
  save();
  return true;
}

bool PlayerOptions::pause_on_focus_loss() const { return toggle("pause_on_focus_loss"); }

void PlayerOptions::set_pause_on_focus_loss(bool on) {
  values_->json["pause_on_focus_loss"] = on;
  save();
}

// Every setter ends here after changing the JSON. The version and the callback come before the
// tests on writing, so listeners also hear of changes that hold for this run only. False means the
// choice is not on disk.
bool PlayerOptions::save() {
  ++version_;
  if (on_change_) on_change_();
  if (path_.empty()) return true;
  if (!keep_) return false;
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, the write below fails and logs the
  // reason.
  fs::create_directories(fs::path(path_).parent_path(), ec);
  std::string why;
  if (!replace_file(path_, values_->json.dump(2) + "\n", why)) {
    log_error("options: " + why + "; the choice holds for this run only");
    return false;
  }
  return true;
}

}  // namespace ny
