/*
 * Holds the player's control for each action in a list parallel to the fixed action table, where
 * the same index means the same action. Binding swaps controls instead of sharing them, so no two
 * actions end up on one control. Saving writes just the differences from the defaults, and loading
 * resets first and then replays the entries through the same bind, collecting a message for what
 * it can't use.
 */
#include "platform/input/bindings.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/level/bindings_reader.h"

namespace ny {

namespace {

constexpr std::string_view kMousePrefix = "Mouse";

}  // namespace

std::string control_name(Control c) {
  if (c.mouse) {
    std::string s(kMousePrefix);
    s += mouse_button_name(static_cast<MouseButton>(c.code));
    return s;
  }
  return std::string(key_name(static_cast<Key>(c.code)));
}

// The prefix must be followed by something, so plain "Mouse" goes straight to the key names. A
// prefixed name that matches no button is also tried as a key before giving up.
std::optional<Control> control_from_name(std::string_view name) {
  if (name.size() > kMousePrefix.size() &&
      equals_ignoring_case(name.substr(0, kMousePrefix.size()), kMousePrefix))
    if (auto b = mouse_button_from_name(name.substr(kMousePrefix.size()))) return Control::of(*b);
  if (auto k = key_from_name(name)) return Control::of(*k);
  return std::nullopt;
}

const std::vector<BoundAction>& Bindings::actions() {
  // The order here is the index order of bound_, and each name doubles as the JSON key, so
  // renaming one makes saved entries for it unknown.
  static const std::vector<BoundAction> list = {
      {"move_forward", "Move forward", Control::of(Key::W)},
      {"move_back", "Move back", Control::of(Key::S)},
      {"move_left", "Move left", Control::of(Key::A)},
      {"move_right", "Move right", Control::of(Key::D)},
      {"sprint", "Sprint", Control::of(Key::LeftShift)},
      {"action", "Action", Control::of(Key::E)},
      {"fire", "Fire", Control::of(MouseButton::Left)},
      {"pause", "Pause", Control::of(Key::Escape)},
      {"upgrade", "Weapon upgrade", Control::of(Key::U)},
      {"flashlight", "Flashlight", Control::of(Key::F)},
  };
  return list;
}

Bindings::Bindings() { reset(); }

void Bindings::reset() {
  bound_.clear();
  for (const BoundAction& a : actions()) bound_.push_back(a.logical);
}

bool Bindings::is_default() const {
  for (std::size_t i = 0; i < bound_.size(); ++i)
    if (!(bound_[i] == actions()[i].logical)) return false;
  return true;
}

std::optional<Control> Bindings::bound(std::string_view action) const {
  for (std::size_t i = 0; i < bound_.size(); ++i)
    if (actions()[i].name == action) return bound_[i];
  return std::nullopt;
}

// With action on E and fire on MouseLeft, binding action to MouseLeft moves fire to E. An empty
// `swapped` afterwards means no other action was moved.
bool Bindings::bind(std::string_view action, Control c, std::string* swapped) {
  if (swapped) swapped->clear();
  std::size_t at = bound_.size();
  for (std::size_t i = 0; i < bound_.size(); ++i)
    if (actions()[i].name == action) at = i;
  // No match left the index at the end, so an unknown action returns before anything changes.
  if (at == bound_.size()) return false;
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    if (i != at && bound_[i] == c) {
      // Must run before the new control is stored below, while bound_[at] is still the old one to
      // hand over.
      bound_[i] = bound_[at];
      if (swapped) *swapped = actions()[i].name;
    }
  }
  bound_[at] = c;
  return true;
}

void Bindings::apply(Input& input) const {
  input.reset_sources();
  for (std::size_t i = 0; i < bound_.size(); ++i) input.set_source(actions()[i].logical, bound_[i]);
}

nlohmann::json bindings_to_json(const Bindings& bindings) {
  nlohmann::json j = nlohmann::json::object();
  // Defaults are left out, so untouched bindings give an empty object.
  for (const BoundAction& a : Bindings::actions())
    if (const auto c = bindings.bound(a.name); c && !(*c == a.logical))
      j[a.name] = control_name(*c);
  return j;
}

void bindings_from_json(Bindings& bindings, const nlohmann::json& j,
                        std::vector<std::string>& problems) {
  // Actions missing from the JSON rely on this to have their defaults, as does the early return
  // below.
  bindings.reset();
  if (!j.is_object()) {
    problems.push_back("\"bindings\" is not an object of action names and keys");
    return;
  }
  for (const auto& [name, value] : j.items()) {
    const auto known = bindings.bound(name);
    // The type check keeps get from throwing on a number or null, which is reported as an unknown
    // control instead.
    const auto c = value.is_string() ? control_from_name(value.get<std::string>()) : std::nullopt;
    if (!known) {
      std::string line = "\"bindings\": no action \"";
      line += name;
      line += "\"";
      problems.push_back(std::move(line));
    } else if (!c) {
      std::string line = "\"bindings\": ";
      line += name;
      line += ": no key or button ";
      line += value.dump();
      problems.push_back(std::move(line));
    } else {
      std::string swapped;
      bindings.bind(name, *c, &swapped);
      if (!swapped.empty()) {
        // Two actions on one control: the later one keeps it, the other goes back to its own.
        std::string line = "\"bindings\": ";
        line += swapped;
        line += " and ";
        line += name;
        line += " were both on ";
        line += control_name(*c);
        line += "; ";
        line += swapped;
        line += " takes ";
        line += control_name(*bindings.bound(swapped));
        problems.push_back(std::move(line));
      }
    }
  }
}

}  // namespace ny
