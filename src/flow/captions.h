// Captions for the sounds that matter to play (the player's captions option): a few lines at
// the foot of the screen, "[Train horn, left]", from the table in data/captions.json. Looping
// sounds are captioned while they play within their range; other sounds for a few seconds after
// they start. The side is the sound's direction from the camera.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class Captions : public Component {
  NY_COMPONENT(Captions)
 public:
  float Seconds = 2.5f;  // how long a sound that is not a loop stays captioned

  void first_run() override;
  void update() override;

 private:
  struct Shown {
    std::string line;
    double until;
  };
  std::string line_for(const std::string& caption, glm::vec3 at, bool spatial) const;

  std::map<std::string, std::string> table_;
  std::vector<Shown> recent_;
  std::uint64_t seen_ = 0;
  Ref<Text> text_;
};

}  // namespace ny
