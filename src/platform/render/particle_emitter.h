// Sparks, dust and bursts: small glowing chips thrown from the object's position within a cone
// around its up axis (or forward, with `along_forward`), falling under gravity, shrinking and
// fading from their start colour to their end colour over their life. A `burst` is thrown once
// when the emitter first runs; `rate` more each second while it is enabled. All of an emitter's
// particles are one mesh, rebuilt each frame in world space (no allocation once it has grown to
// its `max_particles`). Level data: rate, burst, lifetime, speed_min, speed_max, spread, gravity,
// size_start, size_end, color_start, color_end, max_particles, along_forward, offset.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/render/live_list.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/render_frame.h"

namespace ny {

class ParticleEmitter final : public LiveListed<ParticleEmitter> {
  NY_COMPONENT(ParticleEmitter)
 public:
  float rate = 0;  // particles a second
  int burst = 0;   // particles at the first run
  float lifetime = 0.6f;
  float speed_min = 1, speed_max = 3;
  float spread = 30;  // degrees off the axis
  float gravity = 9.81f;
  float size_start = 0.05f, size_end = 0.01f;
  glm::vec4 color_start{1.f, 0.8f, 0.4f, 1.f};  // glows with this colour
  glm::vec4 color_end{0.6f, 0.1f, 0.f, 1.f};
  int max_particles = 64;
  bool along_forward = false;
  glm::vec3 offset{0.f};  // from the object, in its own axes

  int alive() const { return static_cast<int>(particles_.size()); }
  // This frame's particles as one mesh in world space; null when there are none.
  const std::shared_ptr<MeshData>& mesh() const { return mesh_; }
  glm::vec3 bounds_centre() const { return bounds_centre_; }
  float bounds_radius() const { return bounds_radius_; }
  RenderMaterial render_material() const;

  void first_run() override;
  void update() override;

 private:
  struct Particle {
    glm::vec3 position, velocity;
    float age = 0, life = 1;
  };
  void emit(int count);
  void rebuild();

  std::vector<Particle> particles_;
  std::shared_ptr<MeshData> mesh_;
  double owed_ = 0;  // particles due but not yet thrown (fractions carry over)
  float mean_age_ = 0;
  glm::vec3 bounds_centre_{0.f};
  float bounds_radius_ = 0;
};

}  // namespace ny
