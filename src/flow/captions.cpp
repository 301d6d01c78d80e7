/*
 * Turns playing and newly started sounds into caption lines on one text label. first_run() loads
 * the table from clip name to caption and creates the label. update() then rebuilds the text from
 * two sources: loops playing now, and started sounds kept in `recent_` until their time runs out.
 * `seen_` holds the serial of the last start handled, so each start is taken once.
 */
#include "flow/captions.h"

#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "platform/app/player_options.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace ny {

NY_REGISTER_COMPONENT(Captions) { c.field("Seconds", &Captions::Seconds); }

void Captions::first_run() {
  if (const Library* lib = world().services().find<Library>()) {
    const std::string file = (std::filesystem::path(lib->data_dir()) / "captions.json").string();
    std::ifstream in(file);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    // A missing or broken file leaves the table empty, so no sound finds a caption. contains()
    // must come before the lookup, because operator[] with an absent key is undefined on a const
    // json object.
    if (!in || j.is_discarded() || !j.contains("captions") || !j["captions"].is_object()) {
      log_warning("captions: " + file + " holds no \"captions\" table; sounds are not captioned");
    } else {
      for (const auto& [clip, caption] : j["captions"].items())
        if (caption.is_string()) table_[clip] = caption.get<std::string>();
    }
  }
  GameObject& o = world().create_object("Lines", &object());
  auto& rt = o.add_component<RectTransform>();
  rt.anchor_min = rt.anchor_max = rt.pivot = {0.5f, 1.0f};
  rt.anchored_position = {0, -70};
  rt.size_delta = {900, 90};
  Text& t = o.add_component<Text>();
  t.set_font_size(20);
  t.set_color({0.95f, 0.93f, 0.88f, 1});
  t.set_alignment(TextAlign::Centre, TextVAlign::Bottom);
  text_ = Ref<Text>(&t);
  // Sounds started before this point are passed over; captions begin with the next serial.
  if (const auto* audio = world().services().find<AudioSystem>())
    if (!audio->started().empty()) seen_ = audio->started().back().serial;
}

std::string Captions::line_for(const std::string& caption, glm::vec3 at, bool spatial) const {
  std::string line = "[" + caption;
  const Camera* cam = Camera::main(world());
  if (spatial && cam) {
    const Transform& eye = cam->transform();
    glm::vec3 to = at - eye.position();
    to.y = 0;
    // Within one unit on the ground no side is named, which also keeps normalize() from a zero
    // vector.
    if (glm::length(to) > 1.0f) {
      to = glm::normalize(to);
      const float right = glm::dot(to, eye.right());
      const float ahead = glm::dot(to, eye.forward());
      // 0.5 is the sine of 30 degrees: a sound 45 degrees to the right gives 0.71 and reads
      // "right", one at 20 degrees gives 0.34 and reads "ahead".
      line += right > 0.5f    ? ", right"
              : right < -0.5f ? ", left"
              : ahead > 0     ? ", ahead"
                              : ", behind";
    }
  }
  return line + "]";
}

void Captions::update() {
  const auto* options = world().services().find<PlayerOptions>();
  const auto* audio = world().services().find<AudioSystem>();
  const bool on = options && options->toggle("captions");
  // Unscaled time runs on while the time scale is 0, so captions still expire in a paused game.
  const double now = frame_time().unscaled_time;
  std::erase_if(recent_, [now](const Shown& s) { return s.until <= now; });
  std::vector<std::string> lines;
  if (audio) {
    for (const AudioSystem::Started& s : audio->started()) {
      if (s.serial <= seen_) continue;
      // Moves on even with captions off, so switching them on brings up no backlog.
      seen_ = s.serial;
      if (!on || !s.clip) continue;  // switched off: nothing is written down
      const auto it = table_.find(s.clip->name());
      // The side is fixed when the sound starts, unlike a loop's, which is worked out again on
      // each update.
      if (it != table_.end())
        recent_.push_back({line_for(it->second, s.at, s.spatial), now + Seconds});
    }
  }
  if (on) {
    const Camera* cam = Camera::main(world());
    world().for_each_component<AudioSource>([&](const AudioSource& src) {
      if (!src.loop || !src.clip || !src.is_playing() || src.volume <= 0) return;
      const auto it = table_.find(src.clip->name());
      if (it == table_.end()) return;
      const glm::vec3 at = src.transform().position();
      if (src.spatial && cam && glm::distance(at, cam->transform().position()) > src.max_distance)
        return;
      lines.push_back(line_for(it->second, at, src.spatial));
    });
    // A line already listed is dropped. The side is part of the comparison, so one caption can
    // stand there both as left and as right.
    for (const Shown& s : recent_)
      if (std::find(lines.begin(), lines.end(), s.line) == lines.end()) lines.push_back(s.line);
  }
  std::string text;
  // Keeps the last three lines: of five, indices 2 to 4. Loops come first in the list, so they
  // give way to recent sounds.
  for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
    if (!text.empty()) text += "\n";
    text += lines[i];
  }
  if (Text* t = text_.get(); t && t->text() != text) t->set_text(text);
}

}  // namespace ny
