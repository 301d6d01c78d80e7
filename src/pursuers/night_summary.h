// The line under the win and lose panels' titles: which night it is, how long the player has
// been in the yard this night, how many cards are in the lock and how many shots were fired.
// It sits on an object that is there all night and fills each label as its panel appears.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class NightSummary : public Component {
  NY_COMPONENT(NightSummary)
 public:
  std::vector<Ref<Text>> Labels;

  // The summary of a night: "NIGHT 3  ·  4:05 IN THE YARD  ·  5 OF 8 CARDS  ·  2 SHOTS".
  static std::string line(int night, double seconds, int cards, int shots);

  void created() override;
  void update() override;

 private:
  double started_ = 0;
  std::vector<bool> filled_;
};

}  // namespace ny
