#include "player/first_person_controller.h"

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(FirstPersonController) {
  c.field("PcControls", &FirstPersonController::PcControls)
      .field("m_WalkSpeed", &FirstPersonController::m_WalkSpeed)
      .field("m_RunSpeed", &FirstPersonController::m_RunSpeed)
      .field("walkspeed", &FirstPersonController::walkspeed)
      .field("sprintspeed", &FirstPersonController::sprintspeed)
      .field("m_RunstepLenghten", &FirstPersonController::m_RunstepLenghten)
      .field("m_StickToGroundForce", &FirstPersonController::m_StickToGroundForce)
      .field("m_GravityMultiplier", &FirstPersonController::m_GravityMultiplier)
      .field("m_MouseLook", &FirstPersonController::m_MouseLook)
      .field("m_UseFovKick", &FirstPersonController::m_UseFovKick)
      .field("m_UseHeadBob", &FirstPersonController::m_UseHeadBob)
      .field("m_StepInterval", &FirstPersonController::m_StepInterval)
      .field("VolStep", &FirstPersonController::VolStep)
      .field("VolGrassStep", &FirstPersonController::VolGrassStep)
      .field("m_FootstepSounds", &FirstPersonController::m_FootstepSounds)
      .field("m_GrassStep", &FirstPersonController::m_GrassStep)
      .field("m_LandSound", &FirstPersonController::m_LandSound)
      .field("m_LandSoundGrass", &FirstPersonController::m_LandSoundGrass)
      .field("FloorScanner", &FirstPersonController::FloorScanner)
      .field("SprintBar", &FirstPersonController::SprintBar)
      .field("run", &FirstPersonController::run)
      .field("SprintRecovery", &FirstPersonController::SprintRecovery)
      .field("Webbed", &FirstPersonController::Webbed)
      .field("LockRotateView", &FirstPersonController::LockRotateView);
  c.op("Sprint", &FirstPersonController::Sprint).op("StopSprint", &FirstPersonController::StopSprint);
}

void FirstPersonController::Sprint() {
  if (Webbed) return;
  run = true;
  m_WalkSpeed = walkspeed;
  m_RunSpeed = walkspeed;
}

void FirstPersonController::StopSprint() {
  run = false;
  SprintRecovery = true;
  m_WalkSpeed = walkspeed;
  m_RunSpeed = walkspeed;
}

}  // namespace ny
