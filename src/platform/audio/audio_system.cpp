#include "platform/audio/audio_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/device_null.h"
#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"

namespace ny {

namespace {
AudioSystem* g_audio = nullptr;
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device)
    : device_(device ? std::move(device) : std::make_unique<NullDevice>()) {
  previous_ = g_audio;
  g_audio = this;
}

AudioSystem::~AudioSystem() {
  for (auto& [clip, buf] : buffers_) device_->destroy_buffer(buf);
  g_audio = previous_;
}

AudioSystem& AudioSystem::current() {
  if (!g_audio) {
    static AudioSystem fallback;  // registers itself as current
    return fallback;
  }
  return *g_audio;
}

AudioBufferId AudioSystem::buffer_for(const AudioClip& clip) {
  auto it = buffers_.find(&clip);
  if (it != buffers_.end()) return it->second;
  const AudioBufferId id = device_->create_buffer(clip.pcm());
  buffers_[&clip] = id;
  return id;
}

void AudioSystem::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  device_->set_master_gain(volume_);
}

void AudioSystem::set_paused(bool p) {
  if (p == paused_) return;
  paused_ = p;
  if (p) device_->pause_all();
  else device_->resume_all();
}

void AudioSystem::update(double real_dt) { device_->update(real_dt); }

ClipLibrary& ClipLibrary::instance() {
  static ClipLibrary lib;
  return lib;
}

void ClipLibrary::set_folders(std::vector<std::string> folders) { folders_ = std::move(folders); }

void ClipLibrary::clear() { cache_.clear(); }

bool ClipLibrary::exists(std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return false;
  if (cache_.count(name)) return true;
  std::error_code ec;
  for (const auto& f : folders_)
    if (std::filesystem::is_regular_file(std::filesystem::path(f) / (std::string(name) + ".wav"), ec))
      return true;
  const std::string file = std::string(name) + ".wav";
  for (const auto& s : game_sounds())
    if (s.file_name == file) return true;
  return false;
}

ClipPtr ClipLibrary::get(std::string_view name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (!exists(name)) {
    log_error("no sound named \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::string(name));
  cache_[clip->name()] = clip;
  return clip;
}

void ClipLibrary::load(const AudioClip& clip) const {
  clip.loaded_ = true;
  std::error_code ec;
  for (const auto& f : folders_) {
    const auto path = std::filesystem::path(f) / (clip.name_ + ".wav");
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::string err;
    if (load_wav_file(path, clip.pcm_, err)) return;
    log_warning("sound " + path.string() + ": " + err);
  }
  if (auto pcm = make_game_sound(clip.name_ + ".wav")) {
    clip.pcm_ = std::move(*pcm);
    return;
  }
  log_error("sound \"" + clip.name_ + "\" could not be read");
  clip.pcm_ = PcmData{};
}

const PcmData& AudioClip::pcm() const {
  if (!loaded_) ClipLibrary::instance().load(*this);
  return pcm_;
}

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
  if (!ClipLibrary::instance().exists(name)) {
    ctx.error(p, "no sound named \"" + name + "\"");
    return false;
  }
  v = ClipLibrary::instance().get(name);
  return v != nullptr;
}

}  // namespace ny
