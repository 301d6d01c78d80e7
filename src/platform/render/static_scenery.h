// Scenery that never moves, drawn in few pieces: on the object that holds it (the yard), every
// built-in shape below it is merged, when the scene starts, into one mesh per material and per
// 24 m square of the ground, so that a frame draws tens of items instead of hundreds. Shapes on
// or under a Rigidbody or an Animator (crates, doors, anything that moves) and shapes whose
// renderer has its own material copy are left to draw themselves, as are models and particles.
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
