/*
 * Turns level JSON into game objects and reports each fault as a line of text. The constructor
 * reads the scene order and parses the templates once, while a scene is parsed when asked for.
 * Building recurses: build_siblings calls build_object for each entry, make_object supplies the
 * object itself, and a template reference goes through build_template back into build_object with
 * a context of its own. Faults from all these levels go to one error list owned by the caller, and
 * building carries on past most of them, so an object that comes back may still have faults
 * listed.
 */
#include "platform/level/library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace ny {

namespace {

// The keys an object description may have. A key that build_object or its helpers learn to read
// must be added here too, or check_object_keys reports it as unknown. "comment" is accepted and
// has no effect.
const char* const kObjectKeys[] = {"name",     "tag",      "active", "layer",
                                   "position", "rotation", "scale",  "components",
                                   "children", "template", "set",    "comment"};

}  // namespace

// Escapes a key for use as one step of a JSON pointer, where "/" separates steps and "~" starts an
// escape. Working character by character keeps the "~" of an escape from being escaped again:
// "a/b~c" becomes "a~1b~0c".
std::string escape_pointer(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

// `path` is what gets opened, `shown` is just the name put in messages. A read failure and a parse
// failure each add one line at the pointer "/", since neither has a place inside the document yet.
std::optional<json> read_json_file(const std::string& path, const std::string& shown,
                                   std::vector<std::string>& errors) {
  const FileRead file = read_file_capped(path, file_caps::kLevelJson, "a level data file");
  if (!file.ok()) {
    errors.push_back(shown + ": /: " + file.why);
    return std::nullopt;
  }
  std::string why;
  std::optional<json> parsed = parse_json(file.bytes, why);
  if (!parsed) errors.push_back(shown + ": /: invalid JSON: " + why);
  return parsed;
}

Library::Library(std::string data_dir) : dir_(std::move(data_dir)) {
  const std::string order_file = path_of("scenes/scenes.json");
  if (auto j = read_json_file(order_file, order_file, errors_)) {
    // The contains test comes first because operator[] on a json that is not const would insert a
    // missing "order". A root that is no object, a missing key and a value of the wrong type all
    // end in the same message below.
    const json* list = j->is_object() && j->contains("order") ? &(*j)["order"] : nullptr;
    if (!list || !list->is_array()) {
      errors_.push_back(order_file + ": /order: expected an array of scene names");
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        if (!(*list)[i].is_string()) {
          errors_.push_back(order_file + ": /order/" + std::to_string(i) +
                            ": expected a scene name, found " + json_kind((*list)[i]));
          continue;
        }
        order_.push_back((*list)[i].get<std::string>());
      }
    }
  }
  std::error_code ec;
  const fs::path tdir = fs::path(dir_) / "templates";
  // A missing templates folder is no fault: the library then simply has no templates.
  if (fs::is_directory(tdir, ec)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tdir, ec))
      if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the error lines in the same order from run
    // to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      const std::string shown = f.string();
      auto j = read_json_file(f.string(), shown, errors_);
      if (!j) continue;
      if (!j->is_object()) {
        errors_.push_back(shown + ": /: expected an object description, found " + json_kind(*j));
        continue;
      }
      const std::string name = f.stem().string();
      // The file's stem is the template's name: templates/Lamp.json is "Lamp". Each template keeps
      // a reference to this Library, so the Library must stay at its address for as long as its
      // templates are in use.
      templates_[name] = std::make_unique<JsonTemplate>(*this, name, shown, std::move(*j));
    }
  }
}

std::string Library::path_of(const std::string& relative) const {
  return (fs::path(dir_) / relative).string();
}

std::string Library::scene_file(const std::string& scene) const {
  return path_of("scenes/" + scene + ".json");
}

// A name in the order list counts even when its file is missing; check_all is what reports that
// case. A file outside the order list counts too.
bool Library::has_scene(const std::string& scene) const {
  std::error_code ec;
  return std::find(order_.begin(), order_.end(), scene) != order_.end() ||
         fs::exists(scene_file(scene), ec);
}

// The map's transparent comparison lets a string_view be looked up without making a string. The
// pointer returned is still owned by the library.
const JsonTemplate* Library::find_template(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}

std::optional<json> Library::read_scene(const std::string& scene,
                                        std::vector<std::string>& errors) const {
  // The name becomes part of a path, so separators and ".." are refused before a file is opened:
  // "../templates/Lamp" would name a file outside the scenes folder.
  if (scene.find('/') != std::string::npos || scene.find("..") != std::string::npos) {
    errors.push_back("scene \"" + scene + "\": not a scene name");
    return std::nullopt;
  }
  const std::string shown = scene_file(scene);
  return read_json_file(shown, shown, errors);
}

bool Library::build_scene(World& world, const json& scene, const std::string& file,
                          std::vector<std::string>& errors) const {
  // The list may already hold faults from earlier work (check_all passes one list for every
  // scene), so success means that it did not grow, not that it is empty.
  const std::size_t before = errors.size();
  LoadContext ctx(file, errors, &world, this);
  if (!scene.is_object()) {
    ctx.error("/", "expected a scene object, found " + json_kind(scene));
    return false;
  }
  for (auto it = scene.begin(); it != scene.end(); ++it) {
    const std::string& k = it.key();
    if (k == "objects" || k == "scene" || k == "comment") continue;
    // Applied before any object is built. Zero, a negative number or another type is reported and
    // leaves the world's step as it was.
    if (k == "fixed_step") {
      if (!it->is_number() || it->get<double>() <= 0)
        ctx.error("/fixed_step", "expected a positive number of seconds");
      else
        world.set_fixed_step(it->get<float>());
      continue;
    }
    // Built in two steps: GCC 12 warns falsely (-Wrestrict) on "/" + a returned string here.
    std::string pointer = "/";
    pointer += escape_pointer(k);
    ctx.error(pointer, "unknown key \"" + k + "\"");
  }
  if (!scene.contains("objects") || !scene["objects"].is_array()) {
    ctx.error("/objects", "expected an array of objects");
    return false;
  }
  const json& objects = scene["objects"];
  build_siblings(world, objects, nullptr, ctx, "/objects");
  // Runs after the whole list is built and before the sizes are compared, so a fault reported here
  // still makes the result false.
  ctx.finish();
  return errors.size() == before;
}

namespace {

// The templates being built on this thread, outermost first: a template that (through others)
// includes itself would otherwise build for ever.
thread_local std::vector<const JsonTemplate*> g_building;

}  // namespace

// Error lines from inside the copy name the template's own file, with pointers starting at its
// root, but they go to the caller's list. Returns null when the root object could not be made.
GameObject* Library::build_template(World& world, const JsonTemplate& tmpl, GameObject* parent,
                                    std::vector<std::string>& errors) const {
  // The template's own references resolve inside the copy, in a context of their own.
  LoadContext ctx(tmpl.file(), errors, &world, this, true);
  // Pushed before building so that make_object can see this template while its contents are built.
  // The pop must match it, or a later use of the template would look like one inside itself.
  g_building.push_back(&tmpl);
  GameObject* root = build_object(world, tmpl.json(), parent, ctx, "");
  g_building.pop_back();
  ctx.finish();
  return root;
}

namespace {

// Reads a component's fields from `fields` (at `fptr`), naming any the class does not have.
void read_fields(Component& c, const ClassInfo& info, const json& fields, LoadContext& ctx,
                 const std::string& fptr) {
  // Fields not named in the JSON keep their values, which is what lets "set" change one field of a
  // template's copy. The library iterates an object's keys in sorted order, so fields are read in
  // that order and not as written in the file. A field that fails does not stop the rest.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string& k = it.key();
    if (k == "class" || k == "enabled" || k == "comment") continue;
    const std::string p = fptr + "/" + escape_pointer(k);
    const FieldInfo* f = info.field(k);
    if (!f) {
      ctx.error(p, info.name + " has no field \"" + k + "\"");
      continue;
    }
    f->read(c, *it, ctx, p);
  }
}

// An absent key, or a value that is not read as a boolean, leaves the component's switch as it
// was.
void read_enabled(Component& c, const json& j, LoadContext& ctx, const std::string& ptr) {
  if (!j.contains("enabled")) return;
  bool e = true;
  if (FieldIO<bool>::read(e, j["enabled"], ctx, ptr + "/enabled")) c.set_enabled(e);
}

// Only reports: an unknown key does not keep the object from being built.
void check_object_keys(const json& j, LoadContext& ctx, const std::string& ptr) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), k) == std::end(kObjectKeys))
      ctx.error(ptr + "/" + escape_pointer(k), "unknown key \"" + k + "\"");
  }
}

// Tag, active switch, layer and the local transform.
void apply_object_settings(GameObject& o, const json& j, LoadContext& ctx, const std::string& ptr) {
  // Every setting is optional, and an absent one keeps what the object has, which for a template's
  // copy is the template's value. The contains tests are also needed because operator[] on a const
  // json must not be given a missing key.
  if (j.contains("tag")) {
    if (j["tag"].is_string())
      o.set_tag(j["tag"].get<std::string>());
    else
      ctx.error(ptr + "/tag", "expected a string, found " + json_kind(j["tag"]));
  }
  if (j.contains("active")) {
    bool a = true;
    if (FieldIO<bool>::read(a, j["active"], ctx, ptr + "/active")) o.set_active(a);
  }
  if (j.contains("layer")) {
    int l = 0;
    if (FieldIO<int>::read(l, j["layer"], ctx, ptr + "/layer")) {
      if (l < 0 || l > 31)
        ctx.error(ptr + "/layer", "a layer is 0 to 31");
      else
        o.set_layer(l);
    }
  }
  if (j.contains("position")) {
    glm::vec3 p;
    if (FieldIO<glm::vec3>::read(p, j["position"], ctx, ptr + "/position")) {
      // All three axes are checked before anything is set, so a position is applied whole or not
      // at all, with one line for each axis at fault. [0, 250000, 0] gives one line at
      // /position/1, quoting the number from the JSON and not the converted float.
      bool inside = true;
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[k]) > kMaxLevelCoordinate) {
          inside = false;
          ctx.error(ptr + "/position/" + std::to_string(k),
                    j["position"][static_cast<std::size_t>(k)].dump() +
                        " m is beyond any level (at most 100000 m from its origin)");
        }
      if (inside) o.transform().set_local_position(p);
    }
  }
  if (j.contains("rotation")) {
    glm::quat q;
    if (FieldIO<glm::quat>::read(q, j["rotation"], ctx, ptr + "/rotation"))
      o.transform().set_local_rotation(q);
  }
  if (j.contains("scale")) {
    const json& s = j["scale"];
    glm::vec3 sc;
    bool read = false;
    // One number scales all axes alike: 2 becomes (2, 2, 2).
    if (s.is_number()) {
      float f = 1;
      read = FieldIO<float>::read(f, s, ctx, ptr + "/scale");
      sc = {f, f, f};
    } else {
      read = FieldIO<glm::vec3>::read(sc, s, ctx, ptr + "/scale");
    }
    // A zero on one axis is enough to refuse the scale, so [1, 0, 1] is reported and the object
    // keeps the scale it had. `read` is tested first because sc holds nothing useful after a
    // failed read. Negative values pass.
    if (read && (sc.x == 0 || sc.y == 0 || sc.z == 0)) {
      ctx.error(ptr + "/scale",
                "a scale of 0 flattens the object to nothing (its shapes, "
                "colliders and children)");
    } else if (read) {
      o.transform().set_local_scale(sc);
    }
  }
}

// "components": new components of the listed classes, with their fields.
void add_components(GameObject& o, const json& j, LoadContext& ctx, const std::string& ptr) {
  if (!j.contains("components")) return;
  const json& comps = j["components"];
  if (!comps.is_array()) {
    ctx.error(ptr + "/components", "expected an array, found " + json_kind(comps));
    return;
  }
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const std::string cptr = ptr + "/components/" + std::to_string(i);
    const json& cj = comps[i];
    // A bad entry is reported and skipped; the others are still added, in the order of the array.
    if (!cj.is_object() || !cj.contains("class") || !cj["class"].is_string()) {
      ctx.error(cptr, "a component is an object with a \"class\" name");
      continue;
    }
    const std::string cls = cj["class"].get<std::string>();
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) {
      ctx.error(cptr + "/class", "unknown component class \"" + cls + "\"");
      continue;
    }
    // The component is added before its fields are read, so it stays on the object even when some
    // of them are faulty.
    Component& c = info->add(o);
    read_enabled(c, cj, ctx, cptr);
    read_fields(c, *info, cj, ctx, cptr);
  }
}

// "set": fields of components the object (a template's copy, say) already has. "Class" sets a
// component of this object, "Child/Path/Class" one of a child's (a template's label, say).
void set_existing_components(GameObject& o, const json& j, LoadContext& ctx,
                             const std::string& ptr) {
  if (!j.contains("set")) return;
  const json& set = j["set"];
  if (!set.is_object()) {
    ctx.error(ptr + "/set", "expected an object of component classes, found " + json_kind(set));
    return;
  }
  for (auto it = set.begin(); it != set.end(); ++it) {
    const std::string sptr = ptr + "/set/" + escape_pointer(it.key());
    const std::string& key = it.key();
    // The last slash parts the child's path from the class: "Panel/Label/Text" is class "Text" on
    // the child "Panel/Label", and plain "Text" is on the object itself.
    const std::size_t slash = key.rfind('/');
    const std::string cls = slash == std::string::npos ? key : key.substr(slash + 1);
    GameObject* target = &o;
    if (slash != std::string::npos) {
      target = o.find_child(std::string_view(key).substr(0, slash));
      if (!target) {
        ctx.error(sptr, "the object has no child \"" + key.substr(0, slash) + "\"");
        continue;
      }
    }
    Component* c = target->get_component_by_class(cls);
    const ClassInfo* info = Registry::instance().find(cls);
    // Both are needed: the component to write to and the class entry that knows its fields.
    if (!c || !info) {
      ctx.error(sptr, "the object has no component \"" + key + "\"");
      continue;
    }
    if (!it->is_object()) {
      ctx.error(sptr, "expected an object of fields, found " + json_kind(*it));
      continue;
    }
    read_enabled(*c, *it, ctx, sptr);
    read_fields(*c, *info, *it, ctx, sptr);
  }
}

}  // namespace

// Returns null only after reporting why. Without a template the name is required; with one it is
// optional, and the copy otherwise keeps the name its template gave it.
GameObject* Library::make_object(World& world, const json& j, GameObject* parent, LoadContext& ctx,
                                 const std::string& ptr) const {
  if (!j.contains("template")) {
    if (!j.contains("name") || !j["name"].is_string()) {
      ctx.error(ptr + "/name", "every object needs a name (a string)");
      return nullptr;
    }
    return &world.create_detached(j["name"].get<std::string>(), parent);
  }
  const json& t = j["template"];
  const JsonTemplate* tmpl = t.is_string() ? find_template(t.get<std::string>()) : nullptr;
  if (!tmpl) {
    ctx.error(ptr + "/template", t.is_string()
                                     ? "no object template named \"" + t.get<std::string>() + "\""
                                     : "expected a template name, found " + json_kind(t));
    return nullptr;
  }
  // Comparing pointers is enough, as the library holds one JsonTemplate for each name. The chain
  // starts at the first use of the repeated template: with A, B and C being built and C asking for
  // B, it reads "B -> C -> B", leaving out A because it is not part of the loop.
  if (std::find(g_building.begin(), g_building.end(), tmpl) != g_building.end()) {
    std::string chain;
    bool in = false;
    for (const JsonTemplate* b : g_building) {
      in = in || b == tmpl;
      if (in) chain += b->template_name() + " -> ";
    }
    ctx.error(ptr + "/template", "the template \"" + tmpl->template_name() +
                                     "\" includes itself: " + chain + tmpl->template_name());
    return nullptr;
  }
  GameObject* o = build_template(world, *tmpl, parent, *ctx.errors);
  // The new name is given after build_template has finished the copy, so inside that build the
  // root still had the template's own name.
  if (o && j.contains("name")) {
    if (j["name"].is_string())
      o->set_name(j["name"].get<std::string>());
    else
      ctx.error(ptr + "/name", "expected a string, found " + json_kind(j["name"]));
  }
  return o;
}

// Null means there is no object. Faults in the settings, components or children are reported, and
// the object is still returned.
GameObject* Library::build_object(World& world, const json& j, GameObject* parent, LoadContext& ctx,
                                  const std::string& ptr) const {
  if (!j.is_object()) {
    ctx.error(ptr, "expected an object description, found " + json_kind(j));
    return nullptr;
  }
  check_object_keys(j, ctx, ptr);
  // A template's copy comes back with its own settings, components and children already built by a
  // nested call. What follows works on top of that, so this description overrides the template,
  // and the origin names the place that used it.
  GameObject* o = make_object(world, j, parent, ctx, ptr);
  if (!o) return nullptr;
  // Kept for the faults found later, while the game runs, that come from this description.
  o->set_origin(ctx.file + ": " + (ptr.empty() ? "/" : ptr));
  GameObject* saved_root = ctx.template_root;
  // The first object built in a template's context becomes the root for everything below it;
  // deeper calls find it set and leave it alone.
  if (!saved_root && ctx.template_file) ctx.template_root = o;
  apply_object_settings(*o, j, ctx, ptr);
  add_components(*o, j, ctx, ptr);
  // Runs after "components", so it can also reach a component just added, but before "children": a
  // child path here finds the children that came with the template, not those listed in this same
  // description.
  set_existing_components(*o, j, ctx, ptr);
  if (j.contains("children")) {
    const json& ch = j["children"];
    if (!ch.is_array()) {
      ctx.error(ptr + "/children", "expected an array, found " + json_kind(ch));
    } else {
      build_siblings(world, ch, o, ctx, ptr + "/children");
    }
  }
  ctx.template_root = saved_root;
  return o;
}

void Library::build_siblings(World& world, const json& list, GameObject* parent, LoadContext& ctx,
                             const std::string& ptr) const {
  // Objects are found by their path of names, so two of one name under one parent make every
  // reference to that path ambiguous.
  std::map<std::string, std::string, std::less<>> first_at;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string optr = ptr + "/" + std::to_string(i);
    GameObject* o = build_object(world, list[i], parent, ctx, optr);
    // A failed entry still uses up its index, so the pointers of later entries match the file.
    if (!o) continue;
    // The name is taken from the built object, not from the JSON, so two copies of one template
    // with no "name" of their own clash as well. The later object is reported but kept. emplace
    // leaves the first entry in place, so a third one is also told where the first is.
    const auto [it, fresh] = first_at.emplace(o->name(), optr);
    if (!fresh) {
      ctx.error(optr, "a second object named \"" + o->name() + "\" under the same parent (the " +
                          "first is at " + it->second + ")");
    }
  }
}

// The caller passes no error list, so faults go to the log. The copy has no parent, and the result
// can be null or an object with some faults.
GameObject* JsonTemplate::build(World& world) const {
  std::vector<std::string> errors;
  GameObject* root = lib_.build_template(world, *this, nullptr, errors);
  for (const auto& e : errors) log_error(e);
  return root;
}

// A folder that cannot be opened gives an empty list. scenes.json is left out because it holds the
// order and is not a scene.
std::vector<std::string> Library::scene_files() const {
  std::vector<std::string> scenes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(dir_) / "scenes", ec))
    if (e.path().extension() == ".json" && e.path().filename() != "scenes.json")
      scenes.push_back(e.path().stem().string());
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

std::vector<std::string> Library::check_all(const Services* services) const {
  // Starts from the faults the constructor collected, so those in the scene list and in the
  // templates' files are reported too.
  std::vector<std::string> errors = errors_;
  std::error_code ec;
  const fs::path sdir = fs::path(dir_) / "scenes";
  if (!fs::is_directory(sdir, ec)) errors.push_back(sdir.string() + ": /: the folder is missing");
  const std::vector<std::string> scenes = scene_files();
  for (std::size_t i = 0; i < order_.size(); ++i)
    if (std::find(scenes.begin(), scenes.end(), order_[i]) == scenes.end())
      errors.push_back(path_of("scenes/scenes.json") + ": /order/" + std::to_string(i) +
                       ": no scene file \"" + scene_file(order_[i]) + "\"");
  for (const auto& s : scenes) {
    // A new world for each scene, so no objects are left over from the one before. The services
    // are lent before building, so they are there while the objects are made.
    World scratch;
    if (services) scratch.services().lend_all_from(*services);
    auto j = read_scene(s, errors);
    if (j) build_scene(scratch, *j, scene_file(s), errors);
  }
  // Templates are also built alone, which covers those no scene uses. A fault in a template that
  // scenes do use can therefore be listed several times, once for each copy built.
  for (const auto& [name, t] : templates_) {
    World scratch;
    if (services) scratch.services().lend_all_from(*services);
    build_template(scratch, *t, nullptr, errors);
  }
  return errors;
}

}  // namespace ny
