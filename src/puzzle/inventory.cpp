/*
 * Keeps the hand in plain fields, reads them from the store in first_run and writes them back in
 * SaveKey. Callers change the fields first and then call SaveKey, which also refreshes the mark; a
 * change without that call is neither stored nor shown.
 */
#include "puzzle/inventory.h"

#include "flow/stored_keys.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"

namespace ny {

NY_REGISTER_COMPONENT(Inventory) {
  c.field("Red", &Inventory::Red)
      .field("Orange", &Inventory::Orange)
      .field("Yellow", &Inventory::Yellow)
      .field("Green", &Inventory::Green)
      .field("Cyan", &Inventory::Cyan)
      .field("Blue", &Inventory::Blue)
      .field("Purple", &Inventory::Purple)
      .field("Pink", &Inventory::Pink)
      .field("KeyInHand", &Inventory::KeyInHand)
      .field("KeyMark", &Inventory::KeyMark);
  c.op("SaveKey", &Inventory::SaveKey);
}

int& Inventory::carried(KeyColor c) {
  // Same order as KeyColor; the result is a reference, so callers can assign to the field through
  // it.
  int* const fields[] = {&Red, &Orange, &Yellow, &Green, &Cyan, &Blue, &Purple, &Pink};
  return *fields[index_of(c)];
}

// Returns a copy, so the const_cast does not let a caller write.
int Inventory::carried(KeyColor c) const { return const_cast<Inventory*>(this)->carried(c); }

void Inventory::first_run() {
  PrefStore& store = prefs();
  for (KeyColor c : kKeyColors) {
    const char* key = keys::kColorKey[index_of(c)];
    // A missing key leaves the value the field already had.
    if (store.has_int(key)) carried(c) = store.get_int(key);
  }
  if (store.has_int(keys::kKeyInHand)) KeyInHand = store.get_int(keys::kKeyInHand);
  show_key_mark();
}

void Inventory::SaveKey() {
  PrefStore& store = prefs();
  for (KeyColor c : kKeyColors) {
    store.set_int(keys::kColorKey[index_of(c)], carried(c));
    store.save();
  }
  store.set_int(keys::kKeyInHand, KeyInHand);
  store.save();
  show_key_mark();
}

void Inventory::show_key_mark() {
  if (GameObject* mark = KeyMark.get()) mark->set_active(KeyInHand == 1);
}

}  // namespace ny
