/*
 * Throws particles, moves them on the processor and turns the living ones into one world-space
 * mesh. first_run() throws the burst; update() then ages and moves what is alive, drops the
 * expired, emits what is due and rebuilds. Emitting after the move lets new particles show at
 * their origin with age 0. render_material() uses the mean age left by the last rebuild, so it
 * matches the mesh only once update() has run.
 */
#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(ParticleEmitter) {
  c.field("rate", &ParticleEmitter::rate)
      .field("burst", &ParticleEmitter::burst)
      .field("lifetime", &ParticleEmitter::lifetime)
      .field("speed_min", &ParticleEmitter::speed_min)
      .field("speed_max", &ParticleEmitter::speed_max)
      .field("spread", &ParticleEmitter::spread)
      .field("gravity", &ParticleEmitter::gravity)
      .field("size_start", &ParticleEmitter::size_start)
      .field("size_end", &ParticleEmitter::size_end)
      .field("color_start", &ParticleEmitter::color_start)
      .field("color_end", &ParticleEmitter::color_end)
      .field("max_particles", &ParticleEmitter::max_particles)
      .field("along_forward", &ParticleEmitter::along_forward)
      .field("offset", &ParticleEmitter::offset);
}

RenderMaterial ParticleEmitter::render_material() const {
  RenderMaterial m;
  m.color = {0.f, 0.f, 0.f, 1.f};  // lit by nothing: they glow
  // With a mean age of 0.25, a red of 1 fading to 0.6 glows at 0.9. The alpha of both colours is
  // dropped, and the material's own alpha of 1 keeps the item opaque.
  m.emission = glm::vec3(glm::mix(color_start, color_end, mean_age_));
  m.specular = 0.f;
  m.double_sided = true;
  return m;
}

void ParticleEmitter::first_run() { emit(burst); }

void ParticleEmitter::emit(int count) {
  // At most 4096 live at once, whatever max_particles says, and a negative limit leaves no room.
  // With a limit of 64 and 60 alive, a request for 10 throws 4.
  const int room = std::max(0, std::min(max_particles, 4096) - static_cast<int>(particles_.size()));
  count = std::min(count, room);
  if (count <= 0) return;
  const Transform& t = transform();
  const glm::quat rot = t.rotation();
  const glm::vec3 axis = rot * (along_forward ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0));
  // An axis close to vertical is crossed with X instead of Y: a cross product with a parallel
  // vector is zero, and normalising that gives NaN directions.
  const glm::vec3 side =
      glm::normalize(std::fabs(axis.y) > 0.9f ? glm::cross(axis, glm::vec3(1, 0, 0))
                                              : glm::cross(axis, glm::vec3(0, 1, 0)));
  const glm::vec3 other = glm::cross(axis, side);
  const glm::vec3 origin = t.position() + rot * offset;
  Random& r = random();
  const float cone = glm::radians(std::clamp(spread, 0.f, 180.f));
  for (int i = 0; i < count; ++i) {
    // The square root spreads directions over the cone instead of crowding them at the axis: with
    // a spread of 30, a random value of 0.25 tilts by 15 degrees, not 7.5.
    const float tilt = cone * std::sqrt(r.value());
    const float turn = r.range(0.f, 2.f * float(M_PI));
    const glm::vec3 dir =
        axis * std::cos(tilt) + (side * std::cos(turn) + other * std::sin(turn)) * std::sin(tilt);
    Particle p;
    p.position = origin;
    p.velocity = dir * r.range(std::min(speed_min, speed_max), std::max(speed_min, speed_max));
    // The floor keeps life above zero, since rebuild() divides by it. A lifetime of 0.6 gives 0.42
    // to 0.78 seconds.
    p.life = std::max(0.02f, lifetime * r.range(0.7f, 1.3f));
    particles_.push_back(p);
  }
}

void ParticleEmitter::update() {
  const float dt = frame_time().delta;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  if (rate > 0 && std::isfinite(rate)) {
    owed_ += double(rate) * double(dt);
    const int due = static_cast<int>(owed_);
    // Only the fraction stays owed: at 0.4 particles a frame, the third frame reaches 1.2, throws
    // one and keeps 0.2. Particles refused for lack of room are paid off too, so no backlog bursts
    // out later.
    owed_ -= due;
    emit(due);
  }
  rebuild();
}

// Each particle a small diamond of crossed quads, in world space; the emitter glows with one
// colour a frame, from start to end by its particles' mean age.
void ParticleEmitter::rebuild() {
  // Made once and refilled in place, so with no particles left the mesh is empty rather than null.
  // Its pointer does not show a change; the revision raised at the end does.
  if (!mesh_) mesh_ = std::make_shared<MeshData>();
  MeshData& m = *mesh_;
  m.vertices.clear();
  m.indices.clear();
  float ages = 0;
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Particle& p : particles_) {
    ages += std::clamp(p.age / p.life, 0.f, 1.f);
    lo = glm::min(lo, p.position);
    hi = glm::max(hi, p.position);
    const float k = std::clamp(p.age / p.life, 0.f, 1.f);
    const float s = size_start + (size_end - size_start) * k;
    const glm::vec3 c = p.position;
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec3 up(0, s, 0), right(s, 0, 0), front(0, 0, s);
    const glm::vec2 uv(k, 0);  // how far through its life, for the colour
    for (const glm::vec3& v : {c + up, c + right, c - up, c - right, c + front, c - front})
      m.vertices.push_back({v, glm::vec3(0, 1, 0), uv});
    // Corners 0 and 2 are top and bottom, shared by both quads: 1 and 3 complete the one across X,
    // 4 and 5 the one across Z. Each particle adds six vertices, so the second one's indices start
    // from 6.
    const std::uint32_t quads[] = {0, 1, 2, 0, 2, 3, 0, 4, 2, 0, 2, 5};
    for (std::uint32_t q : quads) m.indices.push_back(base + q);
  }
  mean_age_ = particles_.empty() ? 0.f : ages / float(particles_.size());
  // Without particles, lo and hi still hold their extreme starting values, so the bounds collapse
  // to a point at the origin instead.
  bounds_centre_ = particles_.empty() ? glm::vec3(0.f) : (lo + hi) * 0.5f;
  bounds_radius_ = particles_.empty() ? 0.f : glm::length(hi - lo) * 0.5f + size_start;
  ++m.revision;
}

}  // namespace ny
