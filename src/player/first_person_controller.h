// The player's body: walking and sprinting against the sprint bar, the webbed state, the choice
// between desktop and touch controls (PcControls, which many components read), ground handling,
// footsteps by floor, head bob, field-of-view kick and pushing loose bodies.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/component.h"
#include "platform/standard/mouse_look.h"

namespace ny {

class FirstPersonController : public Component {
  NY_COMPONENT(FirstPersonController)
public:
  bool PcControls = true;
  bool m_IsWalking = true;
  float m_WalkSpeed = 0;
  float m_RunSpeed = 0;
  float walkspeed = 0;
  float sprintspeed = 0;
  float m_RunstepLenghten = 0;
  float m_StickToGroundForce = 0;
  float m_GravityMultiplier = 0;
  MouseLook m_MouseLook;
  bool m_UseFovKick = false;
  bool m_UseHeadBob = false;
  float m_StepInterval = 0;
  float VolStep = 0;
  float VolGrassStep = 0;
  std::vector<ClipPtr> m_FootstepSounds;
  std::vector<ClipPtr> m_GrassStep;
  ClipPtr m_LandSound;
  ClipPtr m_LandSoundGrass;
  Obj FloorScanner;
  float SprintBar = 100;
  bool run = false;
  bool SprintRecovery = false;
  bool Webbed = false;
  float horizontal = 0;
  float vertical = 0;
  bool LockRotateView = false;

  void Sprint();
  void StopSprint();
};

}  // namespace ny
