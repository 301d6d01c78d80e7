/*
 * Looks up names in an animation state machine and checks the machine for faults. The lookups are
 * linear scans that return the first match, or -1 or null when there is none, and check_machine
 * uses them to test clip, state and parameter references. It walks parameters, clips and layers in
 * that order, passes each clip to check_clip, and gathers the issues in one list without stopping
 * at the first.
 */
#include "platform/anim/animator_machine.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "platform/level/field_types.h"

namespace ny {

namespace {

// Serves VecKey and BoolKey alike, since it reads only their time. A key gives at most one issue:
// times 0, 1, 1 report just the last key, with a pointer ending in /2/0.
template <class Key>
void check_times(const std::vector<Key>& keys, const std::string& ptr,
                 std::vector<MachineIssue>& out) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const float t = keys[k].time;
    const std::string kp = fmt::format("{}/{}/0", ptr, k);
    // NaN compares false with everything, so t < 0 alone would let it pass; the finite test has to
    // stand beside it.
    if (!std::isfinite(t) || t < 0)
      out.push_back({kp, "a key time is a number of seconds, 0 or more"});
    else if (k > 0 && !(t > keys[k - 1].time))
      out.push_back({kp, "key times must rise: this key is not later than the one before"});
  }
}

void check_values(const std::vector<VecKey>& keys, const std::string& ptr,
                  std::vector<MachineIssue>& out) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const glm::vec3 v = keys[k].value;
    // One issue covers the whole key, however many of its three components are bad.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      out.push_back({fmt::format("{}/{}", ptr, k), "key values must be finite numbers"});
  }
}

// The bound itself passes, so a speed or duration of 0 is accepted; NaN and infinity are not.
bool finite_at_least(float v, float low) { return std::isfinite(v) && v >= low; }

}  // namespace

std::string in_quotes(std::string_view name) { return fmt::format("\"{}\"", name); }

float AnimState::run_length(const AnimatorMachine& m) const {
  // A set length wins over the clip's and is returned unchecked; check_machine is what demands
  // that it be above 0.
  if (length) return *length;
  const int c = m.clip_index(clip);
  // A clip with its only key at time 0 has length 0, the same as no clip at all, and both end up
  // running 1 s.
  const float clip_len = c >= 0 ? m.clips[static_cast<std::size_t>(c)].clip.length() : 0.0f;
  return clip_len > 0 ? clip_len : 1.0f;
}

int AnimLayer::state_index(std::string_view state) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return static_cast<int>(i);
  return -1;
}

// Callers must expect -1, both for a layer without states and for a default_state that matches
// none of them.
int AnimLayer::default_index() const {
  if (states.empty()) return -1;
  if (default_state.empty()) return 0;
  return state_index(default_state);
}

// The pointer leads into the parameters vector, so it holds only until that vector is changed.
const AnimParameter* AnimatorMachine::parameter(std::string_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

int AnimatorMachine::clip_index(std::string_view name) const {
  // An empty name means "no clip" in a state, so it must not match a clip that happens to be
  // nameless.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

void check_clip(const TransformClip& c, const std::string& prefix, std::vector<MachineIssue>& out) {
  std::set<std::string, std::less<>> paths;
  for (std::size_t t = 0; t < c.tracks.size(); ++t) {
    const ClipTrack& tr = c.tracks[t];
    const std::string tp = fmt::format("{}/tracks/{}", prefix, t);
    if (tr.empty()) out.push_back({tp, "a track needs keys (position, rotation, scale or active)"});
    // insert yields false when the path is already there, so the first track for a path passes and
    // each later one is reported.
    if (!paths.insert(tr.path).second)
      out.push_back({tp + "/path", fmt::format("a second track for path {}", in_quotes(tr.path))});
    // The component playing the clip lives on that object: hiding it would stop the clip for
    // good, with nothing left to show it again.
    if (tr.path.empty() && !tr.active.empty())
      out.push_back({tp + "/active", "a clip cannot hide the object that plays it"});
    // Channels without keys pass untouched. The active channel has its times checked but not its
    // values, as a bool is never out of range.
    check_times(tr.position, tp + "/position", out);
    check_times(tr.rotation, tp + "/rotation", out);
    check_times(tr.scale, tp + "/scale", out);
    check_times(tr.active, tp + "/active", out);
    check_values(tr.position, tp + "/position", out);
    check_values(tr.rotation, tp + "/rotation", out);
    check_values(tr.scale, tp + "/scale", out);
  }
}

std::vector<MachineIssue> check_machine(const AnimatorMachine& m) {
  std::vector<MachineIssue> out;

  for (const auto& p : m.parameters)
    if (p.name.empty()) out.push_back({"/parameters/", "a parameter needs a name"});

  for (const auto& c : m.clips) {
    // Clips are addressed by name, not index; unescaped, a slash in the name would read as a
    // further level of the pointer.
    const std::string cp = "/clips/" + escape_pointer(c.name);
    if (c.name.empty()) out.push_back({cp, "a clip needs a name"});
    check_clip(c.clip, cp, out);
  }

  if (m.layers.empty()) out.push_back({"/layers", "a machine needs at least one layer"});
  for (std::size_t li = 0; li < m.layers.size(); ++li) {
    const AnimLayer& layer = m.layers[li];
    const std::string lp = fmt::format("/layers/{}", li);
    const std::string in_layer =
        layer.name.empty() ? fmt::format("layer {}", li) : "layer " + in_quotes(layer.name);
    if (layer.states.empty()) out.push_back({lp + "/states", "a layer needs at least one state"});

    // A fresh set for each layer: two layers may both have a state "idle", one layer may not.
    std::set<std::string, std::less<>> names;
    for (std::size_t si = 0; si < layer.states.size(); ++si) {
      const AnimState& s = layer.states[si];
      const std::string sp = fmt::format("{}/states/{}", lp, si);
      // At most one name issue per state. "any" is refused because a transition's `from` could not
      // tell such a state from the wildcard.
      if (s.name.empty())
        out.push_back({sp + "/name", "a state needs a name"});
      else if (s.name == kAnyState)
        out.push_back({sp + "/name", "\"any\" is kept for transitions from every state"});
      else if (!names.insert(s.name).second)
        out.push_back(
            {sp + "/name", fmt::format("a second state {} in {}", in_quotes(s.name), in_layer)});
      if (s.length && !(std::isfinite(*s.length) && *s.length > 0))
        out.push_back({sp + "/length", "a length is a number of seconds above 0"});
      if (!finite_at_least(s.speed, 0))
        out.push_back({sp + "/speed", "a speed is a number, 0 or more"});
      if (!s.clip.empty() && m.clip_index(s.clip) < 0)
        out.push_back({sp + "/clip", fmt::format("no clip {} in this machine", in_quotes(s.clip))});
    }
    if (!layer.default_state.empty() && layer.state_index(layer.default_state) < 0)
      out.push_back({lp + "/default",
                     fmt::format("no state {} in {}", in_quotes(layer.default_state), in_layer)});

    for (std::size_t ti = 0; ti < layer.transitions.size(); ++ti) {
      const AnimTransition& t = layer.transitions[ti];
      const std::string tp = fmt::format("{}/transitions/{}", lp, ti);
      // Only `from` accepts "any"; `to` must name one definite state.
      if (t.from != kAnyState && layer.state_index(t.from) < 0)
        out.push_back({tp + "/from", fmt::format("no state {} in {} (\"any\" leaves every state)",
                                                 in_quotes(t.from), in_layer)});
      if (layer.state_index(t.to) < 0)
        out.push_back({tp + "/to", fmt::format("no state {} in {}", in_quotes(t.to), in_layer)});
      for (const auto& c : t.when) {
        const std::string cp = tp + "/when/" + escape_pointer(c.parameter);
        const AnimParameter* p = m.parameter(c.parameter);
        if (!p)
          out.push_back(
              {cp, fmt::format("no parameter {} in this machine", in_quotes(c.parameter))});
        else if (p->kind == AnimParameterKind::Trigger && !c.value)
          out.push_back({cp, "a trigger condition can only be true (the trigger is set)"});
      }
      if (t.exit_time && !finite_at_least(*t.exit_time, 0))
        out.push_back({tp + "/exit_time", "an exit time is a normalised time, 0 or more"});
      if (!finite_at_least(t.duration, 0))
        out.push_back({tp + "/duration", "a duration is a number of seconds, 0 or more"});
      // Presence counts here, not the value: an exit_time of 0 is enough without conditions.
      if (t.when.empty() && !t.exit_time)
        out.push_back({tp, "a transition needs conditions (\"when\") or an \"exit_time\""});
    }
  }
  return out;
}

}  // namespace ny
