/*
 * Moves the player, runs the sprint bar and drives the camera, footsteps and pushes that follow
 * from the movement. first_run() gathers the components the other methods dereference, so it has
 * to come first. update() works per frame: look, landing, sprint bar and the sprint key.
 * physics_step() works per fixed step: it reads the input, moves the controller, then advances
 * footsteps and head bob from the velocity that move produced. The two halves meet in m_MoveDir,
 * the sprint flags and the two speed fields, which update() sets and GetInput() picks from.
 */
#include "player/first_person_controller.h"

#include <glm/gtx/norm.hpp>

#include "platform/app/player_options.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/current.h"
#include "platform/level/fields/audio.h"
#include "platform/level/fields/standard.h"
#include "platform/level/registry.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/scrollbar.h"
#include "player/dinamic_joystick.h"
#include "player/floor_scanner.h"

namespace ny {

NY_REGISTER_COMPONENT(FirstPersonController) {
  c.field("PcControls", &FirstPersonController::PcControls)
      .field("m_IsWalking", &FirstPersonController::m_IsWalking)
      .field("m_WalkSpeed", &FirstPersonController::m_WalkSpeed)
      .field("m_RunSpeed", &FirstPersonController::m_RunSpeed)
      .field("walkspeed", &FirstPersonController::walkspeed)
      .field("sprintspeed", &FirstPersonController::sprintspeed)
      .field("m_RunstepLenghten", &FirstPersonController::m_RunstepLenghten)
      .field("m_StickToGroundForce", &FirstPersonController::m_StickToGroundForce)
      .field("m_GravityMultiplier", &FirstPersonController::m_GravityMultiplier)
      .field("m_MouseLook", &FirstPersonController::m_MouseLook)
      .field("m_UseFovKick", &FirstPersonController::m_UseFovKick)
      .field("m_FovKick", &FirstPersonController::m_FovKick)
      .field("m_UseHeadBob", &FirstPersonController::m_UseHeadBob)
      .field("m_HeadBob", &FirstPersonController::m_HeadBob)
      .field("m_JumpBob", &FirstPersonController::m_JumpBob)
      .field("m_StepInterval", &FirstPersonController::m_StepInterval)
      .field("VolStep", &FirstPersonController::VolStep)
      .field("VolGrassStep", &FirstPersonController::VolGrassStep)
      .field("m_FootstepSounds", &FirstPersonController::m_FootstepSounds)
      .field("m_GrassStep", &FirstPersonController::m_GrassStep)
      .field("m_LandSound", &FirstPersonController::m_LandSound)
      .field("m_LandSoundGrass", &FirstPersonController::m_LandSoundGrass)
      .field("m_Input", &FirstPersonController::m_Input)
      .field("m_MoveDir", &FirstPersonController::m_MoveDir)
      .field("m_PreviouslyGrounded", &FirstPersonController::m_PreviouslyGrounded)
      .field("m_StepCycle", &FirstPersonController::m_StepCycle)
      .field("m_NextStep", &FirstPersonController::m_NextStep)
      .field("FloorScanner", &FirstPersonController::FloorScanner)
      .field("SprintBar", &FirstPersonController::SprintBar)
      .field("run", &FirstPersonController::run)
      .field("SprintRecovery", &FirstPersonController::SprintRecovery)
      .field("Webbed", &FirstPersonController::Webbed)
      .field("horizontal", &FirstPersonController::horizontal)
      .field("vertical", &FirstPersonController::vertical)
      .field("LockRotateView", &FirstPersonController::LockRotateView);
  c.op("Sprint", &FirstPersonController::Sprint)
      .op("StopSprint", &FirstPersonController::StopSprint);
}

namespace {

constexpr float kDrainPerSecond = 20;
constexpr float kRefillPerSecond = 30;
constexpr float kFullBar = 100;
constexpr float kPushShare = 0.1f;  // of the wanted velocity, given as an impulse
// Counted in step-cycle units, like m_StepInterval, not in seconds.
constexpr float kLandingStepDelay = 0.5f;

// The bar may be hidden while idle, so it is looked for among hidden objects too.
GameObject* find_tagged_anywhere(const World& w, std::string_view tag) {
  if (GameObject* o = w.find_by_tag(tag)) return o;
  for (GameObject* o : w.all_objects())
    if (o->compare_tag(tag) && !o->pending_destroy()) return o;
  return nullptr;
}

}  // namespace

// Only raises the flag and resets the speeds; the next update() that finds run set and the player
// not webbed puts in sprintspeed and starts draining. A part-filled bar is enough: at 5 it lasts
// 0.25 s.
void FirstPersonController::Sprint() {
  if (Webbed) return;
  run = true;
  m_WalkSpeed = walkspeed;
  m_RunSpeed = walkspeed;
}

// Must stay harmless when repeated, because ProgressStepCycle() calls it on each physics step in
// which the player is not walking. With a full bar the recovery it requests ends in the next
// update().
void FirstPersonController::StopSprint() {
  run = false;
  SprintRecovery = true;
  m_WalkSpeed = walkspeed;
  m_RunSpeed = walkspeed;
  m_Animator->set_bool("SprintGun", false);
  m_Animator->set_bool("GoGunAnim", false);
}

void FirstPersonController::created() { m_MouseLook.bind(world()); }

void FirstPersonController::first_run() {
  m_CharacterController =
      Ref<CharacterController>(&object().require_component<CharacterController>());
  Camera* cam = Camera::main(world());
  if (!cam) {
    // Level data without a main camera: say so once and stand still, rather than fail every
    // frame.
    log_error("FirstPersonController on \"" + object().path() +
              "\": no main camera in the scene; the player controller is switched off");
    set_enabled(false);
    return;
  }
  m_Camera = Ref<Camera>(cam);
  // Taken before any bob moves the camera: UpdateCameraPosition() returns to this height whenever
  // the player is not walking on the ground.
  m_OriginalCameraPosition = cam->transform().local_position();
  m_FovKick.setup(*cam);
  m_HeadBob.setup(cam->transform(), m_StepInterval);
  m_StepCycle = 0;
  m_NextStep = 0;
  m_AudioSource = Ref<AudioSource>(&object().require_component<AudioSource>());
  m_MouseLook.init(transform(), cam->transform());
  DJstick = Ref<DinamicJoystick>(world().find_component<DinamicJoystick>());
  GameObject* bar = find_tagged_anywhere(world(), "SprintBar");
  sprintBar = bar ? bar->handle() : Obj{};
  if (PcControls) {
    m_MouseLook.set_cursor_lock(true);
  } else {
    LockRotateView = true;
  }
  m_Animator = Ref<Animator>(&object().require_component<Animator>());
}

void FirstPersonController::update() {
  if (!LockRotateView && PcControls) m_MouseLook.look_rotation(transform(), m_Camera->transform());

  CharacterController& cc = *m_CharacterController;
  const bool grounded = cc.is_grounded();
  // The previous state defaults to false, so a player who starts out standing on the ground also
  // goes through one landing.
  if (!m_PreviouslyGrounded && grounded) {
    start_routine(m_JumpBob.do_bob_cycle(frame_time()));
    PlayLandingSound();
    m_MoveDir.y = 0;
  }
  // Grounded steps leave the stick-to-ground push in y. Clearing it on leaving the ground lets a
  // fall start from rest instead of at that speed.
  if (!grounded && m_PreviouslyGrounded) m_MoveDir.y = 0;
  m_PreviouslyGrounded = grounded;

  const float dt = frame_time().delta;
  GameObject& bar = *sprintBar;
  Animator& animator = *m_Animator;
  // Tested before run, so being webbed refills the bar even if a sprint was under way. A run flag
  // still set when the web goes starts draining again.
  if (Webbed) {
    SprintBar += kRefillPerSecond * dt;
    if (SprintBar >= kFullBar) {
      SprintBar = kFullBar;
      bar.set_active(false);
      SprintRecovery = false;
    }
  } else if (run) {
    // The last frame may overshoot: with 0.5 left, a frame of 0.05 s takes 1 and leaves -0.5, and
    // the refill climbs from there.
    SprintBar += -kDrainPerSecond * dt;
    m_WalkSpeed = sprintspeed;
    m_RunSpeed = sprintspeed;
    if (!(SprintBar > 0)) {
      run = false;
      SprintRecovery = true;
      StopSprint();
    }
    bar.set_active(true);
    animator.set_bool("SprintGun", true);
  } else if (SprintRecovery) {
    SprintBar += kRefillPerSecond * dt;
    if (SprintBar >= kFullBar) {
      SprintBar = kFullBar;
      SprintRecovery = false;
    }
    animator.set_bool("SprintGun", false);
  } else {
    bar.set_active(false);
    animator.set_bool("SprintGun", false);
  }
  // The scroll bar takes a share, so 50 energy becomes a size of 0.5.
  bar.require_component<Scrollbar>().set_size(SprintBar * 0.01f);

  if (input().key_down(Key::LeftShift)) {
    // The player's option: a press starts the run and the next one ends it (a stop ends it
    // too) instead of running while the key is held.
    const bool toggle = option_on("sprint_toggle");
    if (toggle) sprint_latched_ = !sprint_latched_;
    if ((!toggle || sprint_latched_) && !Webbed)
      Sprint();
    else if (toggle && run)
      StopSprint();  // the second press: back to walking, and the bar refills
  }
}

// Without a PlayerOptions service each option counts as off.
bool FirstPersonController::option_on(const char* name) const {
  const auto* options = world().services().find<PlayerOptions>();
  return options && options->toggle(name);
}

void FirstPersonController::physics_step() {
  const float step = frame_time().fixed_step;
  CharacterController& cc = *m_CharacterController;

  float speed = 0;
  // Kept from before GetInput(), which overwrites m_IsWalking; the view kick starts only on the
  // step where the two differ.
  const bool was_walking = m_IsWalking;
  GetInput(speed);
  if (m_IsWalking != was_walking && m_UseFovKick && glm::length2(cc.velocity()) > 0) {
    // Ends a kick still running, so that widening and narrowing do not both drive the field of
    // view. The landing dip is started as a routine here too, so it is cut short as well.
    stop_all_routines();
    start_routine(!m_IsWalking ? m_FovKick.kick_up(frame_time())
                               : m_FovKick.kick_down(frame_time()));
  }

  const Transform& t = transform();
  glm::vec3 desired = t.forward() * m_Input.y + t.right() * m_Input.x;
  // The ground's slope, so that walking up or down it keeps the speed along it.
  if (const auto ground = sphere_cast(world(), t.position(), cc.radius, glm::vec3(0, -1, 0),
                                      cc.height * 0.5f, kAllLayers, false, &cc)) {
    const glm::vec3 n = ground->normal;
    // Removes the part that points into or out of the slope. Forward (0, 0, 1) on a normal of (0,
    // 0.8, 0.6) becomes (0, -0.48, 0.64), and normalizing gives (0, -0.6, 0.8): at speed 5 the
    // horizontal share is 4.
    desired -= n * glm::dot(desired, n);
  }
  const float length = glm::length(desired);
  // Only the direction survives, so a stick pushed halfway walks as fast as one pushed fully. The
  // threshold keeps zero input at zero instead of dividing by it.
  desired = length > 0.00001f ? desired / length : glm::vec3(0.0f);

  // y is left alone, since in the air it carries the fall speed from step to step.
  m_MoveDir.x = desired.x * speed;
  m_MoveDir.z = desired.z * speed;
  // This is the ground state left by the previous move. In the air the fall builds up: with
  // gravity -10, multiplier 2 and a step of 0.02 s, each step adds -0.4 to y.
  if (cc.is_grounded()) {
    m_MoveDir.y = -m_StickToGroundForce;
  } else {
    m_MoveDir += physics_gravity(world()) * m_GravityMultiplier * step;
  }
  m_CollisionFlags = cc.move(m_MoveDir * step);

  ProgressStepCycle(speed);
  UpdateCameraPosition(speed);
  // On touch the mouse is a finger (or absent): the cursor is never locked there.
  if (PcControls && m_MouseLook.lock_cursor) m_MouseLook.update_cursor_lock();
}

void FirstPersonController::GetInput(float& speed) {
  if (PcControls) {
    horizontal = axes().get_axis("Horizontal");
    vertical = axes().get_axis("Vertical");
  } else {
    const DinamicJoystick& stick = *DJstick;
    horizontal = stick.Horizontal();
    vertical = stick.Vertical();
  }
  // Letting go of the movement ends a toggled run, so the next press starts a run rather than
  // ending one.
  if (horizontal == 0 && vertical == 0) sprint_latched_ = false;
  // Follows the key or the latch, not run: with Left Shift held and the bar empty this is still
  // false, and only the equal speed fields keep the player at walking pace.
  m_IsWalking = !(option_on("sprint_toggle") ? sprint_latched_ : input().key(Key::LeftShift));
  speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
  m_Input = glm::vec2(horizontal, vertical);
  // Two keys at once give (1, 1), which becomes about (0.71, 0.71); shorter input keeps its
  // length.
  if (glm::length2(m_Input) > 1) m_Input = glm::normalize(m_Input);
}

// Footsteps and head bob share this rate so that they stay matched. Moving at 5 with speed 5 gives
// 10 per second while walking, or one footstep every 0.5 s for an interval of 5; a run factor of
// 0.7 gives 8.5.
float FirstPersonController::StrideRate(float speed) const {
  return glm::length(m_CharacterController->velocity()) +
         speed * (m_IsWalking ? 1.0f : m_RunstepLenghten);
}

void FirstPersonController::ProgressStepCycle(float speed) {
  const float step = frame_time().fixed_step;
  // Both are needed: input against a wall that stops the player dead counts no steps and ends the
  // sprint, as does drifting without input.
  if (glm::length2(m_CharacterController->velocity()) > 0 && (m_Input.x != 0 || m_Input.y != 0)) {
    m_StepCycle += StrideRate(speed) * step;
    m_Animator->set_bool("GoGunAnim", true);
  } else {
    StopSprint();
  }
  if (!(m_StepCycle > m_NextStep)) return;
  // Counted from the cycle reached, not from the old mark: with an interval of 5, a step taken at
  // 5.1 puts the next at 10.1.
  m_NextStep = m_StepCycle + m_StepInterval;
  PlayFootStepAudio();
}

void FirstPersonController::UpdateCameraPosition(float speed) {
  if (!m_UseHeadBob) return;
  Transform& cam = m_Camera->transform();
  const CharacterController& cc = *m_CharacterController;
  if (glm::length2(cc.velocity()) > 0 && cc.is_grounded()) {
    // The player's option: a third of the bob, for those it makes unwell.
    const float bob = option_on("reduced_head_bob") ? 0.33f : 1.f;
    // The option scales the offset from the rest position, not the position itself, so the
    // camera's resting place stays the same.
    glm::vec3 p = m_HeadBob.rest_position() +
                  bob * m_HeadBob.do_head_bob(StrideRate(speed), frame_time().fixed_step);
    p.y -= m_JumpBob.offset();
    cam.set_local_position(p);
  } else {
    // Only the height is reset; x and z stay where the bob left them. The landing dip is
    // subtracted in both branches, so it shows whether or not the player moves.
    glm::vec3 p = cam.local_position();
    p.y = m_OriginalCameraPosition.y - m_JumpBob.offset();
    cam.set_local_position(p);
  }
}

void FirstPersonController::PlayFrom(std::vector<ClipPtr>& clips, float volume) {
  AudioSource& source = *m_AudioSource;
  // Index 0 holds the clip heard last and is never drawn, so no clip sounds twice in a row.
  // A list shorter than two clips cannot keep that promise: one clip plays every time, none is
  // silence (rather than reading past the list).
  if (clips.empty()) return;
  // The upper bound has to be exclusive. From A, B, C a draw of 2 plays C and leaves C, B, A, so C
  // cannot come next.
  const int n = clips.size() < 2 ? 0 : random().range_int(1, static_cast<int>(clips.size()));
  const ClipPtr clip = clips[static_cast<std::size_t>(n)];
  source.set_clip(clip);
  source.play_one_shot(clip);
  clips[static_cast<std::size_t>(n)] = clips[0];
  clips[0] = clip;
  source.set_volume(volume);
}

void FirstPersonController::PlayFootStepAudio() {
  // A step due in the air is dropped, not delayed: ProgressStepCycle() has already moved the mark
  // on.
  if (!m_CharacterController->is_grounded()) return;
  // The type needs its namespace here because the member of the same name hides it.
  const ny::FloorScanner& floor = FloorScanner->require_component<ny::FloorScanner>();
  if (floor.Floor) PlayFrom(m_FootstepSounds, VolStep);
  if (floor.GrassFloor) PlayFrom(m_GrassStep, VolGrassStep);
}

void FirstPersonController::PlayLandingSound() {
  const ny::FloorScanner& floor = FloorScanner->require_component<ny::FloorScanner>();
  AudioSource& source = *m_AudioSource;
  if (floor.Floor) source.set_clip(m_LandSound);
  // Comes second so that grass wins where both floors are reported.
  if (floor.GrassFloor) source.set_clip(m_LandSoundGrass);
  source.play();
  // Keeps a footstep from sounding on top of the landing: at a stride rate of 10 the next one is
  // at least 0.05 s away.
  m_NextStep = m_StepCycle + kLandingStepDelay;
}

void FirstPersonController::controller_hit(const ControllerHit& hit) {
  // The flags of the move that made this touch (the controller hands out its touches after the
  // move): a move that met only the ground pushes nothing, not even a crate underfoot.
  const CharacterController& cc = *m_CharacterController;
  const CollisionFlags flags = cc.collision_flags();
  if (flags == CollisionFlags{false, false, true}) return;
  auto* collider = dynamic_cast<Collider*>(hit.other);
  Rigidbody* body = collider ? collider->attached_rigidbody() : nullptr;
  if (!body || body->is_kinematic) return;
  // The walk the player wants, not the one the controller managed: against a crate that one is
  // about 0, and the crate would never give way.
  const glm::vec3 wanted{m_MoveDir.x, cc.velocity().y, m_MoveDir.z};
  body->add_impulse_at(wanted * kPushShare, hit.point);
}

}  // namespace ny
