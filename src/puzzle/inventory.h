// The player's hand: which colour of key card is carried (at most one at a time) and whether a key
// is in hand, kept in the store across scene loads, with the key marker shown while one is held.
#pragma once

#include "platform/core/component.h"
#include "puzzle/key_color.h"

namespace ny {

class Inventory : public Component {
  NY_COMPONENT(Inventory)
 public:
  // Carried keys: 1 = that colour is in hand and not yet delivered.
  int Red = 0;
  int Orange = 0;
  int Yellow = 0;
  int Green = 0;
  int Cyan = 0;
  int Blue = 0;
  int Purple = 0;
  int Pink = 0;
  int KeyInHand = 0;  // 1 = holding a key card; the colour is the carried field at 1
  Obj KeyMark;        // optional

  void SaveKey();

  void first_run() override;

  int& carried(KeyColor c);
  int carried(KeyColor c) const;

 private:
  void show_key_mark();
};

}  // namespace ny
