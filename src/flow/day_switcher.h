// The day counter: keeps the night number, stores it, shows it as "NIGHT " and the number,
// reports each level launch, and ends a night after a catch: 5 s later it asks for a rewarded
// video whose reward starts the next night, or after the fifth night shows the lose screen.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class DaySwitcher : public Component {
  NY_COMPONENT(DaySwitcher)
 public:
  static constexpr int kLastNight = 5;

  int Day = 1;
  Ref<Text> DayText;  // optional
  Obj LoseScreen;

  void DaySave();
  void DaySwitch();
  void StartNewDay();

  void created() override;
  void first_run() override;

 private:
  void _CallStartNewDay();
  Obj Player;
};

}  // namespace ny
