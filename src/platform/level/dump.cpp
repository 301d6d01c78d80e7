/*
 * Takes a snapshot of a world as JSON for reading outside the program. dump_world() visits all the
 * objects and their components, and asks the class registry how to write each component's fields;
 * write_dump() turns the result into indented text and saves it. Neither changes the world.
 */
#include "platform/level/dump.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

using nlohmann::json;

namespace ny {

json dump_world(const World& world) {
  json objects = json::array();
  for (GameObject* o : world.all_objects()) {
    json jo;
    jo["name"] = o->name();
    jo["path"] = o->path();
    jo["tag"] = o->tag();
    jo["layer"] = o->layer();
    jo["active_self"] = o->active_self();
    jo["active"] = o->active_in_hierarchy();
    jo["kept"] = o->scene_id() == 0;
    const glm::vec3 p = o->transform().position();
    const glm::vec3 e = o->transform().euler();
    jo["position"] = {p.x, p.y, p.z};
    jo["rotation"] = {e.x, e.y, e.z};
    json comps = json::array();
    for (const auto& c : o->components()) {
      json jc;
      jc["class"] = c->class_name();
      jc["enabled"] = c->enabled();
      json fields = json::object();
      // A class the registry does not know still appears, with an empty "fields" object.
      if (const ClassInfo* info = Registry::instance().find(c->class_name()))
        for (const auto& f : info->fields) fields[f.name] = f.write(*c);
      jc["fields"] = std::move(fields);
      comps.push_back(std::move(jc));
    }
    jo["components"] = std::move(comps);
    objects.push_back(std::move(jo));
  }
  json out;
  out["scene"] = world.scene_name();
  out["time_scale"] = world.time_scale();
  out["frame"] = world.time().frame;
  out["time"] = world.time().time;
  out["objects"] = std::move(objects);
  return out;
}

// On failure the reason is logged here and only false is returned, so a caller need not log it
// again.
bool write_dump(const World& world, const std::string& path) {
  std::string why;
  if (!write_output(path, dump_world(world).dump(2) + "\n", why)) {
    log_error("scene dump: " + why);
    return false;
  }
  return true;
}

}  // namespace ny
