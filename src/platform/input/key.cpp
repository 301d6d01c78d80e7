/*
 * Converts keys and mouse buttons to their script names and back. Both directions use the same two
 * tables, indexed by enum value, and the lookups from text walk them with equals_ignoring_case().
 */
#include "platform/input/key.h"

#include <array>

#include "platform/core/ascii.h"

namespace ny {

namespace {

// Entries must stand in the order of the Key enum, since the position is the value: Digit7 is 26 +
// 7 = 33, and entry 33 is "7". A key added to the enum needs its name at the same place here.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "A",         "B",         "C",          "D",        "E",       "F",     "G",     "H",
    "I",         "J",         "K",          "L",        "M",       "N",     "O",     "P",
    "Q",         "R",         "S",          "T",        "U",       "V",     "W",     "X",
    "Y",         "Z",         "0",          "1",        "2",       "3",     "4",     "5",
    "6",         "7",         "8",          "9",        "Escape",  "Space", "Enter", "Tab",
    "Backspace", "LeftShift", "RightShift", "LeftCtrl", "LeftAlt", "Left",  "Right", "Up",
    "Down",      "F1",        "F2",         "F3",       "F4",      "F5",    "F6",    "F7",
    "F8",        "F9",        "F10",        "F11",      "F12",
};

constexpr std::array<std::string_view, kMouseButtonCount> kButtonNames = {"Left", "Right",
                                                                          "Middle"};

}  // namespace

std::string_view key_name(Key key) {
  const auto index = static_cast<std::size_t>(key);
  // A value cast from outside the enum gives "?" instead of reading past the table.
  return index < kKeyNames.size() ? kKeyNames[index] : std::string_view("?");
}

std::optional<Key> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (equals_ignoring_case(name, kKeyNames[i])) return static_cast<Key>(i);
  }
  return std::nullopt;
}

std::string_view mouse_button_name(MouseButton button) {
  const auto index = static_cast<std::size_t>(button);
  return index < kButtonNames.size() ? kButtonNames[index] : std::string_view("?");
}

std::optional<MouseButton> mouse_button_from_name(std::string_view name) {
  // "LEFT" matches entry 0 here, while key_from_name() takes the same word for the arrow key, so
  // the caller must know which kind it wants.
  for (std::size_t i = 0; i < kButtonNames.size(); ++i) {
    if (equals_ignoring_case(name, kButtonNames[i])) return static_cast<MouseButton>(i);
  }
  return std::nullopt;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace ny
