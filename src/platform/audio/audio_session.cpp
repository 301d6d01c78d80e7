/*
 * The session holds no state of its own: it sets up the shared clip library and audio system, and
 * ending it withdraws the device.
 */
#include "platform/audio/audio_session.h"

#include "platform/audio/audio_system.h"
#include "platform/audio/device_open.h"

namespace ny {

AudioSession::AudioSession(World& world, bool want_sound, const std::string& sounds_dir) {
  ClipLibrary::instance().set_folders({sounds_dir});
  AudioSystem::current().use_device(open_audio_device(want_sound));
  hook_audio_into(world);
}

AudioSession::~AudioSession() { AudioSystem::current().use_device(nullptr); }

}  // namespace ny
