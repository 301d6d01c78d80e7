#include "platform/physics/character_mover.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "platform/core/finite.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace ny {

namespace {

// Moves shorter than this are noise from the previous slide and are dropped.
constexpr float kMinMove = 1e-5f;
constexpr int kRecoverIterations = 4;
constexpr float kMinPenetration = 1e-4f;

enum class Part { Side, Down };

}  // namespace

struct CharacterMover::MoveResult {
  glm::vec3 centre{0.0f};
  CollisionFlags flags;
  bool steep_landing = false;  // the way down ended on a surface too steep to stand on
};

// What the parts of one move share.
struct CharacterMover::Pass {
  PhysicsWorld::Impl& impl;
  const btConvexShape& shape;
  QueryFilter filter;
  float skin;
  float walkable_cos;
  int iterations;
  std::vector<ControllerContact>& contacts;
  MoveResult& result;
  // Foot of the capsule where the move began, and how far above it a surface may be touched and
  // still count as ground: without this limit the round bottom rides up over taller edges.
  float foot_y;
  float step_offset;
  bool lifting;
  float travelled = 0.0f;

  bool within_step(const SweepResult& hit) const {
    return hit.point.y() - foot_y <= step_offset + 1e-3f;
  }

  void touch(const SweepResult& hit, glm::vec3 direction) {
    const BodyId id = impl.id_of(hit.index);
    for (const ControllerContact& c : contacts) {
      if (c.body == id) return;
    }
    contacts.push_back({id, impl.slots[static_cast<std::size_t>(hit.index)].user_id,
                        to_glm(hit.point), to_glm(hit.normal), direction, travelled});
  }

  // The round bottom meets an edge with a tilted normal even where the surface under the edge
  // is flat (a step's top, a ledge). A short ray just past the contact, into the surface, tells
  // what the capsule really stands on.
  bool surface_walkable(const SweepResult& hit, glm::vec3 contact_normal) const {
    glm::vec3 inward(-contact_normal.x, 0.0f, -contact_normal.z);
    const float len = glm::length(inward);
    if (len < 1e-4f) return false;
    inward *= 0.01f / len;
    const glm::vec3 p = to_glm(hit.point) + inward;
    const SweepResult probe =
        impl.ray(to_bt(p + glm::vec3(0, 0.05f, 0)), to_bt(p - glm::vec3(0, 0.05f, 0)), filter);
    return probe.hit && to_glm(probe.normal).y >= walkable_cos;
  }

  // Collide-and-slide of one part of the move; returns where the capsule ends.
  glm::vec3 slide(glm::vec3 pos, glm::vec3 motion, Part part) {
    const glm::vec3 wanted = motion;
    glm::vec3 planes[2];
    int plane_count = 0;
    for (int it = 0; it < iterations; ++it) {
      const float len = glm::length(motion);
      if (len < kMinMove) break;
      const glm::vec3 dir = motion / len;
      // The sweep reaches a skin further than the motion: a surface that the capsule would end
      // up closer to than the skin counts as touched, and is kept at the skin's distance.
      const float reach = len + skin;
      const SweepResult hit = impl.sweep(shape, to_bt(pos), to_bt(pos + dir * reach), filter);
      glm::vec3 n = to_glm(hit.normal);
      // Stop short so that the gap left along the normal is the skin: the next sweep then starts
      // clear of the surface. A grazing hit gives up the little it had towards the surface.
      const float facing = std::max(-glm::dot(dir, n), 0.05f);
      const float stop = hit.fraction * reach - skin / facing;
      if (!hit.hit || stop >= len) {
        pos += motion;
        travelled += len;
        break;
      }
      const float travel = std::max(0.0f, stop);
      pos += dir * travel;
      travelled += travel;
      touch(hit, dir);
      bool walkable = n.y >= walkable_cos;
      if (part == Part::Down && !walkable) walkable = surface_walkable(hit, n);
      if (part == Part::Down) {
        // Landing higher than a step above where the move began means the lift put the capsule
        // on an edge it could not have climbed: the move is redone without the lift.
        if (walkable && lifting && !within_step(hit)) {
          walkable = false;
        }
        if (!walkable) result.steep_landing = true;
      } else {
        walkable = walkable && within_step(hit);
      }
      if (walkable) {
        result.flags.below = true;
      } else {
        result.flags.sides = true;
      }
      if (part == Part::Down) {
        if (walkable) break;  // landed
      } else if (!walkable) {
        // Too steep to climb: block only the horizontal part, so the capsule cannot ride up it.
        const glm::vec3 flat(n.x, 0.0f, n.z);
        const float flat_len = glm::length(flat);
        if (flat_len > 1e-3f) n = flat / flat_len;
      }
      if (plane_count == 2) break;  // boxed in
      const glm::vec3 rest = dir * (len - travel);
      glm::vec3 next = rest - glm::dot(rest, n) * n;
      if (plane_count == 1 && glm::dot(next, planes[0]) < 0.0f) {
        // Sliding along the new plane would run back into the first: follow their crease.
        glm::vec3 crease = glm::cross(planes[0], n);
        const float crease_len = glm::length(crease);
        if (crease_len < 1e-4f) break;
        crease /= crease_len;
        next = crease * glm::dot(rest, crease);
      }
      planes[plane_count++] = n;
      // Never turn back against what was asked for: that is how capsules jitter in corners.
      if (glm::dot(next, wanted) <= 0.0f) break;
      motion = next;
    }
    return pos;
  }
};

CharacterMover::CharacterMover(PhysicsWorld& world, const CharacterDesc& desc) : world_(&world) {
  auto bad = [](const char* what) {
    log_error(std::string("physics: character ") + what + "; using the default");
  };
  const CharacterDesc defaults;
  radius_ = desc.radius;
  if (!std::isfinite(radius_) || radius_ <= 0.0f) {
    bad("radius must be positive");
    radius_ = defaults.radius;
  }
  height_ = std::isfinite(desc.height) ? std::max(desc.height, 2.0f * radius_) : 2.0f * radius_;
  centre_ = desc.centre;
  if (!is_finite(centre_)) {
    bad("centre must be finite");
    centre_ = defaults.centre;
  }
  glm::vec3 position = desc.position;
  if (!is_finite(position)) {
    bad("position must be finite");
    position = defaults.position;
  }
  step_offset_ = defaults.step_offset;
  set_step_offset(desc.step_offset);
  slope_limit_ = defaults.slope_limit;
  walkable_cos_ = std::cos(glm::radians(slope_limit_));
  set_slope_limit(desc.slope_limit);
  skin_width_ = desc.skin_width;
  if (!std::isfinite(skin_width_) || skin_width_ <= 0.0f || skin_width_ > 0.5f * radius_) {
    bad("skin width must be above 0 and at most half the radius");
    skin_width_ = std::min(defaults.skin_width, 0.5f * radius_);
  }
  max_iterations_ = std::clamp(desc.max_iterations, 1, 16);
  collision_mask_ = desc.collision_mask;
  group_ = desc.group;
  int layer = desc.layer;
  if (layer < 0 || layer >= kLayerCount) {
    bad("layer must be 0..31");
    layer = defaults.layer;
  }

  BodySlot slot;
  slot.kind = BodyKind::Character;
  slot.layer = layer;
  slot.user_id = desc.user_id;
  slot.group = desc.group;
  const float cylinder = height_ - 2.0f * radius_;
  if (cylinder < 1e-6f) {
    slot.shape = std::make_unique<btSphereShape>(radius_);
  } else {
    slot.shape = std::make_unique<btCapsuleShape>(radius_, cylinder);
  }
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(slot.shape.get());
  object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  // Always awake, so trigger pairs with it are looked at every step.
  object->setActivationState(DISABLE_DEACTIVATION);
  object->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(position + centre_)));
  slot.object = std::move(object);
  PhysicsWorld::Impl& impl = *world.impl_;
  body_ = impl.adopt(std::move(slot));
  impl.characters.push_back(this);
}

CharacterMover::~CharacterMover() {
  if (!world_) return;
  PhysicsWorld::Impl& impl = *world_->impl_;
  impl.characters.erase(std::remove(impl.characters.begin(), impl.characters.end(), this),
                        impl.characters.end());
  if (impl.find(body_)) impl.release(static_cast<int>(body_.index));
}

glm::vec3 CharacterMover::position() const {
  if (!world_) return glm::vec3(0.0f);
  return world_->position(body_) - centre_;
}

void CharacterMover::set_position(glm::vec3 position) {
  if (!world_) return;
  world_->set_pose(body_, position + centre_, glm::identity<glm::quat>());
}

void CharacterMover::set_step_offset(float metres) {
  if (!std::isfinite(metres)) return;
  step_offset_ = std::clamp(metres, 0.0f, height_);
}

void CharacterMover::set_slope_limit(float degrees) {
  if (!std::isfinite(degrees)) return;
  slope_limit_ = std::clamp(degrees, 0.0f, 90.0f);
  walkable_cos_ = std::cos(glm::radians(slope_limit_));
}

void CharacterMover::set_enabled(bool enabled) {
  if (world_) world_->set_enabled(body_, enabled);
}

bool CharacterMover::enabled() const { return world_ && world_->enabled(body_); }

glm::vec3 CharacterMover::recover(glm::vec3 centre) {
  PhysicsWorld::Impl& impl = *world_->impl_;
  BodySlot& slot = impl.slots[body_.index];
  const QueryFilter filter{collision_mask_, false, static_cast<int>(body_.index), group_};
  std::vector<Penetration> found;
  for (int it = 0; it < kRecoverIterations; ++it) {
    slot.object->getWorldTransform().setOrigin(to_bt(centre));
    impl.penetrations(*slot.object, filter, kMinPenetration, found);
    if (found.empty()) break;
    // Each contact asks for its own depth along its normal; what earlier pushes already did
    // along that normal counts towards it.
    glm::vec3 push(0.0f);
    for (const Penetration& p : found) {
      const glm::vec3 n = to_glm(p.normal);
      const float missing = p.depth - glm::dot(push, n);
      if (missing > 0.0f) push += n * missing;
    }
    centre += push;
  }
  return centre;
}

CharacterMover::MoveResult CharacterMover::run_move(glm::vec3 start, glm::vec3 displacement,
                                                    float lift) {
  PhysicsWorld::Impl& impl = *world_->impl_;
  const BodySlot& slot = impl.slots[body_.index];
  MoveResult result;
  contacts_.clear();
  Pass pass{impl,
            static_cast<const btConvexShape&>(*slot.shape),
            QueryFilter{collision_mask_, false, static_cast<int>(body_.index), group_},
            skin_width_,
            walkable_cos_,
            max_iterations_,
            contacts_,
            result,
            start.y - 0.5f * height_,
            step_offset_,
            lift > 0.0f};
  glm::vec3 pos = start;
  const float up = std::max(0.0f, displacement.y);
  const float down = std::max(0.0f, -displacement.y);

  // Up: the move's own rise plus the step lift, which lets the side part pass over low steps.
  float lifted = 0.0f;
  if (up + lift > kMinMove) {
    const float total = up + lift;
    const float reach = total + skin_width_;
    const SweepResult hit =
        impl.sweep(pass.shape, to_bt(pos), to_bt(pos + glm::vec3(0.0f, reach, 0.0f)), pass.filter);
    float travel = total;
    if (hit.hit && hit.fraction * reach - skin_width_ < total) {
      travel = std::max(0.0f, hit.fraction * reach - skin_width_);
      if (travel < up) {
        // The rise asked for was cut short: a ceiling. A lift that merely found low headroom
        // is no collision.
        result.flags.above = true;
        pass.touch(hit, glm::vec3(0.0f, 1.0f, 0.0f));
      }
    }
    pos.y += travel;
    pass.travelled += std::min(travel, up);
    lifted = std::max(0.0f, travel - up);
  }

  const glm::vec3 horizontal(displacement.x, 0.0f, displacement.z);
  pos = pass.slide(pos, horizontal, Part::Side);

  // Down: the move's own fall plus whatever the lift added.
  const float drop = down + lifted;
  if (drop > kMinMove) pos = pass.slide(pos, glm::vec3(0.0f, -drop, 0.0f), Part::Down);
  result.centre = pos;
  return result;
}

CollisionFlags CharacterMover::move(glm::vec3 displacement) {
  if (!world_) {
    log_warning("physics: move on a character whose world is gone");
    return {};
  }
  if (!world_->enabled(body_)) {
    log_warning("physics: move on a disabled character");
    return {};
  }
  if (!is_finite(displacement)) {
    log_warning("physics: character move by a displacement that is not a finite number");
    return flags_;
  }
  PhysicsWorld::Impl& impl = *world_->impl_;
  BodySlot& slot = impl.slots[body_.index];
  const glm::vec3 before = to_glm(slot.object->getWorldTransform().getOrigin());
  const glm::vec3 start = recover(before);

  const bool sideways =
      displacement.x * displacement.x + displacement.z * displacement.z > kMinMove * kMinMove;
  const float lift = (flags_.below && sideways) ? step_offset_ : 0.0f;
  MoveResult result = run_move(start, displacement, lift);
  if (lift > 0.0f && result.steep_landing) {
    // The lift carried the capsule onto something it may not stand on: walk without it.
    result = run_move(start, displacement, 0.0f);
  }

  slot.object->getWorldTransform().setOrigin(to_bt(result.centre));
  if (slot.in_world) impl.world->updateSingleAabb(slot.object.get());
  flags_ = result.flags;
  velocity_ = (result.centre - before) / impl.step_length;
  return flags_;
}

}  // namespace ny
