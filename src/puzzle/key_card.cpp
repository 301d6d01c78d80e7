/*
 * Lets the player pick up a coloured card. The trigger callbacks set Active, and a button press or
 * E leads to DoSmthng, which acts only while Active is set. A successful pick-up writes the colour
 * to both the spawner's record and the inventory, saves both, darkens the lamp and hides the card.
 */
#include "puzzle/key_card.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"
#include "puzzle/action_control.h"
#include "puzzle/color_lamp.h"
#include "puzzle/inventory.h"
#include "puzzle/key_spawner.h"

namespace ny {

NY_REGISTER_COMPONENT(KeyCard) {
  c.field("Lamp", &KeyCard::Lamp)
      .field("MaterialObject", &KeyCard::MaterialObject)
      .field("PickUpSound", &KeyCard::PickUpSound)
      .field("Hint", &KeyCard::Hint)
      .field("red", &KeyCard::red)
      .field("orange", &KeyCard::orange)
      .field("yellow", &KeyCard::yellow)
      .field("green", &KeyCard::green)
      .field("cyan", &KeyCard::cyan)
      .field("blue", &KeyCard::blue)
      .field("purple", &KeyCard::purple)
      .field("pink", &KeyCard::pink);
  c.op("DoSmthng", &KeyCard::DoSmthng);
}

// The flags must stay in KeyColor order, since index_of picks the entry: Yellow is 2 and reads the
// third flag.
bool KeyCard::has_color(KeyColor c) const {
  const bool flags[] = {red, orange, yellow, green, cyan, blue, purple, pink};
  return flags[index_of(c)];
}

Obj KeyCard::hint(std::size_t entry) const { return entry_of(Hint, entry); }

void KeyCard::first_run() {
  Player = handle_of(world().find_by_tag("Player"));
  KeySpawner = handle_of(world().find_by_tag("KeySpawner"));
  for (KeyColor c : kKeyColors)
    if (has_color(c))
      apply_key_card_colour(*MaterialObject->require_component<MeshRenderer>().material(), c);
  find_action_control(*Player, ActionButton, HintsParent, ActionButtonParrent,
                      [self = Ref<KeyCard>(this)] {
                        // The card is looked up again at each press, so the listener does nothing
                        // once the reference is empty.
                        if (KeyCard* card = self.get()) card->_OnClick();
                      });
  ActionButton->set_active(false);
}

void KeyCard::update() {
  if (input().key_down(Key::E)) DoSmthng();
}

void KeyCard::trigger_enter(Component& other) {
  if (!is_player_view(other)) return;
  Active = true;
  ActionButton->set_active(true);
}

void KeyCard::trigger_leave(Component& other) {
  if (!is_player_view(other)) return;
  Active = false;
  ActionButton->set_active(false);
}

void KeyCard::_OnClick() { DoSmthng(); }

// One press reaches each listening card, so the Active check is what limits it to the card within
// reach.
void KeyCard::DoSmthng() {
  if (!Active) return;
  ny::KeySpawner& spawner = KeySpawner->require_component<ny::KeySpawner>();
  // The first pick-up attempt of a run shows the first-key hint, whether or not the hand is free.
  if (hint(0) && spawner.firstKeyHinted == 0) {
    show_hint(hint(0));
    spawner.firstKeyHinted = 1;
    spawner.firstKeyHintedSave();
  }
  Inventory& inventory = Player->require_component<Inventory>();
  if (inventory.KeyInHand == 1) {
    show_hint(hint(1));  // hand full: the card stays, still within reach
    return;
  }
  // For a green card this sets the spawner's Green and the inventory's Green to 1. The record says
  // the card was taken, the carried field that it still has to be delivered.
  for (KeyColor c : kKeyColors) {
    if (!has_color(c)) continue;
    spawner.record(c) = 1;
    inventory.carried(c) = 1;
  }
  inventory.KeyInHand = 1;
  inventory.SaveKey();
  spawner.SaveColorKey();
  entry_of(Lamp, 0)->require_component<ColorLamp>().LightOff();
  if (PickUpSound) {
    GameObject* copy = world().spawn(*PickUpSound, transform().position(), transform().rotation());
    pickUpSound = handle_of(copy);
    log_info("sound");
  }
  // Cleared here without waiting for trigger_leave: the button's listener stays registered after
  // the card is hidden, and a later press must not pick it up again.
  Active = false;
  ActionButton->set_active(false);
  object().set_active(false);
}

}  // namespace ny
