/*
 * Decides where the key cards lie and which are hidden when a night starts. Pick-up records are
 * loaded on creation, so they are ready when the first run turns them into hidden cards. The first
 * run then either draws a fresh spawn index per slot and stores it, or reads the stored ones back,
 * and finally moves the cards. Two numberings meet here: records go by colour index, while cards,
 * point lists and spawn indexes go by slot, and slot_of leads from the first to the second.
 */
#include "puzzle/key_spawner.h"

#include <string>

#include "flow/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "puzzle/night.h"

namespace ny {

NY_REGISTER_COMPONENT(KeySpawner) {
  c.field("SpawnPoint1", &KeySpawner::SpawnPoint1)
      .field("SpawnPoint2", &KeySpawner::SpawnPoint2)
      .field("SpawnPoint3", &KeySpawner::SpawnPoint3)
      .field("SpawnPoint4", &KeySpawner::SpawnPoint4)
      .field("SpawnPoint5", &KeySpawner::SpawnPoint5)
      .field("SpawnPoint6", &KeySpawner::SpawnPoint6)
      .field("SpawnPoint7", &KeySpawner::SpawnPoint7)
      .field("SpawnPoint8", &KeySpawner::SpawnPoint8)
      .field("KeyCards", &KeySpawner::KeyCards)
      .field("SpawnIndex1", &KeySpawner::SpawnIndex1)
      .field("SpawnIndex2", &KeySpawner::SpawnIndex2)
      .field("SpawnIndex3", &KeySpawner::SpawnIndex3)
      .field("SpawnIndex4", &KeySpawner::SpawnIndex4)
      .field("SpawnIndex5", &KeySpawner::SpawnIndex5)
      .field("SpawnIndex6", &KeySpawner::SpawnIndex6)
      .field("SpawnIndex7", &KeySpawner::SpawnIndex7)
      .field("SpawnIndex8", &KeySpawner::SpawnIndex8)
      .field("Spawn", &KeySpawner::Spawn)
      .field("firstKeyHinted", &KeySpawner::firstKeyHinted)
      .field("Red", &KeySpawner::Red)
      .field("Orange", &KeySpawner::Orange)
      .field("Yellow", &KeySpawner::Yellow)
      .field("Green", &KeySpawner::Green)
      .field("Cyan", &KeySpawner::Cyan)
      .field("Blue", &KeySpawner::Blue)
      .field("Purple", &KeySpawner::Purple)
      .field("Pink", &KeySpawner::Pink);
  c.op("SaveColorKey", &KeySpawner::SaveColorKey)
      .op("firstKeyHintedSave", &KeySpawner::firstKeyHintedSave);
}

namespace {

constexpr int kSlots = 8;

// The colour whose card the level puts in each slot of KeyCards.
constexpr KeyColor kSlotColor[kSlots] = {KeyColor::Red,    KeyColor::Cyan,  KeyColor::Blue,
                                         KeyColor::Yellow, KeyColor::Green, KeyColor::Purple,
                                         KeyColor::Pink,   KeyColor::Orange};

// A key that was never stored leaves the field as it is, so a value set before loading acts as the
// default.
int read_int_if_stored(PrefStore& store, const char* key, int current) {
  return store.has_int(key) ? store.get_int(key) : current;
}

// Calls save after each value, so a loop over the colours or slots saves once per entry.
void store_int(PrefStore& store, const char* key, int value) {
  store.set_int(key, value);
  store.save();
}

}  // namespace

// Searches the slot table, so that table alone decides the mapping: Cyan gives 1 and Orange gives
// 7.
int KeySpawner::slot_of(KeyColor c) {
  for (int s = 0; s < kSlots; ++s)
    if (kSlotColor[s] == c) return s;
  return 0;  // every colour has a slot
}

// The inverse of slot_of. The slot is not checked and must be 0 to 7.
KeyColor KeySpawner::color_in_slot(int slot) { return kSlotColor[slot]; }

int& KeySpawner::record(KeyColor c) {
  // The order must match index_of, not the slot table. The stored keys are picked by the same
  // index, so a swap here would load one colour's record into another's field.
  int* const records[] = {&Red, &Orange, &Yellow, &Green, &Cyan, &Blue, &Purple, &Pink};
  return *records[index_of(c)];
}

// Borrows the table of the other overload; the cast writes nothing, because the result is handed
// back as a copy.
int KeySpawner::record(KeyColor c) const { return const_cast<KeySpawner*>(this)->record(c); }

std::vector<Obj>& KeySpawner::spawn_points(int slot) {
  // Slots count from 0 and the field names from 1, so slot 0 is SpawnPoint1. The slot is used
  // unchecked.
  std::vector<Obj>* const lists[] = {&SpawnPoint1, &SpawnPoint2, &SpawnPoint3, &SpawnPoint4,
                                     &SpawnPoint5, &SpawnPoint6, &SpawnPoint7, &SpawnPoint8};
  return *lists[slot];
}

int& KeySpawner::spawn_index(int slot) {
  int* const fields[] = {&SpawnIndex1, &SpawnIndex2, &SpawnIndex3, &SpawnIndex4,
                         &SpawnIndex5, &SpawnIndex6, &SpawnIndex7, &SpawnIndex8};
  return *fields[slot];
}

void KeySpawner::created() { LoadColorKey(); }

// Relies on created() having loaded the pick-up records, which SpawnColorKey reads. The indexes
// must be settled before place_cards uses them.
void KeySpawner::first_run() {
  GameObject* manager = world().find_by_tag("GameManager");
  Manager = manager ? manager->handle() : Obj{};
  firstKeyHinted = read_int_if_stored(prefs(), keys::kFirstKeyHinted, firstKeyHinted);
  const int day = night_number(*Manager);
  // Below day 2 the points are drawn again on each first run, replacing the stored indexes, and no
  // card is hidden even if its record is 1. From day 2 on the stored draw is kept, so the cards
  // stay at the same points from night to night.
  if (day < 2) {
    GenerateSpawnIndex();
  } else {
    LoadSpawnIndex();
    SpawnColorKey();
  }
  // Spawn governs only the moving: with it false, indexes are still drawn or loaded and picked-up
  // cards are still hidden.
  if (Spawn) place_cards();
}

void KeySpawner::SaveColorKey() {
  for (KeyColor c : kKeyColors) store_int(prefs(), keys::kColorPicked[index_of(c)], record(c));
}

void KeySpawner::firstKeyHintedSave() { store_int(prefs(), keys::kFirstKeyHinted, firstKeyHinted); }

void KeySpawner::LoadColorKey() {
  for (KeyColor c : kKeyColors)
    record(c) = read_int_if_stored(prefs(), keys::kColorPicked[index_of(c)], record(c));
}

void KeySpawner::LoadSpawnIndex() {
  for (int s = 0; s < kSlots; ++s)
    spawn_index(s) = read_int_if_stored(prefs(), keys::kSpawnIndex[s], spawn_index(s));
}

// Each slot draws from its own list, whose length sets the upper bound, and the result is stored
// at once for the later nights.
void KeySpawner::GenerateSpawnIndex() {
  for (int s = 0; s < kSlots; ++s) {
    const int count = static_cast<int>(spawn_points(s).size());
    spawn_index(s) = random().range_int(0, count);  // an empty list gives 0
    store_int(prefs(), keys::kSpawnIndex[s], spawn_index(s));
  }
}

void KeySpawner::SpawnColorKey() {
  for (KeyColor c : kKeyColors) {
    // Only a record of exactly 1 hides a card; other values leave it as the level has it.
    if (record(c) != 1) continue;
    // The record's colour has to be translated before KeyCards is indexed. Orange, for example, is
    // in slot 7, so its card is found only if the list has at least eight entries.
    const int slot = slot_of(c);
    GameObject* card = slot < static_cast<int>(KeyCards.size()) ? KeyCards[slot].get() : nullptr;
    if (!card) {
      log_warning("KeySpawner: no key card in slot " + std::to_string(slot) + " to hide (" +
                  key_color_name(c) + ")");
      continue;
    }
    // The card is only deactivated and stays in KeyCards, so place_cards may still move it
    // afterwards.
    card->set_active(false);
  }
}

// Level data that breaks the spawner's limits (a short card list, an empty or shrunken point
// list) leaves that card where the level put it, with a warning, rather than reading past a list.
void KeySpawner::place_cards() {
  for (int s = 0; s < kSlots; ++s) {
    const std::string which = "KeySpawner: the card in slot " + std::to_string(s);
    GameObject* card = s < static_cast<int>(KeyCards.size()) ? KeyCards[s].get() : nullptr;
    if (!card) {
      log_warning(which + " is missing; nothing to place");
      continue;
    }
    const std::vector<Obj>& points = spawn_points(s);
    const int index = spawn_index(s);
    // The range tests come first because points[index] may be read only once they hold. With a
    // stored index of 5 and a list of 4 points, the second test is true and the point is not
    // touched.
    if (index < 0 || index >= static_cast<int>(points.size()) || !points[index].get()) {
      log_warning(which + " stays where the level put it: spawn index " + std::to_string(index) +
                  " names no point of SpawnPoint" + std::to_string(s + 1) + " (" +
                  std::to_string(points.size()) + " points)");
      continue;
    }
    card->transform().set_position(points[index]->transform().position());
  }
}

}  // namespace ny
