/*
 * Reads and writes materials as JSON and keeps them by name for each data folder. read_material
 * handles one description, and is used both for a folder's materials.json, through
 * read_material_set, and for a description written straight into a component's field.
 * MaterialLibrary reads each folder's file on first use, and the FieldIO functions at the end
 * resolve a name through it. Pictures are only named here, by sources shared through
 * texture_source; check_data_dir is what opens them and reports the bad ones.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/fields/render.h"
#include "platform/level/library.h"
#include "platform/render/rgba_image.h"

namespace ny {

namespace {

// Game code that names a property no material has would otherwise fail silently every frame;
// one line per name says which.
void warn_unknown_property(std::string_view property, const char* doing) {
  // The transparent std::less<> lets a string_view be looked up without building a string, which
  // matters on a call that may come every frame.
  static std::set<std::string, std::less<>> warned;
  if (warned.count(property)) return;
  warned.emplace(property);
  log_warning("material: no colour property \"" + std::string(property) + "\" to " + doing +
              " (there are \"_Color\" and \"_EmissionColor\")");
}

// `base` + "/" + the key escaped as a JSON pointer step.
std::string child_pointer(const std::string& base, const std::string& key) {
  return base + "/" + escape_pointer(key);
}

}  // namespace

// Both "data/scenes/yard.json" and "data/materials.json" give "data". read_material relies on this
// when its context has no library to ask for the folder.
std::string data_folder_of(const std::string& file) {
  const std::filesystem::path dir = std::filesystem::path(file).parent_path();
  const std::string leaf = dir.filename().string();
  if (leaf == "scenes" || leaf == "templates") return dir.parent_path().string();
  return dir.string();
}

// Checks the name only; the file itself is not opened, so a missing picture still gets a source.
// Null comes with `error` filled.
TextureSourcePtr texture_source(const std::string& data_dir, const std::string& name,
                                std::string& error) {
  namespace fs = std::filesystem;
  const fs::path rel(name);
  if (std::string fault = data_path_fault(name, "texture"); !fault.empty()) {
    error = fault + " (such as \"textures/gravel.png\")";
    return nullptr;
  }
  if (rel.extension() != ".png") {
    error = "a texture is a PNG file (\"" + name + "\")";
    return nullptr;
  }
  // The normalised path is the key, so different spellings of one path share a source, which keeps
  // the name it was first asked for by.
  const std::string path =
      (fs::path(data_dir.empty() ? "." : data_dir) / rel).lexically_normal().string();
  static std::mutex mutex;
  // Held for the whole program (a name and a path each, one per picture of the data folder):
  // a scene loaded again then names the same source, and the renderer, which keeps its pictures
  // by source, does not decode and upload them again.
  static std::map<std::string, TextureSourcePtr> known;
  std::lock_guard<std::mutex> lock(mutex);
  // Looking up an unknown path adds an empty entry, filled just below. Both happen under the one
  // lock, so two threads asking at once cannot end up with two sources for the same picture.
  if (auto kept = known[path]) return kept;
  auto made = std::make_shared<const TextureSource>(TextureSource{name, path});
  known[path] = made;
  return made;
}

// An unknown property changes nothing beyond the warning.
void Material::set_color(std::string_view property, glm::vec4 value) {
  if (property == kColorProperty)
    color = value;
  else if (property == kEmissionColorProperty)
    emission = value;
  else
    warn_unknown_property(property, "set");
}

// An unknown property reads as zero in all four channels, alpha included.
glm::vec4 Material::get_color(std::string_view property) const {
  if (property == kColorProperty) return color;
  if (property == kEmissionColorProperty) return emission;
  warn_unknown_property(property, "read");
  return glm::vec4(0.f);
}

bool Material::has_property(std::string_view property) {
  return property == kColorProperty || property == kEmissionColorProperty;
}

RenderMaterial Material::to_render() const {
  RenderMaterial r;
  r.color = color;
  // The fourth channel of the emission is dropped.
  r.emission = glm::vec3(emission);
  r.specular = specular;
  r.shininess = shininess;
  r.double_sided = double_sided;
  r.texture = texture;
  r.tile = tile;
  r.normal_map = normal_map;
  r.normal_scale = normal_scale;
  return r;
}

// Goes on after a fault, so that one pass reports every bad setting. Settings are written into `m`
// as they are read, so after a false result it is half filled; the callers here throw it away.
// Settings that are absent keep the value `m` came with.
bool read_material(Material& m, const nlohmann::json& j, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_object()) {
    ctx.error(ptr, "expected a material description (an object), found " + json_kind(j));
    return false;
  }
  // In the lines below the read stands left of the `&&`: the other way round, the first fault
  // would stop later settings from being read and reported.
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const std::string p = child_pointer(ptr, k);
    if (k == "color")
      ok = FieldIO<glm::vec4>::read(m.color, *it, ctx, p) && ok;
    else if (k == "emission")
      ok = FieldIO<glm::vec4>::read(m.emission, *it, ctx, p) && ok;
    else if (k == "specular")
      ok = FieldIO<float>::read(m.specular, *it, ctx, p) && ok;
    else if (k == "shininess")
      ok = FieldIO<float>::read(m.shininess, *it, ctx, p) && ok;
    else if (k == "double_sided")
      ok = FieldIO<bool>::read(m.double_sided, *it, ctx, p) && ok;
    else if (k == "texture" || k == "normal_map") {
      std::string name, why;
      if (!FieldIO<std::string>::read(name, *it, ctx, p)) {
        ok = false;
      } else if (auto t = texture_source(
                     ctx.library ? ctx.library->data_dir() : data_folder_of(ctx.file), name, why)) {
        (k == "texture" ? m.texture : m.normal_map) = std::move(t);
      } else {
        ctx.error(p, why);
        ok = false;
      }
    } else if (k == "normal_scale") {
      // Read into a local first, so that a refused value does not reach the material. The negated
      // comparison also catches NaN, and isfinite the infinities.
      float scale = 1;
      if (!FieldIO<float>::read(scale, *it, ctx, p)) {
        ok = false;
      } else if (!(scale >= 0.f) || !std::isfinite(scale)) {
        ctx.error(p, "normal_scale is how strongly the normal map tilts the surface: 0 or more");
        ok = false;
      } else {
        m.normal_scale = scale;
      }
    } else if (k == "tile") {
      float tile = 1;
      if (!FieldIO<float>::read(tile, *it, ctx, p)) {
        // Unlike normal_scale, 0 is refused here: a repeat of the texture has to cover some
        // ground.
        ok = false;
      } else if (!(tile > 0.f) || !std::isfinite(tile)) {
        ctx.error(p, "tile is the metres one repeat of the texture covers: above 0");
        ok = false;
      } else {
        m.tile = tile;
      }
    } else if (k == "comment")
      continue;
    else {
      ctx.error(p, "a material has no setting \"" + k + "\"");
      ok = false;
    }
  }
  return ok;
}

nlohmann::json write_material(const Material& m) {
  nlohmann::json j = {{"color", FieldIO<glm::vec4>::write(m.color)},
                      {"emission", FieldIO<glm::vec4>::write(m.emission)},
                      {"specular", m.specular},
                      {"shininess", m.shininess},
                      {"double_sided", m.double_sided}};
  // The tile size goes with the texture and the normal scale with the normal map; without the
  // picture the setting is left out and reads back as its default.
  if (m.texture) {
    j["texture"] = m.texture->name;
    j["tile"] = m.tile;
  }
  if (m.normal_map) {
    j["normal_map"] = m.normal_map->name;
    j["normal_scale"] = m.normal_scale;
  }
  if (!m.name.empty()) j["name"] = m.name;
  return j;
}

// False means that something was wrong, not that the set is empty: the materials that read well
// are added even when others fail.
bool read_material_set(MaterialSet& set, const nlohmann::json& j, const std::string& file,
                       std::vector<std::string>& errors) {
  LoadContext ctx(file, errors);
  if (!j.is_object()) {
    ctx.error("/", "expected an object with \"materials\", found " + json_kind(j));
    return false;
  }
  bool ok = true;
  // An unknown key is reported but does not stop the materials from being read.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "materials" && it.key() != "comment") {
      ctx.error(child_pointer("", it.key()), "unknown key \"" + it.key() + "\"");
      ok = false;
    }
  }
  const auto list = j.find("materials");
  if (list == j.end() || !list->is_object()) {
    ctx.error("/materials", "expected an object of named materials");
    return false;
  }
  for (auto it = list->begin(); it != list->end(); ++it) {
    const std::string p = child_pointer("/materials", it.key());
    if (it.key().empty()) {
      ctx.error(p, "a material needs a name");
      ok = false;
      continue;
    }
    Material m;
    m.name = it.key();
    if (!read_material(m, *it, ctx, p)) {
      ok = false;
      continue;
    }
    set.add(std::move(m));
  }
  return ok;
}

MaterialPtr MaterialSet::find(std::string_view name) const {
  const auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second;
}

// Replaces an entry of the same name in the set; whoever already holds the old pointer keeps the
// old material. The mark set here makes FieldIO write just the name, so a material must not carry
// it without being findable by that name.
MaterialPtr MaterialSet::add(Material m) {
  m.library_entry = true;
  auto ptr = std::make_shared<Material>(std::move(m));
  // The key comes from the new object, as `m` has been moved from.
  materials_[ptr->name] = ptr;
  return ptr;
}

std::vector<std::string> MaterialSet::names() const {
  std::vector<std::string> out;
  out.reserve(materials_.size());
  for (const auto& [name, m] : materials_) out.push_back(name);
  return out;
}

std::string MaterialLibrary::file_of(const std::string& dir) {
  return (std::filesystem::path(dir) / "materials.json").string();
}

// The first call for a folder reads its file; later ones return the kept set and add no errors,
// even if the file was faulty.
const MaterialSet& MaterialLibrary::for_data_dir(const std::string& dir,
                                                 std::vector<std::string>& errors) {
  if (const auto it = folders_.find(dir); it != folders_.end()) return it->second;
  // The entry is made before the file is looked at, so a folder without a readable file is
  // remembered as an empty set and not tried again until clear().
  MaterialSet& set = folders_[dir];
  const std::string file = file_of(dir);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return set;
  if (auto j = read_json_file(file, file, errors)) read_material_set(set, *j, file, errors);
  return set;
}

// Works on a set of its own, so a check neither uses nor changes what the library has kept.
std::vector<std::string> MaterialLibrary::check_data_dir(const std::string& dir) {
  std::vector<std::string> errors;
  const std::string file = file_of(dir);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return errors;
  MaterialSet scratch;
  if (auto j = read_json_file(file, file, errors)) read_material_set(scratch, *j, file, errors);
  // What the renderer would show as a checker: a texture that is missing or not a PNG.
  std::set<std::string> checked;
  for (const std::string& name : scratch.names()) {
    const MaterialPtr m = scratch.find(name);
    for (const auto& [key, source] :
         {std::pair{"texture", m->texture}, std::pair{"normal_map", m->normal_map}}) {
      // Each picture is decoded once, however many materials use it; a bad one is reported under
      // the first that names it.
      if (!source || !checked.insert(source->path).second) continue;
      RgbaImage image;
      std::string why;
      if (!read_png(source->path, image, why))
        errors.push_back(file + ": /materials/" + name + "/" + key + ": the picture " +
                         source->name + ": " + why);
    }
  }
  // And every other picture of the folder (models name them too), by its own file.
  std::vector<std::filesystem::path> pictures;
  // With an error code given, a missing textures folder yields an empty walk instead of an
  // exception.
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(dir) / "textures", ec))
    if (e.path().extension() == ".png") pictures.push_back(e.path());
  // Directories are listed in no fixed order; sorting keeps the report the same from run to run.
  std::sort(pictures.begin(), pictures.end());
  for (const auto& p : pictures) {
    // Normalised like the paths from texture_source, otherwise a picture already checked above
    // would be decoded and reported a second time.
    const std::string path = p.lexically_normal().string();
    RgbaImage image;
    std::string why;
    if (!checked.count(path) && !read_png(p.string(), image, why))
      errors.push_back(p.string() + ": /: " + why);
  }
  return errors;
}

// Materials still in use live on through their shared pointers; the next for_data_dir reads its
// file afresh.
void MaterialLibrary::clear() {
  folders_.clear();
  code_ = MaterialSet{};
}

// Takes three forms: null for no material, an object for a material that belongs to this field
// alone, and a string for one shared by name. `v` is changed only on success.
bool FieldIO<MaterialPtr>::read(MaterialPtr& v, const nlohmann::json& j, LoadContext& ctx,
                                const std::string& p) {
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (j.is_object()) {
    Material m;
    if (!read_material(m, j, ctx, p)) return false;
    v = std::make_shared<Material>(std::move(m));
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected a material name or description, found " + json_kind(j));
    return false;
  }
  const std::string name = j.get<std::string>();
  // Only names need the library, so null and written-out descriptions also load without a world.
  MaterialLibrary* libp = ctx.world ? ctx.world->services().find<MaterialLibrary>() : nullptr;
  if (!libp) {
    ctx.error(
        p, "the material \"" + name + "\" cannot be looked up: no material library in this world");
    return false;
  }
  MaterialLibrary& lib = *libp;
  MaterialPtr found;
  std::string where = "the materials made by code";
  if (ctx.library) {
    // Collected apart because the context may have no error list to add to.
    std::vector<std::string> file_errors;
    found = lib.for_data_dir(ctx.library->data_dir(), file_errors).find(name);
    // The materials file's own faults are told once, with the first level data that needs it.
    if (ctx.errors) ctx.errors->insert(ctx.errors->end(), file_errors.begin(), file_errors.end());
    where = MaterialLibrary::file_of(ctx.library->data_dir());
  }
  // The folder's file comes first, so its material hides one made by code under the same name.
  if (!found) found = lib.code_materials().find(name);
  if (!found) {
    ctx.error(p, "no material named \"" + name + "\" in " + where);
    return false;
  }
  v = found;
  return true;
}

// The counterpart of read: a material that went through MaterialSet::add is saved as its name and
// stays shared after loading, while another is written out in full.
nlohmann::json FieldIO<MaterialPtr>::write(const MaterialPtr& v) {
  if (!v) return nullptr;
  if (v->library_entry) return v->name;
  return write_material(*v);
}

}  // namespace ny
