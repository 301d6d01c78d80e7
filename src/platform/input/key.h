// Keyboard keys the game and its scripts can name, and the text names scripts use for them
// ("E", "Escape", "LeftShift", "Up", "F3", "7"), parsed without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ny {

// clang-format off
enum class Key : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Escape, Space, Enter, Tab, Backspace,
  LeftShift, RightShift, LeftCtrl, LeftAlt,
  Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::F12) + 1;

// The script name of a key: letters "A".."Z", digits "0".."9", arrows "Left", "Right", "Up",
// "Down", and the rest as spelled in the enum ("Escape", "LeftShift", "F12").
std::string_view key_name(Key key);
// Inverse of key_name, ignoring case; nothing for an unknown name.
std::optional<Key> key_from_name(std::string_view name);

enum class MouseButton : std::uint8_t { Left, Right, Middle };
inline constexpr std::size_t kMouseButtonCount = 3;

// "Left", "Right", "Middle".
std::string_view mouse_button_name(MouseButton button);
// Inverse of mouse_button_name, ignoring case (scripts write LEFT).
std::optional<MouseButton> mouse_button_from_name(std::string_view name);

// Two names the same but for the case of their ASCII letters, as the lookups above compare.
bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace ny
