/*
 * Finds sounds by name, loads their samples and shares one device among the registered sources and
 * listeners. A clip from the library holds no samples until pcm() is first called; then its
 * folders are tried in order, and the game's recipe after them. The audio system makes a device
 * buffer from a clip on first use. It keeps its own copy of volume, mix, reverb, pause and
 * listener pose, so use_device can set up another device the same way. The field reader at the end
 * turns names in level data into clips.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/audio_source.h"
#include "platform/audio/device_null.h"
#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"
#include "platform/core/finite.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/fields/audio.h"

namespace ny {

namespace {

std::string wav_name(std::string_view name) { return std::string(name) + ".wav"; }

bool has_recipe(std::string_view name) {
  const std::string file = wav_name(name);
  for (const GameSound& s : game_sounds())
    if (s.file_name == file) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- clips

const PcmData& AudioClip::pcm() const {
  if (!loaded_) ClipLibrary::load(*this);
  return pcm_;
}

void ClipLibrary::set_folders(std::vector<std::string> folders) {
  folders_ = std::move(folders);
  cache_.clear();
}

void ClipLibrary::clear() { cache_.clear(); }

// "step.01" passes; "../step" fails on its leading dot and "a/b" on the slash, which is not among
// the allowed characters. Names over 128 bytes are refused too.
bool ClipLibrary::valid_name(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ' ';
  });
}

bool ClipLibrary::exists(std::string_view name) const {
  if (!valid_name(name)) return false;
  if (cache_.count(name)) return true;
  // With an error code the file check does not throw: a folder that cannot be read counts as not
  // having the file.
  std::error_code ec;
  for (const auto& f : folders_)
    if (std::filesystem::is_regular_file(std::filesystem::path(f) / wav_name(name), ec))
      return true;
  return has_recipe(name);
}

ClipPtr ClipLibrary::get(std::string_view name) {
  // Names reach the cache only after passing exists, so a hit needs no further check.
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (!exists(name)) {
    log_error("audio: no sound named \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::string(name), folders_);
  cache_[clip->name()] = clip;
  return clip;
}

void ClipLibrary::load(const AudioClip& clip) {
  // Set before anything is read, so a sound that fails is not tried, or reported, again on each
  // use.
  clip.loaded_ = true;
  std::error_code ec;
  for (const auto& f : clip.folders_) {
    const auto path = std::filesystem::path(f) / wav_name(clip.name_);
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::string error;
    if (load_wav_file(path, clip.pcm_, error)) {
      // A file can parse and still hold sound that pcm_problem rejects. Its samples are then
      // dropped, and the search goes on with the next folder.
      const std::string problem = pcm_problem(clip.pcm_);
      if (problem.empty()) return;
      error = path.string() + ": the sound " + problem;
      clip.pcm_ = PcmData{};
    }
    log_warning("audio: " + error + "; the file is skipped");
  }
  if (auto pcm = make_game_sound(wav_name(clip.name_))) {
    clip.pcm_ = std::move(*pcm);
    return;
  }
  log_error("audio: sound \"" + clip.name_ + "\" could not be read; it stays silent");
  clip.pcm_ = PcmData{};
}

// ---------------------------------------------------------------- the system

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device)
    : device_(device ? std::move(device) : std::make_unique<NullDevice>()) {}

AudioSystem::~AudioSystem() {
  // Components that outlive their system (a world torn down after it) must not reach a device
  // that is gone.
  for (AudioSource* s : sources_) s->forget_system();
  for (AudioListener* l : listeners_) l->system_ = nullptr;
  // Runs in the destructor's body because device_ is still alive here; members are destroyed after
  // it.
  release_buffers();
}

AudioSystem& Component::audio() const { return service<AudioSystem>(); }

void AudioSystem::release_buffers() {
  for (auto& [clip, buffer] : buffers_)
    if (buffer) device_->destroy_buffer(buffer);
  buffers_.clear();
}

// The order matters: voices and buffers belong to the old device, so both are released before it
// is replaced. The new device gets its gain, listener, reverb and pause before the sources take
// voices, so the global pause is already set when they start again.
void AudioSystem::use_device(std::unique_ptr<AudioDevice> device) {
  std::vector<AudioSource::Carried> carried;
  carried.reserve(sources_.size());
  for (AudioSource* s : sources_) carried.push_back(s->drop_voice());
  release_buffers();
  device_ = device ? std::move(device) : std::make_unique<NullDevice>();
  device_->set_master_gain(volume_ * master_);
  device_->set_listener(pose_.position, pose_.forward, pose_.up);
  device_->set_reverb(reverb_);
  if (paused_) device_->pause_all();
  // carried[i] belongs to sources_[i], so the list of sources must not change between the two
  // loops.
  for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->take_voice(carried[i]);
}

void AudioSystem::set_reverb(float amount) {
  reverb_ = amount;
  device_->set_reverb(amount);
}

void AudioSystem::set_volume(float v) {
  volume_ = clamp_unit(v);
  device_->set_master_gain(volume_ * master_);
}

void AudioSystem::note_started(const ClipPtr& clip, glm::vec3 at, bool spatial) {
  // The last few, oldest overwritten: a footstep costs no allocation once the list is full.
  constexpr std::size_t kKept = 32;
  // The serial is raised first, so the first sound gets 1 and a reader can begin from 0.
  Started s{++started_serial_, clip, at, spatial};
  if (started_.size() < kKept) {
    started_.push_back(std::move(s));
  } else {
    // Moves the oldest entry to the back, where it is overwritten. With 32 kept, sound 33 replaces
    // sound 1 and the list runs from 2 to 33.
    std::rotate(started_.begin(), started_.begin() + 1, started_.end());
    started_.back() = std::move(s);
  }
}

void AudioSystem::set_mix(float master, float music, float effects) {
  master_ = clamp_unit(master);
  music_ = clamp_unit(music);
  effects_ = clamp_unit(effects);
  device_->set_master_gain(volume_ * master_);
  // Each source takes its group's gain at its next sync.
}

void AudioSystem::pause_all() {
  paused_ = true;
  device_->pause_all();
}

void AudioSystem::resume_all() {
  paused_ = false;
  device_->resume_all();
}

AudioBufferId AudioSystem::buffer_for(const ClipPtr& clip) {
  if (!clip) return 0;
  // The key is the clip object, not its name: a clip fetched again after set_folders gets a buffer
  // of its own.
  auto it = buffers_.find(clip);
  if (it != buffers_.end()) return it->second;
  const PcmData& pcm = clip->pcm();
  // An unreadable clip has been reported when it was loaded; the device need not say it again.
  const AudioBufferId id = pcm.samples.empty() ? 0 : device_->create_buffer(pcm);
  // A 0 is stored as well, so a clip without samples is not looked at again for this device.
  buffers_[clip] = id;
  return id;
}

void AudioSystem::remove_source(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::remove_listener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// Sources that are off are skipped; play syncs them when they come back. With no active listener,
// the device keeps the last pose it was given.
void AudioSystem::update(double real_dt) {
  for (AudioSource* s : sources_)
    if (s->active_and_enabled()) s->sync();
  for (AudioListener* l : listeners_) {
    if (!l->active_and_enabled()) continue;
    const Transform& t = l->transform();
    pose_ = Pose{t.position(), t.forward(), t.up()};
    device_->set_listener(pose_.position, pose_.forward, pose_.up);
    break;
  }
  device_->update(real_dt);
}

// ---------------------------------------------------------------- level data

bool FieldIO<ClipPtr>::read(ClipPtr& v, const nlohmann::json& j, LoadContext& ctx,
                            const std::string& p) {
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected a sound name, found " + json_kind(j));
    return false;
  }
  const std::string name = j.get<std::string>();
  if (!ClipLibrary::valid_name(name)) {
    ctx.error(p, "\"" + name + "\" is not a sound name (letters, digits, '_', '-', '.', spaces)");
    return false;
  }
  ClipLibrary* clips = ctx.world ? ctx.world->services().find<ClipLibrary>() : nullptr;
  if (!clips) {
    ctx.error(p, "the sound \"" + name + "\" cannot be looked up: no clip library in this world");
    return false;
  }
  // Asked before get, so that an unknown name is reported at its place in the level data; get
  // itself would only log it.
  if (!clips->exists(name)) {
    ctx.error(p, "no sound named \"" + name + "\"");
    return false;
  }
  v = clips->get(name);
  return v != nullptr;
}

}  // namespace ny
