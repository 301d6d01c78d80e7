#include "puzzle/key_color.h"

#include "platform/render/material.h"

namespace ny {

const char* key_color_name(KeyColor c) {
  static constexpr const char* kNames[] = {"Red",  "Orange", "Yellow", "Green",
                                           "Cyan", "Blue",   "Purple", "Pink"};
  return kNames[index_of(c)];
}

// The yard's sodium lamps are orange: lit by them alone, a red and an orange card come out a few
// degrees of hue apart, and a lamp's highlight turns red to salmon. A faint glow, which no lamp
// tints, keeps the eight apart wherever the card lies: the card's own colour, but for orange and
// yellow, whose glows lean a little further from red, against the lamps' pull towards it.
constexpr float kCardGlow = 0.5f;

void apply_key_card_colour(Material& card, KeyColor c) {
  const glm::vec4 colour = key_color_value(c);
  card.set_color(kColorProperty, colour);
  const glm::vec3 glow = c == KeyColor::Orange   ? glm::vec3(1.f, 0.7f, 0.f)
                         : c == KeyColor::Yellow ? glm::vec3(1.f, 1.f, 0.05f)
                                                 : glm::vec3(colour);
  card.set_color(kEmissionColorProperty, glm::vec4(glow * kCardGlow, 1.f));
}

}  // namespace ny
