// The player's own choices that outlive every run and every wipe of the game's store: kept in
// $XDG_CONFIG_HOME/nightyard/options.json (~/.config/...), written whole on every change (to
// a side file of its own beside it, synced, then renamed over the old; one a killed run left
// is cleared at the start). A file that is not an options file, or is larger than one may be, is
// set aside as options.json.bad with one warning, and the defaults are used. Something that is not
// a file at all (a directory, a FIFO, a device), or a file that cannot be read, is left as it is:
// the defaults are used and changes hold for the run only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/bindings.h"

namespace ny {

// One of the player's options as the file and the settings panel know it.
struct OptionInfo {
  enum class Kind : std::uint8_t { Toggle, Number, Choice };
  const char* name;   // in the file: "invert_y"
  const char* group;  // "Look", "Display", "Sound", "Accessibility", "Game"
  const char* label;  // "Invert Y"
  Kind kind;
  double min = 0, max = 0, step = 0;  // numbers: range and the step values are rounded to
  double number = 0;                  // the default of a number
  bool toggle = false;                // the default of a toggle
  std::vector<std::string> choices;   // choices, the first the default
};

class PlayerOptions {
 public:
  static constexpr const char* kServiceName = "player options";

  // Reads `path` if it exists; an empty path keeps the options in memory only.
  explicit PlayerOptions(std::string path);
  ~PlayerOptions();
  PlayerOptions(const PlayerOptions&) = delete;
  PlayerOptions& operator=(const PlayerOptions&) = delete;
  // $XDG_CONFIG_HOME/nightyard/options.json, or ~/.config/nightyard/options.json.
  static std::string default_path();
  // The file for a run: the default one, or beside a store given on the command line (a test's
  // or a developer's run keeps its own).
  static std::string path_for(const std::string& store_path);

  // The picture quality: "low" (no shadows; on a software renderer the 3D at half size),
  // "medium" (no shadows, every pixel) or "high" (shadows, relief). A player who never chose gets
  // the default, which the window sets for its graphics ("low" until then), and at the first
  // start in a window the one a short measurement picked (`quality_note` says what it found).
  std::string quality() const;
  bool has_quality() const;
  void set_default_quality(const std::string& quality) { default_quality_ = quality; }
  // Only "low", "medium" and "high" are taken; false (and nothing changes) for anything else.
  bool set_quality(const std::string& quality);
  // The next quality a quality button goes to: low, medium, high, low...
  static std::string next_quality(const std::string& quality);
  // What the first start's measurement found ("picked for this machine: ..."), empty if none.
  std::string quality_note() const;
  void set_quality_note(const std::string& note);

  // Losing the window's focus opens the pause menu, as Escape does (on unless switched off).
  bool pause_on_focus_loss() const;
  void set_pause_on_focus_loss(bool on);

  // The options besides the quality, with their ranges and defaults.
  static const std::vector<OptionInfo>& table();
  static const OptionInfo* info(std::string_view name);
  // An option's value (its default until the player chose); an unknown name reads as false, 0
  // or "".
  bool toggle(std::string_view name) const;
  double number(std::string_view name) const;
  std::string choice(std::string_view name) const;
  // Sets an option from text as a player or a script writes it ("on", "0.7", "borderless"); a
  // number is brought into range and onto its step. False, with the reason in `why`, for an
  // unknown name or a value of the wrong kind.
  bool set_from_text(std::string_view name, std::string_view text, std::string* why = nullptr);

  // The keys and buttons behind the desktop actions.
  const Bindings& bindings() const { return bindings_; }
  // As Bindings::bind, kept in the file; `swapped` names an action that took the old control.
  bool bind(std::string_view action, Control c, std::string* swapped = nullptr);
  void reset_bindings();
  // Grows with every change, so that whoever applies the options can tell.
  std::uint64_t version() const { return version_; }
  // Called after every change (the program puts the bindings on its input there).
  void set_on_change(std::function<void()> f) { on_change_ = std::move(f); }

  const std::string& path() const { return path_; }
  // The player's choices away from the defaults, for the log: "invert_y on, action on R"
  // (empty when there are none).
  std::string describe_choices() const;

 private:
  bool save();
  void check_loaded();

  std::string path_;
  bool keep_ = true;  // false: the file is not ours to write in this run
  // The file's object as read, unknown keys and all (written back whole); its JSON stays in the
  // .cpp.
  struct Values;
  std::unique_ptr<Values> values_;
  std::string default_quality_ = "low";
  Bindings bindings_;
  std::uint64_t version_ = 0;
  std::function<void()> on_change_;
};

}  // namespace ny
