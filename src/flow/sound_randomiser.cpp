/*
 * Draws an index into the clip list, sets that clip on the audio source and plays it as a
 * one-shot.
 */
#include "flow/sound_randomiser.h"

#include "platform/core/random.h"
#include "platform/level/fields/audio.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(SoundRandomiser) {
  c.field("_as", &SoundRandomiser::_as).field("audioArray", &SoundRandomiser::audioArray);
}

void SoundRandomiser::first_run() {
  // Without clips there is nothing to draw, and the source is left as it was.
  if (audioArray.empty()) return;
  const int i = random().range_int(0, static_cast<int>(audioArray.size()));
  const ClipPtr& chosen = audioArray[static_cast<std::size_t>(i)];
  _as->set_clip(chosen);
  _as->play_one_shot(chosen);
}

}  // namespace ny
