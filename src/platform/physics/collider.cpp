/*
 * Keeps a physics body matched to a collider component and its object. on_enable builds the body
 * or switches an existing one back on; sync_body then compares the live fields with the built_
 * copies taken by build_body, and patches, rebuilds or moves the body. After a world step,
 * after_step carries a dynamic body's pose back to the transform. last_pose_ links the two
 * directions: it holds the placement both sides last agreed on, so only a move of the object
 * itself counts as one. stepped_ and promoted_ decide when static geometry turns kinematic.
 */
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_scene.h"
#include "platform/physics/rigidbody.h"

namespace ny {

namespace {

// Mirrored objects have negative scale, but extents must be positive: a scale of (-2, 1, 1) gives
// (2, 1, 1).
glm::vec3 abs_scale(const Transform& t) { return glm::abs(t.lossy_scale()); }

}  // namespace

// Walks the ancestors at most once per structure change. The first loop stops at the nearest
// Rigidbody, enabled or not; only without one does the second look for a character controller.
// With neither, the group stays 0.
const Collider::Links& Collider::links() const {
  const std::uint64_t now = world().structure_changes();
  if (links_.found_at == now) return links_;
  links_ = {now, nullptr, 0};
  for (const GameObject* o = &object(); o && !links_.rigidbody; o = o->parent())
    links_.rigidbody = o->get_component<Rigidbody>();
  if (links_.rigidbody) {
    links_.group = PhysicsScene::user_id_of(*links_.rigidbody);
  } else {
    for (const GameObject* o = &object(); o; o = o->parent())
      if (const auto* cc = o->get_component<CharacterController>()) {
        links_.group = PhysicsScene::user_id_of(*cc);
        break;
      }
  }
  return links_;
}

Rigidbody* Collider::attached_rigidbody() const { return links().rigidbody; }

GameObject& Collider::hit_object() const {
  Rigidbody* rb = attached_rigidbody();
  return rb ? rb->object() : object();
}

std::string Collider::describe() const {
  std::string out = std::string(class_name()) + " on '" + object().name() + "'";
  // A fault of level data names where the data says it.
  if (!object().origin().empty()) out += " (" + object().origin() + ")";
  return out;
}

BodyPose Collider::object_pose() const {
  const Transform& t = transform();
  return {t.transform_point(centre), t.rotation()};
}

bool Collider::is_static_geometry() const {
  // The group test is what rules out the parts of a character, since they have no Rigidbody to
  // find.
  return !is_trigger && is_shape_collider() && !attached_rigidbody() && !promoted_ && group() == 0;
}

// Appends to out without clearing it. When a mesh index is out of range the result is false,
// though triangles before it may already have been added.
bool Collider::world_triangles(std::vector<glm::vec3>& out) const {
  Shape shape;
  const Transform& t = transform();
  if (!make_shape(abs_scale(t), shape)) return false;
  const BodyPose pose = object_pose();
  const auto place = [&](glm::vec3 v) { return pose.position + pose.rotation * v; };
  if (shape.type == ShapeType::Mesh) {
    for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3)
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t index = shape.indices[i + k];
        if (index >= shape.vertices.size()) return false;
        out.push_back(place(shape.vertices[index]));
      }
    return true;
  }
  glm::vec3 h = shape.half_extents;
  if (shape.type == ShapeType::Sphere) h = glm::vec3(shape.radius);
  // The half height never drops below the radius: radius 0.5 with height 0.6 gives 0.5, with
  // height 2 it gives 1.
  if (shape.type == ShapeType::Capsule)
    h = {shape.radius, std::max(shape.radius, shape.height * 0.5f), shape.radius};
  // The eight corners, then the six faces as two triangles each, wound outwards.
  glm::vec3 c[8];
  // Bits 0, 1 and 2 of the corner number pick the positive side of x, y and z, so corner 5 is (+x,
  // -y, +z). kFaces relies on this numbering.
  for (int i = 0; i < 8; ++i)
    c[i] = place({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : kFaces) {
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) out.push_back(c[k]);
  }
  return true;
}

// ---------------------------------------------------------------- lifecycle

void Collider::created() { PhysicsScene::of(world()).add(*this); }

// Disabling keeps the body, so enabling again only switches it on and places it. Without a valid
// body, a build is tried here even if an earlier one failed.
void Collider::on_enable() {
  PhysicsScene& scene = PhysicsScene::of(world());
  scene.add(*this);
  if (body_.valid())
    enable_body(scene, true);
  else
    build_body(scene);
}

void Collider::on_disable() {
  PhysicsScene* scene = PhysicsScene::find(world());
  if (scene && body_.valid()) enable_body(*scene, false);
}

void Collider::destroyed() {
  PhysicsScene* scene = PhysicsScene::find(world());
  if (scene && scene_serial_ != 0) scene->collider_destroyed(*this);
}

// ---------------------------------------------------------------- the body

Rigidbody* Collider::driving_rigidbody() const {
  // Looks on the collider's own object only. A second collider there, or one on a child, gets null
  // and moves like a collider on its own, while group() still ties it to the Rigidbody.
  Rigidbody* rb = object().get_component<Rigidbody>();
  if (!rb || !rb->active_and_enabled() || rb->collider() != this) return nullptr;
  return rb;
}

Motion Collider::wanted_motion(const Rigidbody* rb) const {
  if (!rb) return promoted_ ? Motion::Kinematic : Motion::Static;
  // Written as a negated comparison so that a mass that is not a number also ends up kinematic.
  if (rb->is_kinematic || !can_be_dynamic() || !(rb->mass > 0.0f)) return Motion::Kinematic;
  return Motion::Dynamic;
}

std::uint64_t Collider::group() const { return links().group; }

bool Collider::shape_changed() const {
  return built_trigger_ != is_trigger || built_scale_ != abs_scale(transform()) ||
         !(built_key_ == shape_key());
}

void Collider::build_body(PhysicsScene& scene) {
  if (body_.valid()) return;
  const Rigidbody* rb = driving_rigidbody();
  // The built_ copies are taken before anything can fail. After a failed build, shape_changed then
  // compares against the values that failed, and the same error is not logged at every sync.
  built_key_ = shape_key();
  built_scale_ = abs_scale(transform());
  built_trigger_ = is_trigger;
  built_motion_ = wanted_motion(rb);
  built_for_rigidbody_ = rb != nullptr;
  built_mass_ = rb ? rb->mass : 0.0f;
  built_layer_ = object().layer();
  built_group_ = group();
  // Assumed failed until the world accepts the body, so that the early returns below leave it set.
  build_failed_ = true;
  // Only a Rigidbody that asked to be simulated and cannot be gets a message; one set to kinematic
  // is as intended.
  if (rb && built_motion_ == Motion::Kinematic && !rb->is_kinematic) {
    if (!can_be_dynamic()) {
      log_warning(describe() +
                  ": a triangle mesh cannot be simulated; its Rigidbody stays kinematic");
    } else {
      log_error("Rigidbody on '" + object().name() + "'" +
                (object().origin().empty() ? "" : " (" + object().origin() + ")") +
                ": mass must be above 0; the body stays kinematic");
    }
  }
  BodyDesc d;
  if (!make_shape(built_scale_, d.shape)) return;
  const BodyPose pose = object_pose();
  if (!std::isfinite(pose.position.x) || !std::isfinite(pose.position.y) ||
      !std::isfinite(pose.position.z)) {
    log_error("physics: " + describe() +
              " has a position that is not a finite number; it has "
              "no body");
    return;
  }
  d.position = pose.position;
  d.rotation = pose.rotation;
  d.user_id = PhysicsScene::user_id_of(*this);
  d.layer = built_layer_;
  d.enabled = active_and_enabled();
  d.trigger = is_trigger;
  // Triggers meet triggers only while one of them moves (the world pairs nothing static).
  d.detect_triggers = is_trigger;
  d.motion = built_motion_;
  d.group = built_group_;
  // A mass of 0 or less is not passed on; the description keeps its default.
  if (rb && rb->mass > 0.0f) d.mass = rb->mass;
  body_ = scene.physics().add_body(d);
  if (!body_.valid()) return;  // the world said why
  build_failed_ = false;
  // The body starts where the object is, so the next push_pose has nothing to send until the
  // object moves.
  last_pose_ = pose;
  stepped_ = false;
}

void Collider::rebuild(PhysicsScene& scene) {
  // Velocities must be read before drop_body removes the body that holds them. They are given back
  // only if the new body is dynamic too.
  const bool carry = body_.valid() && built_motion_ == Motion::Dynamic;
  const glm::vec3 v = carry ? scene.physics().velocity(body_) : glm::vec3(0.0f);
  const glm::vec3 w = carry ? scene.physics().angular_velocity(body_) : glm::vec3(0.0f);
  const bool was_stepped = stepped_;
  drop_body(scene);
  build_body(scene);
  // build_body clears this flag. Without restoring it, geometry already in play would count as
  // unplaced, and its next move would not make it kinematic.
  stepped_ = was_stepped;
  if (body_.valid() && carry && built_motion_ == Motion::Dynamic) {
    scene.physics().set_velocity(body_, v);
    scene.physics().set_angular_velocity(body_, w);
  }
}

// Every condition excludes a reason for regular syncing: a body not yet stepped, one that moves,
// or one that belongs to a Rigidbody or character.
bool Collider::can_rest() const {
  return body_.valid() && stepped_ && built_motion_ == Motion::Static && !promoted_ &&
         !built_for_rigidbody_ && built_group_ == 0 && active_and_enabled();
}

void Collider::sync_body(PhysicsScene& scene, bool full) {
  // Called from outside the scene's pass (a Rigidbody added, say): it has work to do.
  if (rest_index_ != kAwake && !scene.checking_rest_) scene.wake(*this);
  if (!active_and_enabled()) return;
  if (!body_.valid()) {
    // A collider whose fields made no body tries again once they change.
    if (full && (!build_failed_ || shape_changed())) build_body(scene);
    return;
  }
  if (full) {
    const Rigidbody* rb = driving_rigidbody();
    const Motion want = wanted_motion(rb);
    // Differences in shape, mass, group or the presence of a driving Rigidbody need a new body. A
    // change of motion alone can often be made on the existing one below.
    bool again = shape_changed() || (rb != nullptr) != built_for_rigidbody_ ||
                 (rb && rb->mass != built_mass_) || group() != built_group_;
    if (!again && want != built_motion_) {
      if (built_motion_ == Motion::Static && want == Motion::Kinematic) {
        scene.physics().make_kinematic(body_);
        built_motion_ = want;
      } else if (built_for_rigidbody_ && built_motion_ != Motion::Static &&
                 want != Motion::Static) {
        scene.physics().set_kinematic(body_, want == Motion::Kinematic);
        // Taken from the world rather than from want, so the copy matches what the body really
        // became.
        built_motion_ = scene.physics().motion(body_);
      } else {
        again = true;
      }
    }
    // The new body already has the current layer and pose, so nothing is left to push.
    if (again) {
      rebuild(scene);
      return;
    }
    if (built_layer_ != object().layer()) {
      built_layer_ = object().layer();
      scene.physics().set_layer(body_, built_layer_);
    }
  }
  push_pose(scene);
}

void Collider::push_pose(PhysicsScene& scene) {
  const BodyPose pose = object_pose();
  // An exact comparison: it works because after_step stores the pose read back from the object,
  // not the one the body reported.
  if (pose == last_pose_) return;
  PhysicsWorld& w = scene.physics();
  switch (built_motion_) {
    case Motion::Dynamic:
      w.set_pose(body_, pose.position, pose.rotation);
      break;
    case Motion::Static:
      // Before its first step a static body is still being set up, so it is simply placed and
      // stays static.
      if (!stepped_) {
        w.set_pose(body_, pose.position, pose.rotation);
        break;
      }
      // Level geometry that moves once it is in play: kinematic from now on.
      w.make_kinematic(body_);
      built_motion_ = Motion::Kinematic;
      // Makes wanted_motion answer Kinematic from here on; otherwise the next full sync would ask
      // for a static body again.
      promoted_ = true;
      w.move_kinematic(body_, pose.position, pose.rotation);
      break;
    case Motion::Kinematic:
      w.move_kinematic(body_, pose.position, pose.rotation);
      break;
  }
  last_pose_ = pose;
}

void Collider::after_step(PhysicsScene& scene) {
  if (!body_.valid()) return;
  // Set before the early return, because static bodies need it too: can_rest and push_pose both
  // test it.
  stepped_ = true;
  if (built_motion_ != Motion::Dynamic || !active_and_enabled()) return;
  const PhysicsWorld& w = scene.physics();
  const glm::quat r = w.rotation(body_);
  Transform& t = transform();
  t.set_rotation(r);
  // Undoes the centre offset of object_pose. With centre (0, 1, 0), scale 2 and no rotation, a
  // body at height 5 puts the object at height 3.
  t.set_position(w.position(body_) - r * (centre * t.lossy_scale()));
  // What the object reads back now, so that the next sync sees no move of its own.
  last_pose_ = object_pose();
}

// Clearing the handle even when the world no longer holds the body lets build_body run again, as
// it returns at once for a valid one.
void Collider::drop_body(PhysicsScene& scene) {
  if (body_.valid() && scene.physics().contains(body_)) scene.physics().remove_body(body_);
  body_ = {};
}

void Collider::enable_body(PhysicsScene& scene, bool on) {
  if (!body_.valid()) return;
  scene.physics().set_enabled(body_, on);
  // It may have moved while it was out of the world.
  if (on) teleport_body(scene);
}

void Collider::teleport_body(PhysicsScene& scene) {
  if (!body_.valid()) return;
  const BodyPose pose = object_pose();
  // The pose test matters on re-enabling: a wall switched off and on in the same place stays
  // static, while one moved meanwhile becomes kinematic.
  if (built_motion_ == Motion::Static && stepped_ && !(pose == last_pose_)) {
    // A jump is a move too: level geometry that game code moves about is kinematic from now on.
    scene.physics().make_kinematic(body_);
    built_motion_ = Motion::Kinematic;
    promoted_ = true;
  }
  scene.physics().set_pose(body_, pose.position, pose.rotation);
  last_pose_ = pose;
}

}  // namespace ny
