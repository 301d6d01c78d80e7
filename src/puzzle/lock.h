// The colour lock: the player brings it the key in hand, which lights that colour's door lamp,
// flashes the green light, empties the hand and counts the delivery. Eight deliveries unlock the
// locked doors. The lamp states and the count are stored so they carry over between nights.
#pragma once

#include "platform/core/component.h"
#include "puzzle/key_color.h"

namespace ny {

class Lock : public Component {
  NY_COMPONENT(Lock)
 private:
  Obj ActionButton;
  Obj ActionButtonParrent;  // touch controls: the object named "Controls"
  bool Active = false;      // the player is within reach
  Obj Player;

 public:
  int KeyCards = 0;       // colours delivered so far in this run, each counted once
  int lit_lamps() const;  // door lamps lit (colours delivered)

 private:
  Obj KeyMark;  // named "KeyMark", found only if shown when the lock first runs

 public:
  Obj GreenLight;
  Obj Hint;       // optional: the no-key hint
  Obj CountHint;  // optional: a hint whose label tells how many cards are in, on each delivery

 private:
  Obj HintsParent;  // desktop controls: the object named "Hints"

 public:
  Obj RedLamp;
  Obj OrangeLamp;
  Obj YellowLamp;
  Obj GreenLamp;
  Obj CyanLamp;
  Obj BlueLamp;
  Obj PurpleLamp;
  Obj PinkLamp;
  // Lamp states: 1 = that colour has been delivered and its door lamp is lit.
  int redLamp = 0;
  int orangeLamp = 0;
  int yellowLamp = 0;
  int greenLamp = 0;
  int cyanLamp = 0;
  int blueLamp = 0;
  int purpleLamp = 0;
  int pinkLamp = 0;

  void DoSmthng();
  void LampOn();
  void SaveKey();
  void LoadKey();

  void created() override;
  void first_run() override;
  void update() override;
  void trigger_enter(Component& other) override;
  void trigger_leave(Component& other) override;

  int& lamp_state(KeyColor c);
  int lamp_state(KeyColor c) const;
  Obj& lamp_object(KeyColor c);
  bool in_reach() const { return Active; }

 private:
  void _OnClick();
  Routine LightOff();
  void show_count();
  void SaveDoorLamp();
  void LoadDoorLamp();
};

}  // namespace ny
