// The player's gun: an aim ray from the camera, a shot on the left mouse button (desktop) or the
// touch fire control, a bullet count on the HUD. A live shot hurts the monster under the aim,
// plays the muzzle effect and wakes every train the player stands near; without bullets the
// trigger only clicks. Live shots are at least ShootDelayTime apart. Bullets are never refilled
// within a night; the weapon level sets the count at the start. A click is a shot only when the
// game had the mouse before it: the click that closes a panel (CONTINUE, RESUME) or that takes
// the cursor back is not one.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/level/field_types.h"
#include "platform/physics/layer_mask.h"
#include "platform/ui/text.h"

namespace ny {

class Animator;

class Gun : public Component {
  NY_COMPONENT(Gun)
 public:
  Ref<Animator> m_Animator;
  TemplateRef ShootEffect;
  Obj ShootEffectPosition;
  TemplateRef ClickSound;
  Ref<Text> BulletCounter;
  int Bullets = 5;
  float Range = 20;
  float ShootDelayTime = 0.5f;
  LayerMask IgnoreRaycast;
  Obj Ray;
  Obj Stalker;
  bool ShootDelay = false;
  Obj Enemy;   // the circle train, looked up at each live shot
  Obj Enemy1;  // the routed train
  Obj GameManager;

  void Shoot();
  int shots() const { return shots_; }  // live shots this night (the end panels' summary)

  void first_run() override;
  void update() override;

 private:
  bool mouse_aims() const;
  bool aimed_last_frame_ = false;  // mouse_aims() at the end of the previous frame
  Routine ShootDelayRoutine();
  void effect_at_muzzle(const ObjectTemplate& tmpl);
  void alert(const char* tag, Obj& slot);
  int shots_ = 0;
};

}  // namespace ny
