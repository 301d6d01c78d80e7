/*
 * Builds two text objects in first_run and rewrites both on each update. The strings start empty
 * every time, so switching the option off, emptying the hand or looking away clears the label
 * without extra code. The view label goes to the nearest coloured card or lamp inside the cone,
 * and cards are tried before lamps.
 */
#include "puzzle/colour_names.h"

#include <glm/geometric.hpp>
#include <string>

#include "platform/app/player_options.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "puzzle/color_lamp.h"
#include "puzzle/inventory.h"
#include "puzzle/key_card.h"

namespace ny {

NY_REGISTER_COMPONENT(ColourNames) { c.field("Reach", &ColourNames::Reach); }

namespace {

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

template <class T>
const char* colour_of(const T& thing) {
  // Only the first set flag in KeyColor order is named; nullptr means no flag is set, and consider
  // then skips the object.
  for (KeyColor c : kKeyColors)
    if (thing.has_color(c)) return key_color_name(c);
  return nullptr;
}

}  // namespace

void ColourNames::first_run() {
  auto make = [this](const char* name, glm::vec2 anchor, glm::vec2 at, TextAlign align) {
    GameObject& o = world().create_object(name, &object());
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = rt.anchor_max = rt.pivot = anchor;
    rt.anchored_position = at;
    rt.size_delta = {360, 30};
    Text& t = o.add_component<Text>();
    t.set_font_size(20);
    t.set_color({0.95f, 0.93f, 0.88f, 1});
    t.set_alignment(align, TextVAlign::Middle);
    return Ref<Text>(&t);
  };
  // Under the key mark (the top right of the screen), and just below the crosshair.
  in_hand_ = make("InHand", {1, 0}, {-24, 122}, TextAlign::Right);
  in_view_ = make("InView", {0.5f, 0.5f}, {0, 34}, TextAlign::Centre);
}

void ColourNames::update() {
  const auto* options = world().services().find<PlayerOptions>();
  const bool on = options && options->toggle("colour_names");
  std::string hand, view;
  if (on) {
    if (const Inventory* inv = world().find_component<Inventory>(); inv && inv->KeyInHand == 1)
      for (KeyColor c : kKeyColors)
        if (inv->carried(c) == 1) hand = upper(key_color_name(c)) + " CARD";
    if (const Camera* cam = Camera::main(world())) {
      const Transform& eye = cam->transform();
      // Starts at Reach and shrinks with each hit: after a card at 4 m, a lamp at 5 m is rejected,
      // as is one at exactly 4 m.
      float best = Reach;
      auto consider = [&](const GameObject& o, const char* colour, const char* what) {
        if (!colour) return;
        const glm::vec3 to = o.transform().position() - eye.position();
        // The tiny-distance test below runs before the division by d, so an object right at the
        // eye cannot cause a division by zero. A dot product of 0.96 is an angle of about 16
        // degrees.
        const float d = glm::length(to);
        // In front, within a narrow cone around the view's centre.
        if (d >= best || d < 1e-3f || glm::dot(to / d, eye.forward()) < 0.96f) return;
        best = d;
        view = upper(colour) + what;
      };
      world().for_each_component<KeyCard>(
          [&](const KeyCard& k) { consider(k.object(), colour_of(k), " CARD"); });
      world().for_each_component<ColorLamp>(
          [&](const ColorLamp& l) { consider(l.object(), colour_of(l), " LAMP"); });
    }
  }
  if (Text* t = in_hand_.get()) t->set_text(hand);
  if (Text* t = in_view_.get()) t->set_text(view);
}

}  // namespace ny
