// Level data on disk: scenes (data/scenes/<name>.json, their order in data/scenes/scenes.json)
// and object templates (data/templates/<name>.json). Builds scenes and template copies into the
// world; every fault is one line "file: /json/pointer: what is wrong" and never a crash.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/level/field_io.h"

namespace ny {

class Library;

class JsonTemplate : public ObjectTemplate {
 public:
  JsonTemplate(const Library& lib, std::string name, std::string file, nlohmann::json root)
      : lib_(lib), name_(std::move(name)), file_(std::move(file)), json_(std::move(root)) {}
  const std::string& template_name() const override { return name_; }
  GameObject* build(World& world) const override;
  const nlohmann::json& json() const { return json_; }
  const std::string& file() const { return file_; }

 private:
  const Library& lib_;
  std::string name_;
  std::string file_;
  nlohmann::json json_;
};

class Library {
 public:
  static constexpr const char* kServiceName = "level data";

  // Reads the scene list and every template (scenes are read when built). Faults are collected.
  explicit Library(std::string data_dir);

  const std::string& data_dir() const { return dir_; }
  const std::vector<std::string>& scene_order() const { return order_; }
  std::string scene_file(const std::string& scene) const;
  bool has_scene(const std::string& scene) const;
  // Every scene file in the data folder by name, sorted (those out of the build order too).
  std::vector<std::string> scene_files() const;
  const JsonTemplate* find_template(std::string_view name) const;
  const std::vector<std::string>& errors() const { return errors_; }

  // Reads and parses one scene file; nullopt (with errors) when it cannot be read.
  std::optional<nlohmann::json> read_scene(const std::string& scene,
                                           std::vector<std::string>& errors) const;
  // Builds a parsed scene into the world as detached objects. False when any fault was found;
  // the objects built so far are kept so a designer still sees the scene.
  bool build_scene(World& world, const nlohmann::json& scene, const std::string& file,
                   std::vector<std::string>& errors) const;
  // Builds one object description (and its children) under `parent`.
  // Builds each object of a "children" or "objects" array, naming a second one of one name.
  void build_siblings(World& world, const nlohmann::json& list, GameObject* parent,
                      LoadContext& ctx, const std::string& ptr) const;
  GameObject* build_object(World& world, const nlohmann::json& j, GameObject* parent,
                           LoadContext& ctx, const std::string& pointer) const;
  // Builds a copy of an object template under `parent`, its references resolved in the copy.
  GameObject* build_template(World& world, const JsonTemplate& tmpl, GameObject* parent,
                             std::vector<std::string>& errors) const;

  // Checks every scene and template: what `nightyard --check-data` prints.
  // Builds every scene and template into scratch worlds that borrow `services` (the program's
  // clip and material libraries, audio, settings, ...), collecting the faults.
  std::vector<std::string> check_all(const Services* services = nullptr) const;

  // The whole path of a data file relative to the data folder ("scenes/Menu.json").
  std::string path_of(const std::string& relative) const;

 private:
  // The object itself: a template's copy, or a new object with the description's name.
  GameObject* make_object(World& world, const nlohmann::json& j, GameObject* parent,
                          LoadContext& ctx, const std::string& pointer) const;

  std::string dir_;
  std::vector<std::string> order_;
  std::map<std::string, std::unique_ptr<JsonTemplate>, std::less<>> templates_;
  std::vector<std::string> errors_;
};

// Reads a JSON file; on failure appends "file: /: message" and returns nullopt.
std::optional<nlohmann::json> read_json_file(const std::string& path, const std::string& shown,
                                             std::vector<std::string>& errors);

}  // namespace ny
