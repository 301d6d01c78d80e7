/*
 * Each update measures the distance to the player, turns it into an alpha through alpha_at and
 * writes that to the materials gathered in first_run. The colour written is white with that alpha,
 * so a tint held in _Color is replaced.
 */
#include "pursuers/web_visible.h"

#include <glm/geometric.hpp>

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"

namespace ny {

NY_REGISTER_COMPONENT(WebVisible) {
  c.field("CurrentDistance", &WebVisible::CurrentDistance)
      .field("MaxDistance", &WebVisible::MaxDistance)
      .field("MinDistance", &WebVisible::MinDistance)
      .field("MinOpacity", &WebVisible::MinOpacity)
      .field("MaxOpacity", &WebVisible::MaxOpacity)
      .field("Player", &WebVisible::Player)
      .field("Alpha", &WebVisible::Alpha);
}

namespace {

// Recursive, so strands nested at any depth are collected; an object without a MeshRenderer adds
// nothing, but its children are still searched.
void own_materials(GameObject& o, std::vector<MaterialPtr>& out) {
  if (auto* r = o.get_component<MeshRenderer>()) out.push_back(r->material());
  for (GameObject* c : o.children()) own_materials(*c, out);
}

}  // namespace

void WebVisible::first_run() {
  GameObject* p = world().find_by_tag("Player");
  Player = p ? p->handle() : Obj{};
  // Its own renderer's material, and those of the strands under it (a web drawn thread by
  // thread), each its own copy.
  MaterialComponent = object().require_component<MeshRenderer>().material();
  strands_.clear();
  for (GameObject* c : object().children()) own_materials(*c, strands_);
}

float WebVisible::alpha_at(float d) const {
  if (d > MaxDistance) return MinOpacity;
  if (d < MinDistance) return MaxOpacity;
  if (!(MaxDistance > 0)) return MinOpacity;  // no fade range: no division by it
  // With MaxDistance 10 and MinOpacity 0.05, a distance of 6 gives 0.4 * 0.95 + 0.05 = 0.43.
  // MinDistance has no part in the slope; it only sets where MaxOpacity takes over.
  return (MaxDistance - d) / MaxDistance * 0.95f + MinOpacity;
}

void WebVisible::update() {
  // Without a player the last distance stands, so the alpha is worked out from that.
  if (GameObject* p = Player.get())
    CurrentDistance = glm::distance(p->transform().position(), transform().position());
  Alpha = alpha_at(CurrentDistance);
  if (MaterialComponent) MaterialComponent->set_color("_Color", {1, 1, 1, Alpha});
  for (const MaterialPtr& m : strands_)
    if (m) m->set_color("_Color", {1, 1, 1, Alpha});
}

}  // namespace ny
