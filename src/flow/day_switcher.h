// The day counter: keeps the night number, stores it, shows it as "NIGHT " and the number,
// reports each level launch, and ends a night after a catch: 5 s later it asks for a rewarded
// video whose reward starts the next night, or after the fifth night shows the lose screen.
//
// When no video grants the reward (none was ready, or the player closed it early), the caught
// player is not left frozen: once the ad controller's panels are gone, WayOnPanel offers the
// ways on (watch a video to go on, which asks again and says when none is ready; try again;
// back to the menu), with the cursor free on the desktop.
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
  Obj WayOnPanel;         // optional: the caught player's ways on
  Ref<Text> WayOnStatus;  // optional: on the panel, says when no video is ready

  // The panel's watch-a-video control: asks for the night's video again.
  void WatchVideoToGoOn();
  // Asked for the night's video and still waiting for its reward.
  bool awaiting_reward() const { return _askedForVideo; }

  void DaySave();
  void DaySwitch();
  void StartNewDay();

  void created() override;
  void first_run() override;
  void update() override;

 private:
  void _CallStartNewDay();
  void show_way_on(bool on);
  Obj Player;
  bool _askedForVideo = false;
  bool _noVideoLastAsk = false;
};

}  // namespace ny
