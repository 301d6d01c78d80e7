// The weapon level, 1 to 5: shows that level's gun in the player's hands and a preview of the
// next one, and raises the level by one for each rewarded video watched. The level is stored,
// so a new night or a restart keeps it until the menu wipes the run. The gun reads it when it
// first runs to set the starting bullets.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class GunEquip : public Component {
  NY_COMPONENT(GunEquip)
 public:
  static constexpr int kTopLevel = 5;

  // The bullets a night starts with at a weapon level: 10, 15, 20 and 25 for levels 2 to 5;
  // level 1 (or any other value) keeps the gun's own count.
  static int starting_bullets(int level, int level_one_count);

  std::vector<Obj> CurrentGun;  // entry i is the gun of level i + 1
  std::vector<Obj> NextGun;     // entry i is shown while NextIndex is i + 1; may be empty
  int CurrentIndex = 1;
  int NextIndex = 2;

  // Asks the ad controller for a rewarded video whose reward is _Upgrade.
  void Upgrade();
  // The reward: one level up, stored at once and reported to the game's server.
  void _Upgrade();

  void created() override;
  void first_run() override;
  // The desktop's upgrade key (U): the cursor is locked while playing, so the on-screen
  // control cannot be clicked.
  void update() override;
};

}  // namespace ny
