/*
 * Takes the card in the player's hand and keeps the count of delivered colours that doors compare
 * with eight. A press or E within reach empties the hand, lights the lamp of the carried colour,
 * recounts the lit lamps and stores the result. Lamp states are loaded on creation and the count
 * on the first run, so both carry over a scene load. The lamp states are the source of the count:
 * each delivery derives KeyCards from them.
 */
#include "puzzle/lock.h"

#include <fmt/format.h>

#include "flow/hint_off.h"
#include "flow/stored_keys.h"
#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/pref_store.h"
#include "platform/ui/text.h"
#include "puzzle/action_control.h"
#include "puzzle/inventory.h"

namespace ny {

NY_REGISTER_COMPONENT(Lock) {
  c.field("KeyCards", &Lock::KeyCards)
      .field("GreenLight", &Lock::GreenLight)
      .field("Hint", &Lock::Hint)
      .field("CountHint", &Lock::CountHint)
      .field("RedLamp", &Lock::RedLamp)
      .field("OrangeLamp", &Lock::OrangeLamp)
      .field("YellowLamp", &Lock::YellowLamp)
      .field("GreenLamp", &Lock::GreenLamp)
      .field("CyanLamp", &Lock::CyanLamp)
      .field("BlueLamp", &Lock::BlueLamp)
      .field("PurpleLamp", &Lock::PurpleLamp)
      .field("PinkLamp", &Lock::PinkLamp)
      .field("redLamp", &Lock::redLamp)
      .field("orangeLamp", &Lock::orangeLamp)
      .field("yellowLamp", &Lock::yellowLamp)
      .field("greenLamp", &Lock::greenLamp)
      .field("cyanLamp", &Lock::cyanLamp)
      .field("blueLamp", &Lock::blueLamp)
      .field("purpleLamp", &Lock::purpleLamp)
      .field("pinkLamp", &Lock::pinkLamp);
  c.op("DoSmthng", &Lock::DoSmthng)
      .op("LampOn", &Lock::LampOn)
      .op("SaveKey", &Lock::SaveKey)
      .op("LoadKey", &Lock::LoadKey);
}

namespace {

constexpr double kGreenLightSeconds = 0.7;

// Saves after each value, so SaveDoorLamp saves the store eight times per call.
void store_int(PrefStore& store, const char* key, int value) {
  store.set_int(key, value);
  store.save();
}

}  // namespace

// The stored state fields and the lamp objects differ only in the case of their first letter:
// redLamp is the state, RedLamp the object. Both tables must follow KeyColor order.
int& Lock::lamp_state(KeyColor c) {
  int* const states[] = {&redLamp,  &orangeLamp, &yellowLamp, &greenLamp,
                         &cyanLamp, &blueLamp,   &purpleLamp, &pinkLamp};
  return *states[index_of(c)];
}

// The cast is harmless because the value is only read and returned as a copy.
int Lock::lamp_state(KeyColor c) const { return const_cast<Lock*>(this)->lamp_state(c); }

Obj& Lock::lamp_object(KeyColor c) {
  Obj* const lamps[] = {&RedLamp,  &OrangeLamp, &YellowLamp, &GreenLamp,
                        &CyanLamp, &BlueLamp,   &PurpleLamp, &PinkLamp};
  return *lamps[index_of(c)];
}

// Before any colour lamp first runs, so the door lamps can light themselves from these states.
void Lock::created() { LoadDoorLamp(); }

// The count is loaded before the early return, so doors can read it even when the scene has no
// player.
void Lock::first_run() {
  Player = handle_of(world().find_by_tag("Player"));
  KeyMark = handle_of(world().find_by_name("KeyMark"));
  LoadKey();
  if (!Player) return;  // no player, no action control
  find_action_control(*Player, ActionButton, HintsParent, ActionButtonParrent,
                      [self = Ref<Lock>(this)] {
                        if (Lock* lock = self.get()) lock->_OnClick();
                      });
  ActionButton->set_active(false);
}

void Lock::update() {
  if (input().key_down(Key::E)) DoSmthng();
}

void Lock::trigger_enter(Component& other) {
  if (!is_player_view(other)) return;
  Active = true;
  // The handle stays empty when first_run found no player, hence the check.
  if (GameObject* button = ActionButton.get()) button->set_active(true);
}

void Lock::trigger_leave(Component& other) {
  if (!is_player_view(other)) return;
  Active = false;
  if (GameObject* button = ActionButton.get()) button->set_active(false);
}

void Lock::_OnClick() { DoSmthng(); }

// The order matters: KeyInHand is cleared before LampOn because LampOn saves the inventory, and
// the lamps are set before they are counted. With three colours lit, a fourth colour gives
// KeyCards 4, while a colour already lit leaves it at 3. With an empty hand only the hint is
// shown, if there is one.
void Lock::DoSmthng() {
  if (!Active) return;
  Inventory& inventory = Player->require_component<Inventory>();
  if (inventory.KeyInHand == 1) {
    if (GameObject* mark = KeyMark.get()) mark->set_active(false);
    GreenLight->set_active(true);
    start_routine(LightOff());
    inventory.KeyInHand = 0;
    LampOn();
    inventory.SaveKey();
    // Each colour counts once: a card shown again after a restart of the first night and
    // delivered again lights nothing new and opens nothing sooner.
    KeyCards = lit_lamps();
    SaveKey();
    show_count();
  } else if (Hint) {
    show_hint(Hint);
  }
}

// Called after KeyCards is updated, so the text includes the card just delivered: the fourth
// colour reads "4 of 8", and at 8 the wording changes to the gate message. A missing hint object
// skips the whole step, a missing label only the text.
void Lock::show_count() {
  GameObject* hint = CountHint.get();
  if (!hint) return;
  const int total = static_cast<int>(kKeyColors.size());
  if (GameObject* label = hint->find_child("Label"))
    if (Text* t = label->get_component<Text>())
      t->set_text(
          KeyCards >= total
              ? fmt::format("{} of {} cards in: the gate in the north fence opens", KeyCards, total)
              : fmt::format("{} of {} cards in the lock", KeyCards, total));
  // Each delivery shows the count for the hint's whole time: the last delivery's timer, not the
  // first's, puts it away.
  if (auto* off = hint->get_component<HintOff>()) off->stop_all_routines();
  show_hint(CountHint);
}

// Moves each carried colour from the hand to the panel. Clearing the carried field means that a
// second call without a new card lights nothing more. Both sides are saved at the end, so the
// store shows the colour as delivered and no longer carried.
void Lock::LampOn() {
  Inventory& inventory = Player->require_component<Inventory>();
  for (KeyColor c : kKeyColors) {
    if (inventory.carried(c) != 1) continue;
    lamp_object(c)->require_component<MeshRenderer>().material()->set_color(kEmissionColorProperty,
                                                                            key_color_value(c));
    inventory.carried(c) = 0;
    lamp_state(c) = 1;
  }
  inventory.SaveKey();
  SaveDoorLamp();
}

void Lock::SaveKey() { store_int(prefs(), keys::kKeyCards, KeyCards); }

// Without a stored count KeyCards keeps the value it already has.
void Lock::LoadKey() {
  if (prefs().has_int(keys::kKeyCards)) KeyCards = prefs().get_int(keys::kKeyCards);
}

// Counts only states equal to 1, so the result lies between 0 and 8.
int Lock::lit_lamps() const {
  int lit = 0;
  for (KeyColor c : kKeyColors) lit += lamp_state(c) == 1 ? 1 : 0;
  return lit;
}

// A second delivery within the 0.7 s starts a second routine; the first to finish hides the light.
Routine Lock::LightOff() {
  co_await seconds(kGreenLightSeconds);
  GreenLight->set_active(false);
}

void Lock::SaveDoorLamp() {
  for (KeyColor c : kKeyColors) store_int(prefs(), keys::kDoorLamp[index_of(c)], lamp_state(c));
}

// A colour with no stored entry keeps its current state, so a fresh store changes nothing.
void Lock::LoadDoorLamp() {
  for (KeyColor c : kKeyColors) {
    const char* key = keys::kDoorLamp[index_of(c)];
    if (prefs().has_int(key)) lamp_state(c) = prefs().get_int(key);
  }
}

}  // namespace ny
