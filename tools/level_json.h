// What the level-data generators share: JSON in the files' own key order, vectors, reading and
// writing a file (floats rounded to five places, so that a single-precision 0.02 does not print
// as 0.019999999552965164) and replacing an entry of a list by its name or class.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace level_json {

using json = nlohmann::ordered_json;

inline json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }
inline std::string str(int i) { return std::to_string(i); }

// An object drawn by a model of data/models (written by tools/gen_models.cpp), `file` without
// its folder and ".glb"; place, turn and scale only where they are not the identity's.
inline json model_object(const std::string& name, const std::string& file, glm::vec3 at = {},
                         glm::vec3 scale = {1, 1, 1}, glm::vec3 euler = {}) {
  json o = {{"name", name}};
  if (at != glm::vec3(0)) o["position"] = vec(at);
  if (euler != glm::vec3(0)) o["rotation"] = vec(euler);
  if (scale != glm::vec3(1)) o["scale"] = vec(scale);
  o["components"] =
      json::array({{{"class", "MeshRenderer"}, {"model", "models/" + file + ".glb"}}});
  return o;
}

inline json read(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return json::parse(in);
}

inline void tidy(json& j) {
  if (j.is_number_float()) {
    j = std::round(j.get<double>() * 1e5) / 1e5;
  } else if (j.is_structured()) {
    for (auto& e : j) tidy(e);
  }
}

inline void write(const std::string& path, json j, int indent = 1) {
  tidy(j);
  std::ofstream f(path, std::ios::trunc);
  f << j.dump(indent) << "\n";
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Replaces the entry with the same name (or, for components, the same class), or adds it.
inline void replace_by(json& list, const char* key, json item) {
  for (auto& e : list)
    if (e.contains(key) && e[key] == item[key]) {
      e = std::move(item);
      return;
    }
  list.push_back(std::move(item));
}
inline void replace_named(json& list, json item) { replace_by(list, "name", std::move(item)); }
inline void replace_component(json& list, json item) { replace_by(list, "class", std::move(item)); }

}  // namespace level_json
