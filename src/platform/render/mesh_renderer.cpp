/*
 * Ties the renderer's fields to their level data keys and resolves its material, copying the
 * shared one when game code first asks for its own.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/level/fields/render.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(MeshRenderer) {
  c.field("mesh", &MeshRenderer::mesh)
      .field("model", &MeshRenderer::model)
      .field("material", &MeshRenderer::shared_material)
      .field("view_model", &MeshRenderer::view_model);
}

MaterialPtr MeshRenderer::material() {
  // Assigning another shared_material makes this test fail, so the next call copies that one and
  // replaces own_.
  if (has_own_material()) return own_;
  Material copy = shared_material ? *shared_material : Material{};
  if (copy.name.empty()) copy.name = "default";
  copy.library_entry = false;
  own_ = std::make_shared<Material>(std::move(copy));
  shared_material = own_;
  return own_;
}

RenderMaterial MeshRenderer::render_material() const {
  return shared_material ? shared_material->to_render() : RenderMaterial{};
}

}  // namespace ny
