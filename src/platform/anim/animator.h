// An animation state machine on a scene object: layers of named states joined by transitions on
// bools, triggers and exit times; a state may drive a transform clip of the object and its
// children. It advances in the per-frame pass by game time x `speed`, so a time scale of 0
// freezes it: nothing moves and no transition fires; bools and triggers set meanwhile wait.
// Level data: "machine" (the form is in platform/level/fields/animator.h) and "speed".
//
// Per layer and frame, the layer's time runs forward and the transitions fire at the moments
// they come due, in time order (listed order breaks ties, transitions from "any" first):
//   - a transition is due while all its conditions hold and, with an exit time e, once the
//     state's normalised time has reached e. A looping state reaches e on each pass (e, e + 1,
//     ...), so a transition whose conditions fail at one pass waits for the next; a clamped
//     state stays at its end, where the exit time keeps holding;
//   - firing consumes the triggers among its conditions (a trigger set once moves one
//     transition, on whichever layer comes first) and enters the target at its start; the rest
//     of the frame runs on in the new state, so chains of exit times do not drift by frames;
//   - each transition fires at most once per frame, so a cycle of them cannot spin;
//   - a transition from "any" never fires into the state the layer is in;
//   - with a duration, the new state becomes current at once and its clip eases in from the pose
//     the targets had, over that many seconds; is_in_transition holds meanwhile.
// Then each layer's clip poses its targets, later layers over earlier ones.
// Normalised time is the state's seconds / its length and counts on past 1 (2.5 is halfway
// through a looping state's third pass, or a clamped state held at its end). Triggers stay set
// until a transition consumes them or reset_trigger. The state is kept while the object is
// hidden. A name (state, parameter) or layer that does not exist warns once per name and
// animator (a per-frame call would otherwise flood the log) and changes nothing.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_machine.h"
#include "platform/anim/clip_pose.h"
#include "platform/core/component.h"

namespace ny {

class Animator : public Component {
  NY_COMPONENT(Animator)
 public:
  AnimatorMachine machine;  // level data; a change made here takes effect at reset()
  float speed = 1;          // level data; multiplies game time, 0 (or less) freezes

  // Checks and replaces the machine, then starts it afresh. An unsound machine logs its faults
  // and changes nothing; false then.
  bool set_machine(AnimatorMachine m);
  // Bools to their defaults, triggers cleared, every layer in its default state at time 0, posed.
  void reset();

  // Enters a state at a normalised time and poses it at once, cancelling any easing. Layer -1:
  // the first layer that has a state of that name. Entering the current state starts it again.
  void play(std::string_view state, int layer = -1, float normalized_time = 0);

  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool is_trigger_set(std::string_view name) const;
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  // Floats code feeds the machine (a character's pace and turn): any name, no declaration; a
  // state with that `speed_parameter` runs at its speed times the value. 0 until set.
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name) const;

  // The running machine starts when the animator is created (or at the first change made to
  // it); before that there are no layers to ask about. Empty for a layer that does not exist.
  int layer_count() const { return static_cast<int>(layers_.size()); }
  const std::string& current_state_name(int layer = 0) const;
  float normalized_time(int layer = 0) const;
  bool is_in_transition(int layer = 0) const;

  void created() override;
  void update() override;

 private:
  struct RunState {
    std::string name;
    double length = 1;  // seconds, > 0
    bool loop = false;
    double speed = 1;
    int clip = -1;  // into clips_
    std::string speed_parameter;
  };
  struct RunCondition {
    int parameter;
    bool value;
  };
  struct RunTransition {
    int from;  // kFromAny: every state
    int to;
    std::vector<RunCondition> when;
    bool has_exit = false;
    double exit_time = 0;
    double duration = 0;
    std::uint64_t fired_in = 0;  // the layer step in which it last fired
  };
  struct RunLayer {
    std::vector<RunState> states;
    std::vector<RunTransition> transitions;
    int state = 0;
    double seconds = 0;  // in the current state, state speed applied
    bool fresh = true;   // entered and not yet run: its exit points at "now" still count
    double ease_elapsed = 0;
    double ease_duration = 0;
    std::vector<LocalPose> ease_from;  // per track of the state's clip
    // What was posed last, so a layer at rest leaves its targets alone.
    int posed_state = -1;
    double posed_time = -1;
    double posed_weight = -1;
  };
  struct RunClip {
    TransformClip clip;
    ClipBinding binding;
  };
  static constexpr int kFromAny = -1;

  void ensure_ready();
  void build(const AnimatorMachine& m);
  void step_layer(RunLayer& l, double dt);
  double due_in(const RunLayer& l, const RunTransition& t, double window) const;
  void advance(RunLayer& l, double dt) const;
  void enter(RunLayer& l, int state, double seconds, double ease);
  void pose(bool force);
  void pose_layer(RunLayer& l);
  float ease_weight(const RunLayer& l) const;
  double clip_time(const RunLayer& l) const;
  int find_parameter(std::string_view name, AnimParameterKind kind) const;
  const RunLayer* layer_at(int layer) const;
  void warn_once(const std::string& text) const;
  std::string who() const;

  std::vector<AnimParameter> parameters_;
  std::vector<bool> values_;  // per parameter: a bool's value, a trigger's set flag
  std::vector<std::pair<std::string, float>> floats_;
  // A state's speed with its parameter applied.
  double state_speed(const RunState& s) const;
  std::vector<RunClip> clips_;
  std::vector<RunLayer> layers_;
  std::uint64_t step_serial_ = 0;
  bool ready_ = false;
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace ny
