// Draws one of the built-in meshes, or a model file's parts, at its object's world placement
// (position, rotation, scale) with a material. A model's parts keep their own materials unless
// the renderer names one, which then paints every part. Level data's material is shared by every
// renderer that names it; the first call of material() gives this renderer a copy of its own, so
// lighting one lamp leaves the other lamps made of the same material dark.
#pragma once

#include "platform/core/component.h"
#include "platform/render/live_list.h"
#include "platform/render/material.h"
#include "platform/render/model.h"
#include "platform/render/render_frame.h"

namespace ny {

class MeshRenderer final : public LiveListed<MeshRenderer> {
  NY_COMPONENT(MeshRenderer)
 public:
  MeshKind mesh = MeshKind::Box;
  ModelPtr model;  // level data: "model": "models/locomotive.glb"; drawn instead of `mesh`
  // What it draws with (null: plain white). Changing this shared material changes every renderer
  // that uses it; after material() it is this renderer's own copy.
  MaterialPtr shared_material;
  // Held in view (the guns, their flash): drawn in front of the whole world, so that standing at
  // a wall never sinks it into the wall.
  bool view_model = false;

  // This renderer's own material, copied from the shared one on the first call; game code sets
  // colours through it ("_Color", "_EmissionColor").
  MaterialPtr material();
  bool has_own_material() const { return own_ && shared_material == own_; }

  RenderMaterial render_material() const;

  // Merged into its scenery's static pieces (StaticScenery): the frame does not draw it itself.
  bool batched() const { return batched_; }
  void set_batched(bool on) { batched_ = on; }

 private:
  MaterialPtr own_;
  bool batched_ = false;
};

}  // namespace ny
