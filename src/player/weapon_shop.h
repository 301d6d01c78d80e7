// The menu's weapon panel: one row per weapon level with its name and the bullets a night
// starts with, the stored level marked, and a line that says how to get the next one.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class WeaponShop : public Component {
  NY_COMPONENT(WeaponShop)
 public:
  std::vector<std::string> Names;  // level data, one per level
  std::vector<Ref<Text>> Rows;     // row i shows level i + 1
  Ref<Text> Current;               // optional: "YOUR WEAPON: ..."
  int LevelOneBullets = 5;

  // The row text of a level; the stored level is marked.
  std::string row(int level, int current) const;

  void on_enable() override;
};

}  // namespace ny
