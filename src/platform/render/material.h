// Materials: how a mesh looks. Level data names them from the data folder's materials.json (one
// material shared by every renderer that names it) or describes one inline on a renderer. Game
// code reads and sets colours by the property names "_Color" (main colour; its alpha below 1 draws
// the mesh blended) and "_EmissionColor" (added unlit: lamps glow with it).
//
// materials.json:
//   {"materials": {"lamp_red": {"color": [0.2, 0, 0], "emission": [0, 0, 0, 1]},
//                  "web": {"color": [1, 1, 1, 0.3], "double_sided": true}}}
// Keys of a material: color, emission, specular, shininess, double_sided, texture (a PNG path
// inside the data folder, such as "textures/gravel.png"), tile (metres per repeat), normal_map
// (a PNG like the texture, of the surface's relief), normal_scale (its strength), comment.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/level/field_types.h"
#include "platform/render/render_frame.h"

namespace ny {

inline constexpr std::string_view kColorProperty = "_Color";
inline constexpr std::string_view kEmissionColorProperty = "_EmissionColor";

struct Material {
  std::string name;                // the library's name, or what the copy was made from
  glm::vec4 color{1.f};            // "_Color"
  glm::vec4 emission{0, 0, 0, 1};  // "_EmissionColor"; its alpha does not show
  float specular = 0.15f;
  float shininess = 24.f;
  bool double_sided = false;
  TextureSourcePtr texture;  // null: plain colour
  float tile = 1.f;
  TextureSourcePtr normal_map;  // null: flat; laid on as the texture is
  float normal_scale = 1.f;
  bool library_entry = false;  // one of the library's shared materials (copies are not)

  // An unknown property name is a fault in game code: one warning per name, nothing changes and
  // reading gives (0, 0, 0, 0).
  void set_color(std::string_view property, glm::vec4 value);
  glm::vec4 get_color(std::string_view property) const;
  static bool has_property(std::string_view property);

  RenderMaterial to_render() const;
};
using MaterialPtr = std::shared_ptr<Material>;

// The data folder a level-data file belongs to: the folder of materials.json, or the one above
// scenes/ and templates/.
std::string data_folder_of(const std::string& level_file);

// The texture of a path named in level data: inside `data_dir`, relative, a .png; one per file
// for the whole program. Null, with the reason in `error`, for a path that leaves the folder.
TextureSourcePtr texture_source(const std::string& data_dir, const std::string& name,
                                std::string& error);

// Named materials from one materials file (read_material_set in platform/level/fields/render.h
// fills one).
class MaterialSet {
 public:
  MaterialPtr find(std::string_view name) const;
  // Adds (or replaces) a shared material under its name.
  MaterialPtr add(Material m);
  std::vector<std::string> names() const;
  bool empty() const { return materials_.empty(); }

 private:
  std::map<std::string, MaterialPtr, std::less<>> materials_;
};

// Every data folder's materials, read once per folder, plus the materials code adds (tools,
// tests) for level data built without a data folder. A service of the world that loads level
// data.
class MaterialLibrary {
 public:
  static constexpr const char* kServiceName = "material library";

  // <dir>/materials.json, read on the first call for that folder; a folder without the file has
  // no materials. The file's faults are appended to `errors` on that first call only.
  const MaterialSet& for_data_dir(const std::string& dir, std::vector<std::string>& errors);
  MaterialSet& code_materials() { return code_; }
  // Reads <dir>/materials.json afresh and returns its faults (for the data check).
  static std::vector<std::string> check_data_dir(const std::string& dir);
  static std::string file_of(const std::string& dir);
  // Forgets every folder read and every material added.
  void clear();

 private:
  std::map<std::string, MaterialSet, std::less<>> folders_;
  MaterialSet code_;
};

template <>
struct FieldIO<MaterialPtr>;  // read in platform/level/fields/render.h

}  // namespace ny
