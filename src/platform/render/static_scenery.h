// Scenery that never moves, drawn in few pieces: on the object that holds it (the yard), every
// built-in shape and model below it is merged, when the scene starts, into one mesh per material
// and per square of the ground, so that a frame draws tens of items instead of hundreds (a
// model's parts go to the square of the model's origin). Shapes on or under a Rigidbody or an
// Animator (crates, doors, anything that moves), renderers with their own material copy, models
// painted with one level material or with a blended part, and particles draw themselves.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/live_list.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/render_frame.h"

namespace ny {

class MeshRenderer;

class StaticScenery final : public LiveListed<StaticScenery> {
  NY_COMPONENT(StaticScenery)
 public:
  float cell = 24;  // metres: the side of one piece's square

  struct Batch {
    std::shared_ptr<MeshData> mesh;  // in world space
    RenderMaterial material;
    glm::vec3 centre{0.f};
    float radius = 0;
  };
  const std::vector<Batch>& batches() const { return batches_; }
  int merged() const { return merged_; }  // the shapes the batches hold

  void first_run() override;
  void on_enable() override;
  void on_disable() override;

 private:
  void build();
  void release();

  std::vector<Batch> batches_;
  std::vector<MeshRenderer*> taken_;
  int merged_ = 0;
};

}  // namespace ny
