// The program's audio for one run, in one object: it opens the device (OpenAL Soft when sound is
// wanted; the null device headless, or after one warning line when no sound device opens), points
// the clip library at the sound folder and updates audio at the end of every frame of the world.
// When it ends, the null device takes over, so the sound card is let go while the process is
// still whole rather than during its teardown.
#pragma once

#include <string>

namespace ny {

class World;

class AudioSession {
 public:
  // Make it before the first scene loads: level data looks its clips up in `sounds_dir`.
  AudioSession(World& world, bool want_sound, const std::string& sounds_dir);
  ~AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;
};

}  // namespace ny
