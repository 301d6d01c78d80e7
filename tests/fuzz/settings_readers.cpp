// The settings (the data's settings.json with a --settings file laid over it, and the data
// check's look at them, the ad networks' parser included) and the player's options file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/app/player_options.h"
#include "platform/app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ny::fuzz::quiet();
  const std::string path = ny::fuzz::write_input("input.json", data, size);
  std::vector<std::string> errors;
  const ny::Settings settings =
      ny::Settings::load(ny::fuzz::data_dir() + "/settings.json", path, errors);
  (void)ny::check_settings_kinds(settings, path);
  {
    std::vector<std::string> alone;
    (void)ny::check_settings_kinds(ny::Settings::load(path, {}, alone), path);
  }
  // The same bytes as a player's options file; one that cannot be read is set aside.
  {
    ny::PlayerOptions options(path);
    (void)options.quality();
    for (const auto& o : ny::PlayerOptions::table()) {
      (void)options.toggle(o.name);
      (void)options.number(o.name);
      (void)options.choice(o.name);
    }
    (void)options.describe_choices();
  }
  std::error_code ec;
  std::filesystem::remove_all(ny::fuzz::scratch(), ec);
  std::filesystem::create_directories(ny::fuzz::scratch(), ec);
  return 0;
}
