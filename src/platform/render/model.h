// Models from glTF 2.0 files (a .gltf with its buffers beside it, or a .glb): the triangle
// meshes of the default scene, each part placed by its node, with its material's base colour,
// emission, two-sidedness, blending and base colour picture (a PNG file beside the model).
// Rigid parts only: skins, morph targets and animations are not read; an animation clip of the
// object moves the parts by their node names. A file that cannot be used safely is refused with
// one line that names the file and the JSON pointer of the fault - anywhere in the file, drawn
// or not: references to nothing, accessors past their data or of the wrong kind for their use,
// indices past the vertices, looping or shared nodes, numbers that are not finite; parts the
// engine cannot draw (points, lines, compressed or sparse data) are left out with a warning.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/level/field_types.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/render_frame.h"

namespace ny {

struct ModelPart {
  std::string name;          // the node's name ("" when it has none)
  glm::mat4 transform{1.f};  // from the model's origin
  std::shared_ptr<const MeshData> mesh;
  RenderMaterial material;  // base colour (times the picture), emission, blending
  glm::vec3 centre{0.f};    // bounding sphere of the mesh in its own space
  float radius = 0.f;
};

struct Model {
  std::string name;  // as level data names it
  std::vector<ModelPart> parts;
  std::vector<std::string> warnings;  // what was left out, for the log
};
using ModelPtr = std::shared_ptr<const Model>;

// Reads `path` (a .gltf or .glb); `name` is how messages call it. External buffers and pictures
// are read only inside `root` (empty: the model's own folder and the folders below it). Null
// with `error` set ("name: /pointer: what") when the file is refused.
ModelPtr load_model(const std::string& path, const std::string& name, std::string& error,
                    const std::string& root = {});

// The model of a path in level data, inside `data_dir` (no absolute paths, no ".."), read once
// per file for the whole program; its buffers and pictures may be anywhere in the data folder. Null
// with `error` set when the path or the file is refused.
ModelPtr model_from_data(const std::string& data_dir, const std::string& name, std::string& error);

// What the decoded models of the data folder weigh (meshes and names).
std::size_t model_bytes(const Model& m);

// The models read so far, by path: held for the whole program up to `budget` bytes of decoded
// meshes, so that a scene loaded again (every night) finds them decoded although the last scene
// let them go; past the budget a model lives as long as a scene uses it. Not thread-safe.
class ModelCache {
 public:
  explicit ModelCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}
  // The shipped models decode to about 2 MB.
  static constexpr std::size_t kDefaultBudget = 64u << 20;

  ModelPtr find(const std::string& path);
  void keep(const std::string& path, const ModelPtr& model);
  std::size_t held_bytes() const { return held_bytes_; }

 private:
  std::size_t budget_;
  std::size_t held_bytes_ = 0;
  std::map<std::string, ModelPtr> held_;
  std::map<std::string, std::weak_ptr<const Model>> seen_;
};

template <>
struct FieldIO<ModelPtr>;  // read in platform/level/fields/render.h

}  // namespace ny
