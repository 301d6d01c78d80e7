// Places the eight key cards: on the first night of a run it draws each card's spawn point from
// that card's own list and stores the choice; later nights reuse the stored choices and hide the
// cards already picked up. It also keeps two pieces of run state the cards and key lamps share:
// a pick-up record per colour and whether the first-key hint has been shown.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "puzzle/key_color.h"

namespace ny {

class KeySpawner : public Component {
  NY_COMPONENT(KeySpawner)
 public:
  // Spawn point list N holds the candidate points of the card in slot N - 1 of KeyCards.
  std::vector<Obj> SpawnPoint1;
  std::vector<Obj> SpawnPoint2;
  std::vector<Obj> SpawnPoint3;
  std::vector<Obj> SpawnPoint4;
  std::vector<Obj> SpawnPoint5;
  std::vector<Obj> SpawnPoint6;
  std::vector<Obj> SpawnPoint7;
  std::vector<Obj> SpawnPoint8;
  // Slots: Red, Cyan, Blue, Yellow, Green, Purple, Pink, Orange (not the KeyColor order).
  std::vector<Obj> KeyCards;
  int SpawnIndex1 = 0;
  int SpawnIndex2 = 0;
  int SpawnIndex3 = 0;
  int SpawnIndex4 = 0;
  int SpawnIndex5 = 0;
  int SpawnIndex6 = 0;
  int SpawnIndex7 = 0;
  int SpawnIndex8 = 0;

 private:
  Obj Manager;  // the object tagged "GameManager", with the day counter

 public:
  bool Spawn = false;
  int firstKeyHinted = 0;
  // Pick-up records: 1 = that colour's card has been picked up in this run.
  int Red = 0;
  int Orange = 0;
  int Yellow = 0;
  int Green = 0;
  int Cyan = 0;
  int Blue = 0;
  int Purple = 0;
  int Pink = 0;

  void SaveColorKey();
  void firstKeyHintedSave();

  void created() override;
  void first_run() override;

  int& record(KeyColor c);
  int record(KeyColor c) const;
  // Slot N - 1 of the slot table: its spawn point list and its index field.
  std::vector<Obj>& spawn_points(int slot);
  int& spawn_index(int slot);
  static int slot_of(KeyColor c);
  static KeyColor color_in_slot(int slot);

 private:
  void LoadColorKey();
  void LoadSpawnIndex();
  void GenerateSpawnIndex();
  void SpawnColorKey();
  void place_cards();
};

}  // namespace ny
