// The glTF reader behind load_model, for its own files: gltf_source.cpp reads the file (the
// .glb chunks, data uris, typed elements), gltf_checks.cpp refuses what would be unsafe to draw
// from anywhere in the document, gltf_meshes.cpp builds the parts of the default scene.
//
// The reader is written on the JSON library the engine already uses: the packaged glTF library
// refuses files the format allows (buffers without a uri, placeholder buffers, unknown types in
// accessors nothing uses), and a model file is outside input, so every offset, count and index
// is checked here before it is used.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/render/model.h"

namespace ny::gltf {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A member read without throwing on a file's wrong type: empty or false unless it is a string or
// a boolean (the checks that matter for drawing then refuse what is missing).
std::string text_member(const json& o, const char* key);
bool flag_member(const json& o, const char* key);

// Far more than any model of the game; a file that asks for more is not a model to draw.
constexpr std::size_t kMaxVertices = 4'000'000;
constexpr int kMaxNodeDepth = 64;

struct Refusal {
  std::string pointer;
  std::string message;
};

// Files are read only inside the model's folder: a uri of "../../secret" or "/etc/passwd" is
// refused, as is anything that is not a plain file.
bool inside(const fs::path& root, const fs::path& file);
std::optional<std::vector<std::uint8_t>> read_file(const fs::path& file,
                                                   std::string* why = nullptr);
std::string percent_decoded(const std::string& uri);
std::optional<std::vector<std::uint8_t>> base64(const std::string& text);

// A whole file: its JSON and, for a .glb, its binary chunk.
// NOLINTNEXTLINE(bugprone-exception-escape): clang-tidy 14 on json's implicit members; none throws
struct Source {
  json doc;
  std::optional<std::vector<std::uint8_t>> bin;
  bool binary = false;  // a .glb
};
bool parse_source(const std::vector<std::uint8_t>& bytes, Source& out, Refusal& why);

struct View {
  const std::uint8_t* data = nullptr;  // null: every element reads as zero
  std::size_t stride = 0;
  std::size_t count = 0;
  int components = 0;
  int component_type = 0;
  bool normalized = false;
};

// Bytes of one component of a glTF component type (0: not one), and components of an element
// type ("VEC3": 3).
int component_size(std::int64_t type);
int component_count(const std::string& type);
// Component c of element i, as a float (normalized integers scaled to 0..1 or -1..1).
float view_at(const View& v, std::size_t i, int c);
// A node's placement from its matrix or its translation, rotation and scale.
glm::mat4 node_matrix(const json& n);
bool finite(const glm::mat4& m);
void finish_normals(MeshData& mesh, bool has_normals);

// The reader of one file, with every lookup checked.
class Reader {
 public:
  Reader(Source src, fs::path dir, fs::path root, Model& model)
      : src_(std::move(src)), dir_(std::move(dir)), root_(std::move(root)), model_(model) {}

  bool read(Refusal& why);

 private:
  const json* array(const char* key) const {
    const auto it = src_.doc.find(key);
    return it != src_.doc.end() && it->is_array() ? &*it : nullptr;
  }
  const json* item(const char* key, std::int64_t index) const {
    const json* a = array(key);
    if (!a || index < 0 || static_cast<std::size_t>(index) >= a->size()) return nullptr;
    const json& e = (*a)[static_cast<std::size_t>(index)];
    return e.is_object() ? &e : nullptr;
  }
  // A whole number, also when written as 2.0.
  static std::optional<std::int64_t> whole(const json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
  }
  static std::int64_t integer(const json& o, const char* key, std::int64_t fallback) {
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    return whole(*it).value_or(fallback);
  }
  static double number(const json& o, const char* key, double fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : fallback;
  }
  static std::vector<double> numbers(const json& o, const char* key) {
    std::vector<double> out;
    const auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return out;
    for (const auto& v : *it) {
      if (!v.is_number()) return {};
      out.push_back(v.get<double>());
    }
    return out;
  }

  const std::vector<std::uint8_t>* buffer(std::int64_t index);
  bool view(std::int64_t accessor, View& out, Refusal& why, bool& unavailable);
  bool primitive(const json& prim, const std::string& ptr, MeshData& mesh, Refusal& why);
  bool read_indices(const json& prim, std::size_t vertices, std::vector<std::uint32_t>& indices,
                    Refusal& why);
  RenderMaterial material(std::int64_t index);
  TextureSourcePtr picture(const json& reference);
  bool visit(std::int64_t index, const glm::mat4& parent, int depth, Refusal& why);
  bool place_mesh(const json& node, const std::string& ptr, const glm::mat4& world, Refusal& why);
  void add_part(const json& node, const json& prim, const glm::mat4& world,
                const std::shared_ptr<const MeshData>& mesh);
  bool check_document(Refusal& why);
  bool check_collections(Refusal& why) const;
  bool reference(const json& o, const char* key, const char* collection, const std::string& ptr,
                 Refusal& why) const;
  bool check_buffers(Refusal& why) const;
  bool check_buffer_views(Refusal& why) const;
  bool check_meshes(Refusal& why);
  bool check_materials(Refusal& why) const;
  bool check_accessor(std::size_t i, Refusal& why);
  bool check_primitive(const json& prim, const std::string& ptr, Refusal& why);
  const json* accessor_at(const json& v) const;
  bool check_attributes(const json& attrs, const std::string& ptr, std::int64_t& count,
                        Refusal& why) const;
  bool check_indices(const json& prim, bool has_positions, std::int64_t count,
                     const std::string& ptr, Refusal& why);
  bool check_nodes(Refusal& why);

  Source src_;
  fs::path dir_, root_;
  Model& model_;
  std::map<std::int64_t, std::optional<std::vector<std::uint8_t>>> buffers_;
  std::map<std::pair<std::int64_t, std::size_t>, std::shared_ptr<const MeshData>> built_;
  std::set<std::int64_t> on_path_;
  std::size_t vertices_ = 0;
  std::set<std::string> warned_;

  // Each fault once, however many parts share it.
  void warn(const std::string& w) {
    if (warned_.insert(w).second) model_.warnings.push_back(w);
  }
};

}  // namespace ny::gltf
