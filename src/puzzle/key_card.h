// A colour key card lying in the yard. While the player is within its reach the action control
// shows, and pressing it (or E) picks the card up if the hand is empty: the hand, the spawner's
// record and the store take the colour, the card's key lamp goes dark and the card disappears.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/level/field_types.h"
#include "puzzle/key_color.h"

namespace ny {

class KeyCard : public Component {
  NY_COMPONENT(KeyCard)
 public:
  std::vector<Obj> Lamp;  // entry 0: this card's key lamp (a ColorLamp)
  Obj MaterialObject;     // its renderer's material takes the card's colour

 private:
  Obj ActionButton;
  Obj ActionButtonParrent;  // touch controls: the object named "Controls"
  Obj Player;
  bool Active = false;  // the player is within reach

 public:
  TemplateRef PickUpSound;  // optional

 private:
  Obj pickUpSound;  // the copy made at the last pick-up
  Obj KeySpawner;   // tagged "KeySpawner"

 public:
  std::vector<Obj> Hint;  // entry 0: the first-key hint or none; entry 1: the hand-full hint

 private:
  Obj HintsParent;  // desktop controls: the object named "Hints"

 public:
  bool red = false;
  bool orange = false;
  bool yellow = false;
  bool green = false;
  bool cyan = false;
  bool blue = false;
  bool purple = false;
  bool pink = false;

  void DoSmthng();

  void first_run() override;
  void update() override;
  void trigger_enter(Component& other) override;
  void trigger_leave(Component& other) override;

  bool has_color(KeyColor c) const;
  bool in_reach() const { return Active; }
  Obj last_pick_up_sound() const { return pickUpSound; }

 private:
  void _OnClick();
  Obj hint(std::size_t entry) const;
};

}  // namespace ny
