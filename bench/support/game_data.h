// A data folder for a benchmark: the game's own, linked file by file, with "GameScene 1"
// rewritten by the benchmark (scenery copied, a timer put off). It lives under the temporary
// folder and is made afresh on each run.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace ny::bench {

// The interstitial that comes every few minutes of play is put off: the game stands still
// under it, and a benchmark of play is not one of an ad.
inline void put_off_repeating_ads(nlohmann::json& scene) {
  for (nlohmann::json& o : scene["objects"])
    if (o.contains("components"))
      for (nlohmann::json& c : o["components"])
        if (c.value("class", "") == "AdRepeater") c["secondsFirst"] = c["secondsRepeating"] = 1e7;
}

inline std::string game_data_with(const std::string& name,
                                  const std::function<void(nlohmann::json&)>& rewrite) {
  namespace fs = std::filesystem;
  const fs::path data(NY_DATA_DIR);
  const fs::path dir = fs::temp_directory_path() / ("ny_bench_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename() != "scenes") fs::create_symlink(e.path(), dir / e.path().filename());
  for (const auto& e : fs::directory_iterator(data / "scenes"))
    if (e.path().filename() != "GameScene 1.json")
      fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  std::ifstream in(data / "scenes" / "GameScene 1.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  rewrite(scene);
  std::ofstream(dir / "scenes" / "GameScene 1.json") << scene.dump();
  return dir.string();
}

}  // namespace ny::bench
