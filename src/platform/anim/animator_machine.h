// The description of an animation state machine as level data holds it: parameters (bools and
// triggers), transform clips, and layers of states joined by transitions. `Animator` runs one;
// platform/level/fields/animator.h reads and writes it. check_machine lists every fault with a JSON
// pointer relative to the machine, so the loader reports each at its place in the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/transform_clip.h"

namespace ny {

enum class AnimParameterKind { Bool, Trigger };

struct AnimParameter {
  std::string name;
  AnimParameterKind kind = AnimParameterKind::Bool;
  bool default_value = false;  // bools only; triggers start cleared
};

// A bool that must hold `value`, or a trigger that must be set (value true).
struct AnimCondition {
  std::string parameter;
  bool value = true;
};

// The source name of transitions that leave from whichever state the layer is in.
inline constexpr std::string_view kAnyState = "any";

struct AnimTransition {
  std::string from;  // a state of the layer, or "any"
  std::string to;
  std::vector<AnimCondition> when;  // all must hold
  std::optional<float> exit_time;   // normalised time of the source state from which it may fire
  float duration = 0;               // seconds over which the pose eases into the new state
};

struct AnimatorMachine;

struct AnimState {
  std::string name;
  std::optional<float> length;  // seconds; absent: the clip's length, or 1 s
  bool loop = false;
  float speed = 1;
  // A float fed by code (set_float) that multiplies `speed` as well: a walk cycle that keeps
  // step with a character's pace. Empty: none.
  std::string speed_parameter;
  std::string clip;  // a clip of the machine, or empty

  // The length the state runs with (absent or keyless clips give 1 s).
  float run_length(const AnimatorMachine& m) const;
};

struct AnimLayer {
  std::string name;
  std::string default_state;  // empty: the first state
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;

  int state_index(std::string_view state) const;  // -1 when absent
  int default_index() const;
};

struct NamedClip {
  std::string name;
  TransformClip clip;
};

struct AnimatorMachine {
  std::vector<AnimParameter> parameters;
  std::vector<NamedClip> clips;
  std::vector<AnimLayer> layers;

  const AnimParameter* parameter(std::string_view name) const;
  int clip_index(std::string_view name) const;  // -1 when absent
  bool empty() const { return layers.empty(); }
};

struct MachineIssue {
  std::string pointer;  // relative to what was checked: "/layers/0/transitions/1/to"
  std::string message;
};

// Every fault of meaning (names that point nowhere, bad numbers, keys out of order). A machine
// without issues runs as described.
std::vector<MachineIssue> check_machine(const AnimatorMachine& m);
// The same for one clip on its own; `prefix` is put before every pointer.
void check_clip(const TransformClip& c, const std::string& prefix, std::vector<MachineIssue>& out);

// "name" in double quotes, for messages.
std::string in_quotes(std::string_view name);

}  // namespace ny
