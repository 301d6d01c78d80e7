/*
 * Carries out the channel state machine's backend calls with OpenAL sources and buffers. open()
 * opens the device, makes its context current and tries to set up the reverb before it constructs
 * the object, so the methods can count on a current context. Channel and buffer ids are translated
 * to OpenAL names through the maps in Al, and released sources wait in a spare list for the next
 * channel. The destructor undoes this in dependency order: sources, buffers, reverb, context,
 * device.
 */
#include "platform/audio/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/core/log.h"

namespace ny {
namespace {

// Raised by open() and lowered by the destructor. It is tested before anything is opened, because
// making a second context current would divert the first device's al calls to it.
bool g_device_open = false;

// Reads and clears OpenAL's error flag; logs what failed.
bool al_ok(const char* what) {
  // OpenAL holds an error until it is read, so one left by an earlier call would be blamed on this
  // step. Callers that act on the result clear the flag beforehand.
  const ALenum err = alGetError();
  if (err == AL_NO_ERROR) return true;
  const ALchar* text = alGetString(err);
  log_error(std::string("audio: OpenAL ") + what + " failed: " + (text ? text : "unknown error"));
  return false;
}

// Probing for a device, the sound libraries under OpenAL Soft (ALSA above all) write their own
// complaints to stderr when there is no sound card; the game says it once, in its own words.
// Whoever wants those details sets ALSOFT_LOGLEVEL, and is then left to read them. A device is
// opened at start, before other threads write to stderr, so no line of theirs is swallowed.
class QuietStderr {
 public:
  QuietStderr() {
    if (std::getenv("ALSOFT_LOGLEVEL")) return;
    // Pushes out text already buffered, which would otherwise be written after the switch and end
    // up in /dev/null.
    std::fflush(stderr);
    // Keeps a second descriptor on the real stderr, which the destructor needs to put it back.
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If any step fails, stderr stays as it was, and saved_ at -1 tells the destructor there is
    // nothing to restore.
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
      if (null >= 0) ::close(null);
      if (saved_ >= 0) ::close(saved_);
      saved_ = -1;
      return;
    }
    ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    // Flushes while stderr still points at /dev/null, so buffered complaints do not surface after
    // the restore.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor twice.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string describe(const std::string& device_name) {
  return device_name.empty() ? std::string("the default sound device")
                             : "the sound device '" + device_name + "'";
}

}  // namespace

// Keeps OpenAL's types out of the header. It has no destructor of its own: ~OpenAlDevice releases
// the handles held here.
struct OpenAlDevice::Al {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name;
  std::map<AudioBufferId, ALuint> buffers;
  std::map<ChannelId, ALuint> sources;
  std::vector<ALuint> spare_sources;  // reused for one-shots rather than made anew each time
  bool can_tell_disconnect = false;
  // Limits the disconnect error to one line, since the check is repeated on every update.
  bool told_disconnect = false;
  // The shed's echo through the effects extension (EFX): one reverb in one slot that every
  // source sends to; the slot's gain is the amount.
  ALuint reverb_effect = 0;
  // Zero means there is no reverb; the other methods test this before they touch the slot or its
  // functions.
  ALuint reverb_slot = 0;
  // The effect functions belong to an extension, so they are looked up at run time and stay null
  // without it.
  LPALGENEFFECTS gen_effects = nullptr;
  LPALDELETEEFFECTS delete_effects = nullptr;
  LPALEFFECTI effecti = nullptr;
  LPALEFFECTF effectf = nullptr;
  LPALGENAUXILIARYEFFECTSLOTS gen_slots = nullptr;
  LPALDELETEAUXILIARYEFFECTSLOTS delete_slots = nullptr;
  LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
  LPALAUXILIARYEFFECTSLOTF slotf = nullptr;

  // Sets up the reverb completely or not at all: without the extension, with a function missing or
  // after a failed call, both names end up 0 and sounds play dry. The context must already be
  // current.
  void make_reverb() {
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX") != ALC_TRUE) return;
    const auto proc = [](const char* fn) { return alGetProcAddress(fn); };
    gen_effects = reinterpret_cast<LPALGENEFFECTS>(proc("alGenEffects"));
    delete_effects = reinterpret_cast<LPALDELETEEFFECTS>(proc("alDeleteEffects"));
    effecti = reinterpret_cast<LPALEFFECTI>(proc("alEffecti"));
    effectf = reinterpret_cast<LPALEFFECTF>(proc("alEffectf"));
    gen_slots = reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(proc("alGenAuxiliaryEffectSlots"));
    delete_slots =
        reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(proc("alDeleteAuxiliaryEffectSlots"));
    sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(proc("alAuxiliaryEffectSloti"));
    slotf = reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(proc("alAuxiliaryEffectSlotf"));
    if (!gen_effects || !delete_effects || !effecti || !effectf || !gen_slots || !delete_slots ||
        !sloti || !slotf)
      return;
    // Drops older errors so that the check at the end judges these calls alone.
    alGetError();
    gen_effects(1, &reverb_effect);
    effecti(reverb_effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    // A small room of corrugated sheet: short, bright, close reflections.
    effectf(reverb_effect, AL_REVERB_GAIN, 0.7f);
    effectf(reverb_effect, AL_REVERB_DECAY_TIME, 1.3f);
    effectf(reverb_effect, AL_REVERB_DECAY_HFRATIO, 0.7f);
    effectf(reverb_effect, AL_REVERB_REFLECTIONS_GAIN, 0.6f);
    effectf(reverb_effect, AL_REVERB_REFLECTIONS_DELAY, 0.01f);
    effectf(reverb_effect, AL_REVERB_LATE_REVERB_GAIN, 1.4f);
    effectf(reverb_effect, AL_REVERB_LATE_REVERB_DELAY, 0.02f);
    gen_slots(1, &reverb_slot);
    sloti(reverb_slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(reverb_effect));
    // Silent until set_reverb raises the gain.
    slotf(reverb_slot, AL_EFFECTSLOT_GAIN, 0.f);
    if (alGetError() != AL_NO_ERROR) {
      if (reverb_slot) delete_slots(1, &reverb_slot);
      if (reverb_effect) delete_effects(1, &reverb_effect);
      reverb_slot = reverb_effect = 0;
    }
  }
  // Needed once per source, when it is generated; the routing stays with the source when it is
  // reused.
  void send_to_reverb(ALuint source) const {
    if (reverb_slot)
      alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverb_slot), 0,
                 AL_FILTER_NULL);
  }

  // Gives 0 for an unknown id. That is no valid source name, so OpenAL reports an error instead of
  // changing another channel's source.
  ALuint source(ChannelId id) const {
    auto it = sources.find(id);
    return it == sources.end() ? 0 : it->second;
  }
};

std::unique_ptr<OpenAlDevice> OpenAlDevice::open(const std::string& device_name) {
  std::string why;
  auto device = open(device_name, why);
  if (!device) log_warning("audio: " + why);
  return device;
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::open(const std::string& device_name, std::string& why) {
  if (g_device_open) {
    why = "an OpenAL device is already open; cannot open " + describe(device_name);
    return nullptr;
  }
  ALCdevice* device = nullptr;
  {
    const QuietStderr quiet;
    // A null name asks OpenAL for the default device.
    device = alcOpenDevice(device_name.empty() ? nullptr : device_name.c_str());
  }
  if (!device) {
    why = "cannot open " + describe(device_name) + " (no sound card or sound server?)";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    why = "cannot start playback on " + describe(device_name);
    // The context goes first, because a device cannot be closed while it still has one.
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  auto al = std::make_unique<Al>();
  al->device = device;
  al->context = context;
  // The name OpenAL reports, which also tells the log what the default device turned out to be.
  const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
  al->name = specifier ? specifier : device_name;
  al->can_tell_disconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
  al->make_reverb();
  alGetError();
  // Gain falls as reference distance over distance, with the distance held between the reference
  // and the maximum. With a reference of 1 and OpenAL's default rolloff, a mono source 4 units
  // away plays at 0.25; inside 1 unit it gets no louder, and past the maximum no quieter.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  al_ok("distance model");
  g_device_open = true;
  log_info("audio: playing through OpenAL on '" + al->name + "'");
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(al)));
}

OpenAlDevice::OpenAlDevice(std::unique_ptr<Al> al) : al_(std::move(al)) {}

bool OpenAlDevice::has_reverb() const { return al_->reverb_slot != 0; }

// The slot is given reverb() as the base class reports it after the call, not the raw argument.
// Without a slot, only the base class hears of the amount.
void OpenAlDevice::set_reverb(float amount) {
  AudioDevice::set_reverb(amount);
  if (al_->reverb_slot) al_->slotf(al_->reverb_slot, AL_EFFECTSLOT_GAIN, reverb());
}

OpenAlDevice::~OpenAlDevice() {
  // Puts sources in use together with the spare ones, so a single loop releases both.
  for (auto& [id, source] : al_->sources) al_->spare_sources.push_back(source);
  for (ALuint source : al_->spare_sources) {
    alSourceStop(source);
    // OpenAL refuses to delete a buffer that is attached to a source, so each source lets go
    // before the buffers are deleted below.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
  }
  for (auto& [id, buffer] : al_->buffers) alDeleteBuffers(1, &buffer);
  if (al_->reverb_slot) al_->delete_slots(1, &al_->reverb_slot);
  if (al_->reverb_effect) al_->delete_effects(1, &al_->reverb_effect);
  al_ok("release");
  forget_everything();
  // A context should not be current when it is destroyed, and it must be gone before the device
  // closes.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(al_->context);
  alcCloseDevice(al_->device);
  g_device_open = false;
}

const std::string& OpenAlDevice::device_name() const { return al_->name; }

bool OpenAlDevice::backend_create_buffer(AudioBufferId id, const PcmData& pcm) {
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (!al_ok("buffer creation")) return false;
  // The upload size below is in bytes over all channels: one second of stereo at 22050 Hz is 44100
  // samples, or 88200 bytes.
  const ALenum format = pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(buffer, format, pcm.samples.data(),
               static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.sample_rate);
  if (!al_ok("buffer upload")) {
    // Frees the name that was generated but never filled, and clears any error from doing so. The
    // id is not entered in the map.
    alDeleteBuffers(1, &buffer);
    alGetError();
    return false;
  }
  al_->buffers[id] = buffer;
  return true;
}

void OpenAlDevice::backend_destroy_buffer(AudioBufferId id) {
  auto it = al_->buffers.find(id);
  if (it == al_->buffers.end()) return;
  // Works only once no source has this buffer attached, so channels must drop it first.
  alDeleteBuffers(1, &it->second);
  al_ok("buffer release");
  al_->buffers.erase(it);
}

// A spare source arrives stopped and without a buffer, but keeps its former gain, position and
// other properties until backend_apply overwrites them.
bool OpenAlDevice::backend_create_channel(ChannelId id) {
  ALuint source = 0;
  if (!al_->spare_sources.empty()) {
    source = al_->spare_sources.back();
    al_->spare_sources.pop_back();
  } else {
    alGetError();
    alGenSources(1, &source);
    // OpenAL can run out of sources; the caller then gets false and no map entry exists for the
    // id.
    if (!al_ok("source creation")) return false;
    al_->send_to_reverb(source);
  }
  al_->sources[id] = source;
  return true;
}

void OpenAlDevice::backend_destroy_channel(ChannelId id) {
  auto it = al_->sources.find(id);
  if (it == al_->sources.end()) return;
  // The stop comes first because a buffer cannot be detached from a playing or paused source.
  // Detaching it also lets the buffer be deleted while the source sits in the spare list.
  alSourceStop(it->second);
  alSourcei(it->second, AL_BUFFER, 0);
  al_ok("source release");
  al_->spare_sources.push_back(it->second);
  al_->sources.erase(it);
}

void OpenAlDevice::backend_set_buffer(ChannelId id, AudioBufferId buffer) {
  const ALuint source = al_->source(id);
  auto it = al_->buffers.find(buffer);
  // An unknown buffer id, 0 included unless it was registered, becomes OpenAL's buffer 0, which
  // detaches whatever was there.
  const ALuint al_buffer = it == al_->buffers.end() ? 0 : it->second;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(al_buffer));
  al_ok("attaching a buffer");
}

void OpenAlDevice::backend_apply(ChannelId id, const ChannelParams& p) {
  const ALuint source = al_->source(id);
  // Every property is sent each time, whichever one changed, so nothing from a reused source's
  // last channel survives.
  alSourcef(source, AL_GAIN, p.gain);
  alSourcef(source, AL_PITCH, p.pitch);
  alSource3f(source, AL_POSITION, p.position.x, p.position.y, p.position.z);
  alSourcei(source, AL_SOURCE_RELATIVE, p.head_relative ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_REFERENCE_DISTANCE, p.reference_distance);
  alSourcef(source, AL_MAX_DISTANCE, p.max_distance);
  alSourcei(source, AL_LOOPING, p.looping ? AL_TRUE : AL_FALSE);
  al_ok("setting voice properties");
}

void OpenAlDevice::backend_start(ChannelId id, double offset) {
  const ALuint source = al_->source(id);
  // An offset set on a stopped source is applied by the play that follows.
  if (offset > 0.0) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
  // Play on a stopped source begins at the start, which is why a zero offset needs no call.
  alSourcePlay(source);
  al_ok("play");
}

void OpenAlDevice::backend_pause(ChannelId id) {
  alSourcePause(al_->source(id));
  al_ok("pause");
}

void OpenAlDevice::backend_resume(ChannelId id) {
  // On a paused source, play carries on from where it stopped; on one already playing it would
  // start over.
  alSourcePlay(al_->source(id));
  al_ok("resume");
}

void OpenAlDevice::backend_stop(ChannelId id) {
  alSourceStop(al_->source(id));
  al_ok("stop");
}

void OpenAlDevice::backend_seek(ChannelId id, double seconds) {
  alSourcef(al_->source(id), AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
  al_ok("seek");
}

double OpenAlDevice::backend_offset(ChannelId id) const {
  // Reads as the beginning if the query fails.
  ALfloat seconds = 0.0f;
  alGetSourcef(al_->source(id), AL_SEC_OFFSET, &seconds);
  return seconds;
}

bool OpenAlDevice::backend_finished(ChannelId id) const {
  // Preset to stopped, so a failed query ends the channel instead of leaving it playing forever. A
  // paused source reports its own state and does not count as finished.
  ALint state = AL_STOPPED;
  alGetSourcei(al_->source(id), AL_SOURCE_STATE, &state);
  return state == AL_STOPPED || state == AL_INITIAL;
}

void OpenAlDevice::backend_set_listener(const Listener& l) {
  // OpenAL expects the forward vector first, then up.
  const ALfloat orientation[6] = {l.forward.x, l.forward.y, l.forward.z, l.up.x, l.up.y, l.up.z};
  alListener3f(AL_POSITION, l.position.x, l.position.y, l.position.z);
  alListenerfv(AL_ORIENTATION, orientation);
  al_ok("placing the listener");
}

void OpenAlDevice::backend_set_master_gain(float gain) {
  alListenerf(AL_GAIN, gain);
  al_ok("master gain");
}

// Sources advance on OpenAL's own clock, so the time step is ignored and the update is used to
// poll for a lost device.
void OpenAlDevice::backend_update(double) {
  if (!al_->can_tell_disconnect || al_->told_disconnect) return;
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(al_->device, ALC_CONNECTED, 1, &connected);
  if (connected == ALC_FALSE) {
    al_->told_disconnect = true;
    log_error("audio: the sound device '" + al_->name +
              "' was disconnected; the game goes on without sound");
  }
}

}  // namespace ny
