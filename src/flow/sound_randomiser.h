// Plays one clip, chosen at random from its list, once when it first runs.
#pragma once

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"

namespace ny {

class SoundRandomiser : public Component {
  NY_COMPONENT(SoundRandomiser)
 public:
  Ref<AudioSource> _as;
  std::vector<ClipPtr> audioArray;
  void first_run() override;
};

}  // namespace ny
