// The player's body: walking and sprinting against the sprint bar, the webbed state, the choice
// between desktop and touch controls (PcControls, which many components read), ground handling,
// footsteps by floor, head bob, field-of-view kick and pushing loose bodies.
//
// Sprint bar: drained at 20 per second while sprinting (a full bar lasts 5 s), refilled at 30 per
// second afterwards and while webbed. A sprint starts with a Left Shift press or Sprint() and
// ends when the bar runs out or the player stands still, not when Left Shift is released.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/component.h"
#include "platform/physics/character_controller.h"
#include "platform/render/camera.h"
#include "platform/standard/fov_kick.h"
#include "platform/standard/head_bob.h"
#include "platform/standard/lerp_controlled_bob.h"
#include "platform/standard/mouse_look.h"

namespace ny {

class DinamicJoystick;

class FirstPersonController : public Component {
  NY_COMPONENT(FirstPersonController)
 public:
  bool PcControls = true;   // true: keyboard and mouse; false: the on-screen touch controls
  bool m_IsWalking = true;  // false while Left Shift is held
  float m_WalkSpeed = 0;
  float m_RunSpeed = 0;  // every writer sets it together with m_WalkSpeed, to the same value
  float walkspeed = 0;
  float sprintspeed = 0;
  float m_RunstepLenghten = 0;  // 0..1: step-cycle and head-bob factor while Left Shift is held
  float m_StickToGroundForce = 0;
  float m_GravityMultiplier = 0;
  MouseLook m_MouseLook;
  bool m_UseFovKick = false;
  FovKick m_FovKick;
  bool m_UseHeadBob = false;
  HeadBob m_HeadBob;
  LerpControlledBob m_JumpBob;  // the landing dip
  float m_StepInterval = 0;
  float VolStep = 0;
  float VolGrassStep = 0;
  std::vector<ClipPtr> m_FootstepSounds;  // on "Floor"; at least two
  std::vector<ClipPtr> m_GrassStep;       // on "GrassFloor"; at least two
  ClipPtr m_LandSound;
  ClipPtr m_LandSoundGrass;
  Ref<Animator> m_Animator;
  Ref<Camera> m_Camera;
  glm::vec2 m_Input{0.0f};    // this physics step's movement input, length at most 1
  glm::vec3 m_MoveDir{0.0f};  // velocity handed to the character controller
  Ref<CharacterController> m_CharacterController;
  CollisionFlags m_CollisionFlags;
  bool m_PreviouslyGrounded = false;
  glm::vec3 m_OriginalCameraPosition{0.0f};
  float m_StepCycle = 0;
  float m_NextStep = 0;
  Ref<AudioSource> m_AudioSource;
  Obj FloorScanner;  // the object carrying the FloorScanner component
  Obj sprintBar;     // the UI object tagged "SprintBar", with a scroll bar
  Ref<DinamicJoystick> DJstick;
  float SprintBar = 100;  // sprint energy: at most 100, may end slightly below 0
  bool run = false;
  bool SprintRecovery = false;
  bool Webbed = false;
  float horizontal = 0;
  bool sprint_latched_ = false;  // the toggled run (the player's sprint_toggle option)
  bool option_on(const char* name) const;
  float vertical = 0;
  bool LockRotateView = false;  // true: the per-frame desktop look is skipped

  void Sprint();
  void StopSprint();

  void created() override;
  void first_run() override;
  void update() override;
  void physics_step() override;
  void controller_hit(const ControllerHit& hit) override;

 private:
  void GetInput(float& speed);
  void ProgressStepCycle(float speed);
  void UpdateCameraPosition(float speed);
  void PlayFootStepAudio();
  void PlayLandingSound();
  void PlayFrom(std::vector<ClipPtr>& clips, float volume);
  // What the step cycle and head bob count per second: the distance covered plus the speed,
  // the latter shortened while Left Shift is held.
  float StrideRate(float speed) const;
};

}  // namespace ny
