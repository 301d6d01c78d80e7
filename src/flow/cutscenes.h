// The intro flight over the yard on the first night. The flight itself is the animation of the
// cutscene object; this watches its state: while it plays ("Do", "Do1") the player and the game
// manager are hidden, when it ends ("End", "End1") they come back, once. A click offers the skip
// button for 3 s (a hint says so while the flight plays and no offer shows); skipping jumps the
// animation to "End". Once the flight is over and no skip offer is showing, the cutscene object
// switches itself off, as it does at once on any later night.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace ny {

class Animator;

class Cutscenes : public Component {
  NY_COMPONENT(Cutscenes)
 public:
  Obj SkipButton;
  Obj SkipHint;  // optional: a label saying a click (a tap) offers the skip, while it can

  void SkipOn();
  Routine SkipOff();
  void SkipCutscene();

  bool called() const { return Called; }
  bool skip_offered() const { return skipdelay; }

  void first_run() override;
  void update() override;
  // Switched off (its flight over): a skip offer still showing goes with it.
  void on_disable() override;

 private:
  bool pc_controls() const;
  void EndSkipOffer();

  Ref<Animator> animator;
  Obj Player;
  Obj GameManager;
  Obj ActionButton;
  Obj DayAnnounceBlackScreen;
  bool Called = false;
  bool skipdelay = false;
};

}  // namespace ny
