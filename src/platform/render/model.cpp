#include "platform/render/model.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/log.h"
#include "platform/level/fields/render.h"
#include "platform/level/gltf_reader.h"
#include "platform/level/library.h"
#include "platform/render/material.h"

namespace ny {

namespace fs = std::filesystem;
using gltf::Reader;
using gltf::Refusal;
using gltf::Source;

ModelPtr load_model(const std::string& path, const std::string& name, std::string& error,
                    const std::string& root_dir) {
  const fs::path file(path);
  std::string unread;
  const auto bytes = gltf::read_file(file, &unread);
  if (!bytes) {
    error = name + ": /: the model file " + unread;
    return nullptr;
  }
  Source src;
  Refusal why;
  if (!gltf::parse_source(*bytes, src, why)) {
    error = name + ": " + why.pointer + ": " + why.message;
    return nullptr;
  }
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const fs::path root = fs::weakly_canonical(root_dir.empty() ? dir : fs::path(root_dir), ec);
  auto model = std::make_shared<Model>();
  model->name = name;
  Reader reader(std::move(src), dir, root, *model);
  if (!reader.read(why)) {
    error = name + ": " + why.pointer + ": " + why.message;
    return nullptr;
  }
  return model;
}

std::size_t model_bytes(const Model& m) {
  std::size_t bytes = sizeof(Model);
  for (const ModelPart& p : m.parts) {
    bytes += sizeof(ModelPart) + p.name.size();
    if (p.mesh)
      bytes += p.mesh->vertices.size() * sizeof(MeshVertex) +
               p.mesh->indices.size() * sizeof(std::uint32_t);
  }
  return bytes;
}

ModelPtr ModelCache::find(const std::string& path) {
  if (auto it = held_.find(path); it != held_.end()) return it->second;
  const auto it = seen_.find(path);
  return it == seen_.end() ? nullptr : it->second.lock();
}

void ModelCache::keep(const std::string& path, const ModelPtr& model) {
  seen_[path] = model;
  const std::size_t bytes = model_bytes(*model);
  if (held_.count(path) || held_bytes_ + bytes > budget_) return;
  held_[path] = model;
  held_bytes_ += bytes;
}

ModelPtr model_from_data(const std::string& data_dir, const std::string& name, std::string& error) {
  const fs::path rel(name);
  if (std::string fault = data_path_fault(name, "model"); !fault.empty()) {
    error = fault + " (such as \"models/locomotive.glb\")";
    return nullptr;
  }
  if (rel.extension() != ".glb" && rel.extension() != ".gltf") {
    error = "a model is a glTF file (.glb or .gltf): \"" + name + "\"";
    return nullptr;
  }
  const std::string path =
      (fs::path(data_dir.empty() ? "." : data_dir) / rel).lexically_normal().string();
  static std::mutex mutex;
  static ModelCache cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (ModelPtr kept = cache.find(path)) return kept;
  ModelPtr made = load_model(path, name, error, data_dir.empty() ? "." : data_dir);
  if (made) cache.keep(path, made);
  return made;
}

bool FieldIO<ModelPtr>::read(ModelPtr& v, const nlohmann::json& j, LoadContext& ctx,
                             const std::string& p) {
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected the path of a model file, found " + json_kind(j));
    return false;
  }
  const std::string dir = ctx.library ? ctx.library->data_dir() : data_folder_of(ctx.file);
  std::string why;
  ModelPtr model = model_from_data(dir, j.get<std::string>(), why);
  if (!model) {
    ctx.error(p, why);
    return false;
  }
  static std::mutex told_mutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> lock(told_mutex);
    if (told.insert(model->name).second)
      for (const std::string& w : model->warnings) log_warning("model " + model->name + ": " + w);
  }
  v = std::move(model);
  return true;
}

}  // namespace ny
