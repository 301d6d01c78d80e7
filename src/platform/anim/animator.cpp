/*
 * Compiles an animator's machine into tables of indexes and runs them frame by frame, moving scene
 * objects as the clips say. ensure_ready builds those tables; play, update and the bool and
 * trigger setters call it first, and reset forces a new build. Each frame, update steps the layers
 * one after another and then poses them. Parameter values are shared by the layers, so a trigger
 * consumed by one is gone for those after it. Within a step, time is cut at each transition: the
 * layer runs up to it, poses, enters the new state and spends the rest there.
 */
#include "platform/anim/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/fields/animator.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Animator) {
  c.field("machine", &Animator::machine).field("speed", &Animator::speed);
}

namespace {
// Frame times are floats summed into doubles: an exit point a rounding error ahead of the end
// of a frame is taken as reached in that frame, not one frame later.
constexpr double kSlack = 1e-6;

const std::string& no_name() {
  static const std::string empty;
  return empty;
}
}  // namespace

std::string Animator::who() const { return fmt::format("Animator on '{}'", object().path()); }

void Animator::warn_once(const std::string& text) const {
  if (warned_.insert(text).second) log_warning(fmt::format("{}: {}", who(), text));
}

void Animator::created() { ensure_ready(); }

// Later calls return at once until reset clears the flag. An unsound machine is logged and an
// empty one is built in its place, so there are no layers to step, while the `machine` field keeps
// what was set.
void Animator::ensure_ready() {
  if (ready_) return;
  ready_ = true;
  const auto issues = check_machine(machine);
  if (!machine.empty() && !issues.empty()) {
    // Level data is checked by the loader; this is a machine set up in code.
    for (const auto& i : issues)
      log_error(fmt::format("{}: machine{}: {}", who(), i.pointer, i.message));
    build(AnimatorMachine{});
  } else {
    build(machine);
  }
  pose(true);
}

// The check comes before the assignment, so on a fault both the field and the running tables stay
// as they were.
bool Animator::set_machine(AnimatorMachine m) {
  const auto issues = check_machine(m);
  for (const auto& i : issues)
    log_error(fmt::format("{}: machine{}: {}", who(), i.pointer, i.message));
  if (!issues.empty()) return false;
  machine = std::move(m);
  reset();
  return true;
}

// Builds from the `machine` field as it is now. build does not touch floats_, so values given
// through set_float carry over.
void Animator::reset() {
  ready_ = false;
  ensure_ready();
}

// Turns the names of states, clips and parameters into indexes once, so that weighing a transition
// compares numbers, not strings.
void Animator::build(const AnimatorMachine& m) {
  parameters_ = m.parameters;
  values_.assign(parameters_.size(), false);
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    values_[i] = parameters_[i].kind == AnimParameterKind::Bool && parameters_[i].default_value;

  clips_.clear();
  std::size_t most_tracks = 0;
  for (const auto& c : m.clips) {
    RunClip rc{c.clip,
               bind_clip(object(), c.clip, fmt::format("{}: clip {}", who(), in_quotes(c.name)))};
    most_tracks = std::max(most_tracks, c.clip.tracks.size());
    clips_.push_back(std::move(rc));
  }

  layers_.clear();
  for (const AnimLayer& al : m.layers) {
    RunLayer l;
    for (const AnimState& s : al.states)
      l.states.push_back(
          {s.name, s.run_length(m), s.loop, s.speed, m.clip_index(s.clip), s.speed_parameter});
    for (const AnimTransition& t : al.transitions) {
      RunTransition rt;
      rt.from = t.from == kAnyState ? kFromAny : al.state_index(t.from);
      rt.to = al.state_index(t.to);
      for (const auto& c : t.when) {
        for (std::size_t p = 0; p < parameters_.size(); ++p)
          if (parameters_[p].name == c.parameter) rt.when.push_back({static_cast<int>(p), c.value});
      }
      rt.has_exit = t.exit_time.has_value();
      rt.exit_time = t.exit_time.value_or(0);
      rt.duration = t.duration;
      l.transitions.push_back(std::move(rt));
    }
    l.ease_from.reserve(most_tracks);  // easing in never allocates during play
    l.state = al.default_index();
    layers_.push_back(std::move(l));
  }
}

void Animator::update() {
  ensure_ready();
  const double dt = static_cast<double>(world().time().delta) * std::max(speed, 0.0f);
  // Written this way round so that a NaN stops here too, before it can reach a layer's seconds.
  if (!(dt > 0)) return;
  for (RunLayer& l : layers_) step_layer(l, dt);
  pose(false);
}

// Finds the earliest due transition, runs the layer up to it and fires it, until none is due in
// what is left of dt. With dt 0.1 and a transition due at 0.04, the old state gets 0.04 and the
// new one 0.06. A fired transition carries this step's serial and is skipped from then on, so the
// loop ends after at most one firing per transition.
void Animator::step_layer(RunLayer& l, double dt) {
  const std::uint64_t serial = ++step_serial_;
  double remaining = dt;
  for (;;) {
    RunTransition* best = nullptr;
    double best_at = 0;
    // Pass 0 weighs the transitions from any state, pass 1 those from the current one. A later
    // candidate must be strictly earlier in time to win, so a tie keeps the first one seen.
    for (int pass = 0; pass < 2; ++pass) {
      for (RunTransition& t : l.transitions) {
        if (pass == 0 ? t.from != kFromAny : t.from != l.state) continue;
        if (t.from == kFromAny && t.to == l.state) continue;
        if (t.fired_in == serial) continue;
        const double at = due_in(l, t, remaining);
        if (at < 0 || (best && !(at < best_at))) continue;
        best = &t;
        best_at = at;
      }
    }
    if (!best) break;
    advance(l, best_at);
    remaining = std::max(0.0, remaining - best_at);
    // The state's pose at the moment it leaves: a door that swings to its end and moves on to a
    // state without a clip must stop on its last key, not on the last frame's pose before it.
    pose_layer(l);
    best->fired_in = serial;
    // Triggers are spent before the next round, so a second transition waiting on the same one
    // does not fire in this step.
    for (const RunCondition& c : best->when)
      if (parameters_[static_cast<std::size_t>(c.parameter)].kind == AnimParameterKind::Trigger)
        values_[static_cast<std::size_t>(c.parameter)] = false;
    // enter reads the targets' poses to ease from, so it has to follow pose_layer.
    enter(l, best->to, 0, best->duration);
  }
  // With nothing left this changes nothing and the state stays fresh, so an exit point at its very
  // start is still met next frame.
  advance(l, remaining);
}

// Layer seconds from now until the transition is due, within `window`; -1 when it is not.
double Animator::due_in(const RunLayer& l, const RunTransition& t, double window) const {
  for (const RunCondition& c : t.when)
    if (values_[static_cast<std::size_t>(c.parameter)] != c.value) return -1;
  if (!t.has_exit) return 0;
  const RunState& s = l.states[static_cast<std::size_t>(l.state)];
  const double now = l.seconds / s.length;
  // In a looping state the point moves to the next pass still ahead: with exit time 0.25 and now
  // 2.5, ceil(2.25) = 3 gives 3.25.
  double point = t.exit_time;
  if (!s.loop) {
    if (now >= point) return 0;
  } else if (now > point || (now == point && !l.fresh)) {
    // The next pass: a point exactly at "now" was already weighed at the end of the last frame.
    point += std::ceil(now - point);
    // A whole distance lands on now itself: exit time 0.5 at now 1.5 gives 1.5 again, which was
    // already weighed, so the next is 2.5.
    if (point < now || (point == now && !l.fresh)) point += 1;
  }
  if (point <= now) return 0;
  const double state_rate = state_speed(s);
  if (!(state_rate > 0)) return -1;
  // Length 2, exit time 0.75, 1 second in and a rate of 2 give (1.5 - 1) / 2 = 0.25 layer seconds.
  // A result up to kSlack past the window is cut to the window, so a step does not spend more time
  // than it has.
  const double d = (point * s.length - l.seconds) / state_rate;
  return d <= window + kSlack ? std::min(d, window) : -1;
}

// State time runs at the state's speed but easing does not, so a slow state eases in no slower.
// Seconds are left unwrapped, which due_in needs to tell one pass from the next.
void Animator::advance(RunLayer& l, double dt) const {
  if (!(dt > 0)) return;
  l.seconds += dt * state_speed(l.states[static_cast<std::size_t>(l.state)]);
  l.ease_elapsed += dt;
  l.fresh = false;
}

// Easing starts from where the new clip's targets stand now, whatever put them there. A negative
// or NaN `ease` counts as none.
void Animator::enter(RunLayer& l, int state, double seconds, double ease) {
  l.state = state;
  l.seconds = seconds;
  l.fresh = true;
  l.ease_elapsed = 0;
  l.ease_duration = ease > 0 ? ease : 0;
  l.ease_from.clear();
  const int c = l.states[static_cast<std::size_t>(state)].clip;
  if (l.ease_duration > 0 && c >= 0) {
    for (const Obj& target : clips_[static_cast<std::size_t>(c)].binding.targets) {
      const GameObject* o = target.get();
      // A target that is gone still takes a slot, so that ease_from[i] keeps belonging to track i.
      l.ease_from.push_back(o ? local_pose_of(*o) : LocalPose{});
    }
  }
}

float Animator::ease_weight(const RunLayer& l) const {
  if (!(l.ease_duration > 0) || l.ease_elapsed >= l.ease_duration) return 1;
  return static_cast<float>(l.ease_elapsed / l.ease_duration);
}

double Animator::clip_time(const RunLayer& l) const {
  const RunState& s = l.states[static_cast<std::size_t>(l.state)];
  if (s.clip < 0) return -1;  // nothing to pose: the same every frame
  return TransformClip::wrap_time(l.seconds, s.length, s.loop);
}

// Unforced, it compares each layer with what it posed last. play has to force it, because entering
// the same state at the same time would look like no change.
void Animator::pose(bool force) {
  if (!force) {
    bool moved = false;
    for (const RunLayer& l : layers_)
      moved = moved || l.state != l.posed_state || clip_time(l) != l.posed_time ||
              ease_weight(l) != l.posed_weight;
    if (!moved) return;
  }
  // Every layer poses again when one moved, so later layers keep their place over earlier ones.
  for (RunLayer& l : layers_) pose_layer(l);
}

void Animator::pose_layer(RunLayer& l) {
  l.posed_state = l.state;
  l.posed_time = clip_time(l);
  l.posed_weight = ease_weight(l);
  const int c = l.states[static_cast<std::size_t>(l.state)].clip;
  if (c < 0) return;
  const RunClip& rc = clips_[static_cast<std::size_t>(c)];
  const float t = static_cast<float>(l.posed_time);
  const float w = static_cast<float>(l.posed_weight);
  for (std::size_t i = 0; i < rc.clip.tracks.size(); ++i) {
    GameObject* o = rc.binding.targets[i].get();
    if (!o) continue;
    const LocalPose* from = i < l.ease_from.size() ? &l.ease_from[i] : nullptr;
    apply_pose(*o, TransformClip::sample(rc.clip.tracks[i], t), from, w);
  }
}

// Goes round the transitions: no condition is looked at and no trigger is consumed.
void Animator::play(std::string_view state, int layer, float normalized_time) {
  ensure_ready();
  int li = -1, si = -1;
  if (layer < 0) {
    for (std::size_t i = 0; i < layers_.size() && si < 0; ++i) {
      const auto& states = layers_[i].states;
      for (std::size_t s = 0; s < states.size(); ++s)
        if (states[s].name == state) {
          li = static_cast<int>(i);
          si = static_cast<int>(s);
          break;
        }
    }
    if (si < 0) {
      warn_once(fmt::format("no state {} in any layer", in_quotes(state)));
      return;
    }
  } else {
    if (layer >= layer_count()) {
      warn_once(fmt::format("no layer {}", layer));
      return;
    }
    const auto& states = layers_[static_cast<std::size_t>(layer)].states;
    for (std::size_t s = 0; s < states.size() && si < 0; ++s)
      if (states[s].name == state) si = static_cast<int>(s);
    if (si < 0) {
      warn_once(fmt::format("no state {} in layer {}", in_quotes(state), layer));
      return;
    }
    li = layer;
  }
  RunLayer& l = layers_[static_cast<std::size_t>(li)];
  // Negative, infinite and NaN times start at 0. Values past 1 are kept: 2.5 in a state of length
  // 2 starts at 5 seconds.
  const double n = std::isfinite(normalized_time) && normalized_time > 0 ? normalized_time : 0.0;
  enter(l, si, n * l.states[static_cast<std::size_t>(si)].length, 0);
  pose(true);
}

int Animator::find_parameter(std::string_view name, AnimParameterKind kind) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name != name) continue;
    if (parameters_[i].kind == kind) return static_cast<int>(i);
    warn_once(fmt::format("{} is a {}, not a {}", in_quotes(name),
                          kind == AnimParameterKind::Bool ? "trigger" : "bool",
                          kind == AnimParameterKind::Bool ? "bool" : "trigger"));
    return -1;
  }
  warn_once(fmt::format("no parameter {}", in_quotes(name)));
  return -1;
}

void Animator::set_trigger(std::string_view name) {
  ensure_ready();
  const int p = find_parameter(name, AnimParameterKind::Trigger);
  if (p >= 0) values_[static_cast<std::size_t>(p)] = true;
}

void Animator::reset_trigger(std::string_view name) {
  ensure_ready();
  const int p = find_parameter(name, AnimParameterKind::Trigger);
  if (p >= 0) values_[static_cast<std::size_t>(p)] = false;
}

bool Animator::is_trigger_set(std::string_view name) const {
  if (!ready_) return false;
  const int p = find_parameter(name, AnimParameterKind::Trigger);
  return p >= 0 && values_[static_cast<std::size_t>(p)];
}

void Animator::set_bool(std::string_view name, bool value) {
  ensure_ready();
  const int p = find_parameter(name, AnimParameterKind::Bool);
  if (p >= 0) values_[static_cast<std::size_t>(p)] = value;
}

bool Animator::get_bool(std::string_view name) const {
  if (!ready_) {  // not created yet: the machine's default
    const AnimParameter* d = machine.parameter(name);
    return d && d->kind == AnimParameterKind::Bool && d->default_value;
  }
  const int p = find_parameter(name, AnimParameterKind::Bool);
  return p >= 0 && values_[static_cast<std::size_t>(p)];
}

// Needs no running machine, so it works before the animator is created. A NaN or infinity is
// dropped and the former value stays; through state_speed it would spoil a layer's seconds for
// good.
void Animator::set_float(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  for (auto& [n, v] : floats_)
    if (n == name) {
      v = value;
      return;
    }
  floats_.emplace_back(std::string(name), value);
}

float Animator::get_float(std::string_view name) const {
  for (const auto& [n, v] : floats_)
    if (n == name) return v;
  return 0;
}

// A float that was never set reads as 0, so a state with a speed parameter stands still until code
// sets it.
double Animator::state_speed(const RunState& s) const {
  if (s.speed_parameter.empty()) return s.speed;
  return s.speed * static_cast<double>(get_float(s.speed_parameter));
}

const Animator::RunLayer* Animator::layer_at(int layer) const {
  if (layer < 0 || layer >= layer_count()) return nullptr;
  return &layers_[static_cast<std::size_t>(layer)];
}

// The reference points into the running layers, so it holds until reset or set_machine builds them
// again.
const std::string& Animator::current_state_name(int layer) const {
  const RunLayer* l = layer_at(layer);
  return l ? l->states[static_cast<std::size_t>(l->state)].name : no_name();
}

float Animator::normalized_time(int layer) const {
  const RunLayer* l = layer_at(layer);
  if (!l) return 0;
  return static_cast<float>(l->seconds / l->states[static_cast<std::size_t>(l->state)].length);
}

bool Animator::is_in_transition(int layer) const {
  const RunLayer* l = layer_at(layer);
  return l && ease_weight(*l) < 1;
}

}  // namespace ny
