// The eight key colours of the puzzle and their colour values. Every per-colour list of the puzzle
// (fields, stored keys, lamps) follows this order; the colours have no numeric codes in saved data,
// each component keeps one field per colour named after it.
#pragma once

#include <array>
#include <glm/vec4.hpp>

namespace ny {

enum class KeyColor { Red, Orange, Yellow, Green, Cyan, Blue, Purple, Pink };

inline constexpr std::array<KeyColor, 8> kKeyColors = {
    KeyColor::Red,  KeyColor::Orange, KeyColor::Yellow, KeyColor::Green,
    KeyColor::Cyan, KeyColor::Blue,   KeyColor::Purple, KeyColor::Pink};

constexpr int index_of(KeyColor c) { return static_cast<int>(c); }

// The colour a card's surface, its key lamp and its door lamp show. 0.4, 235/255 and 4/255 are
// the floats nearest those fractions (float division of exact operands rounds correctly).
constexpr glm::vec4 key_color_value(KeyColor c) {
  switch (c) {
    case KeyColor::Red:
      return {1.0f, 0.0f, 0.0f, 1.0f};
    case KeyColor::Orange:
      return {1.0f, 0.4f, 0.0f, 1.0f};
    case KeyColor::Yellow:
      return {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    case KeyColor::Green:
      return {0.0f, 1.0f, 0.0f, 1.0f};
    case KeyColor::Cyan:
      return {0.0f, 1.0f, 1.0f, 1.0f};
    case KeyColor::Blue:
      return {0.0f, 0.0f, 1.0f, 1.0f};
    case KeyColor::Purple:
      return {0.5f, 0.0f, 1.0f, 1.0f};
    case KeyColor::Pink:
      return {1.0f, 0.0f, 1.0f, 1.0f};
  }
  return {0.0f, 0.0f, 0.0f, 1.0f};
}

struct Material;
// Paints a key card's surface in its colour (and the faint glow of its own colour that keeps it
// from washing out to a tint of the lamps' light).
void apply_key_card_colour(Material& card, KeyColor c);

// A lamp that does not glow.
inline constexpr glm::vec4 kLampDark{0.0f, 0.0f, 0.0f, 1.0f};

const char* key_color_name(KeyColor c);

}  // namespace ny
