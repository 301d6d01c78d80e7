/*
 * Joins a navigation agent to a character on the same object: the agent plans the way and supplies
 * a velocity, and the character does the walking. Both are looked up again on every update, and
 * without either one the update does nothing.
 */
#include "platform/standard/ai_character_control.h"

#include <glm/vec3.hpp>

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/standard/third_person_character.h"

namespace ny {

NY_REGISTER_COMPONENT(AICharacterControl) { c.field("target", &AICharacterControl::target); }

NavMeshAgent* AICharacterControl::agent() const { return object().get_component<NavMeshAgent>(); }

ThirdPersonCharacter* AICharacterControl::character() const {
  return object().get_component<ThirdPersonCharacter>();
}

void AICharacterControl::first_run() {
  // The character moves the object; the agent plans and follows it.
  if (NavMeshAgent* a = agent()) {
    a->update_position = false;
    a->update_rotation = false;
  }
}

void AICharacterControl::update() {
  NavMeshAgent* a = agent();
  ThirdPersonCharacter* c = character();
  if (!a || !c) return;
  // Sent every frame to follow a moving target; with no target the agent keeps its present
  // destination.
  if (GameObject* t = target.get()) a->set_destination(t->transform().position());
  const bool moving = a->active_and_enabled() && a->destination() && !a->path_pending() &&
                      a->remaining_distance() > a->stopping_distance;
  // Called with zero as well, so the character is told to stand still on arrival.
  c->move(moving ? a->desired_velocity() : glm::vec3(0));
}

}  // namespace ny
