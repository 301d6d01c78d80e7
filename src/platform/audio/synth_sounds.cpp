/*
 * Ties each sound's file name and loop flag to the function that synthesises it, in one table that
 * both public functions read. The name list is copied from that table, so a name is listed exactly
 * when it can be made. No samples are computed until a sound is asked for by name.
 */
#include "platform/audio/synth_sounds.h"

#include <functional>

#include "platform/audio/synth_recipes.h"

namespace ny {
namespace {

struct Recipe {
  // Its name is a view, not a copy; the table's rows point at string literals, which last as long
  // as the program.
  GameSound sound;
  std::function<PcmData()> make;
};

const std::vector<Recipe>& recipes() {
  using namespace game_sound;
  // Built on the first call and constant afterwards. Row order is the order game_sounds() reports.
  // File numbers start at 1 but variations at 0, so footstep_gravel_3.wav calls
  // footstep_gravel(2).
  static const std::vector<Recipe> table = {
      {{"footstep_gravel_1.wav", false}, [] { return footstep_gravel(0); }},
      {{"footstep_gravel_2.wav", false}, [] { return footstep_gravel(1); }},
      {{"footstep_gravel_3.wav", false}, [] { return footstep_gravel(2); }},
      {{"footstep_gravel_4.wav", false}, [] { return footstep_gravel(3); }},
      {{"footstep_grass_1.wav", false}, [] { return footstep_grass(0); }},
      {{"footstep_grass_2.wav", false}, [] { return footstep_grass(1); }},
      {{"footstep_grass_3.wav", false}, [] { return footstep_grass(2); }},
      {{"footstep_grass_4.wav", false}, [] { return footstep_grass(3); }},
      {{"land_gravel.wav", false}, [] { return landing(false); }},
      {{"land_grass.wav", false}, [] { return landing(true); }},
      {{"music_level.wav", true}, music_level},
      {{"music_chase.wav", true}, music_chase},
      {{"gunshot.wav", false}, gunshot},
      {{"dry_click.wav", false}, dry_click},
      {{"key_pickup.wav", false}, key_pickup},
      {{"door.wav", false}, door},
      {{"train_rumble.wav", true}, train_rumble},
      {{"train_horn.wav", false}, train_horn},
      {{"web.wav", false}, web},
      {{"spider_hiss.wav", false}, spider_hiss},
      {{"spider_screech.wav", false}, spider_screech},
      {{"spider_steps.wav", true}, spider_steps},
      {{"button_click.wav", false}, button_click},
      {{"lock_accept.wav", false}, lock_accept},
      {{"hint.wav", false}, hint},
      {{"lamp_hum.wav", true}, lamp_hum},
  };
  return table;
}

}  // namespace

const std::vector<GameSound>& game_sounds() {
  static const std::vector<GameSound> list = [] {
    std::vector<GameSound> out;
    for (const Recipe& r : recipes()) out.push_back(r.sound);
    return out;
  }();
  return list;
}

std::optional<PcmData> make_game_sound(std::string_view file_name) {
  for (const Recipe& r : recipes()) {
    // The comparison is exact, case included, and the first match wins. Nothing is cached: each
    // call runs the recipe again.
    if (r.sound.file_name == file_name) return r.make();
  }
  return std::nullopt;
}

}  // namespace ny
