/*
 * Turns the JSON of animator machines and transform clips into their structs and back. Reading
 * goes in stages: the form is read into a local value, its meaning is checked, the check of child
 * paths is queued for later, and the result is then moved into the field. A fault in the first two
 * stages leaves the field as it was. Errors carry a JSON pointer built up on the way down, so each
 * nested reader is handed the pointer of its own element. Writing leaves out most optional parts
 * that are not set, and reading takes their absence as the default.
 */
#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/anim/transform_animation.h"
#include "platform/core/log.h"
#include "platform/level/fields/animator.h"

using nlohmann::json;

namespace ny {

namespace {

// Reads the JSON form, noting every fault of form; meaning is checked afterwards.
class Reader {
 public:
  explicit Reader(LoadContext& ctx) : ctx_(ctx) {}
  bool ok() const { return ok_; }

  // Notes the fault without stopping: the readers go on to the next element, so one load can
  // report several faults. The flag is not raised again, so a single fault rejects the whole value
  // in the end.
  void fail(const std::string& p, const std::string& msg) {
    ctx_.error(p, msg);
    ok_ = false;
  }

  // An object whose keys are all among `keys` (a "comment" is always allowed).
  bool object(const json& j, const std::string& p, std::initializer_list<std::string_view> keys) {
    // False here means there is nothing to read. Unknown keys are noted but still give true, so
    // the faults under the known keys are reported in the same run.
    if (!j.is_object()) {
      fail(p, "expected an object, found " + json_kind(j));
      return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      // A key may itself contain "/", which separates the parts of a pointer, hence the escaping.
      if (k != "comment" && std::find(keys.begin(), keys.end(), k) == keys.end())
        fail(p + "/" + escape_pointer(k), fmt::format("unknown key {}", in_quotes(k)));
    }
    return true;
  }

  // The array under `key`, or null (absent, or a fault already noted).
  const json* array(const json& j, const char* key, const std::string& p, bool required) {
    // The test has to come first: operator[] on a const json must not be used with a key that is
    // absent. The pointer returned leads into j and holds as long as j does.
    if (!j.contains(key)) {
      if (required) fail(p + "/" + key, fmt::format("\"{}\" is required (an array)", key));
      return nullptr;
    }
    const json& a = j[key];
    if (!a.is_array()) {
      fail(p + "/" + key, "expected an array, found " + json_kind(a));
      return nullptr;
    }
    return &a;
  }

  // On a missing key or a wrong type `out` is not touched, so the default of the struct stays. The
  // number and boolean readers below keep the same rule.
  void string(const json& j, const char* key, const std::string& p, std::string& out,
              bool required) {
    if (!j.contains(key)) {
      if (required) fail(p + "/" + key, fmt::format("\"{}\" is required (a string)", key));
      return;
    }
    const json& v = j[key];
    if (v.is_string())
      out = v.get<std::string>();
    else
      fail(p + "/" + key, "expected a string, found " + json_kind(v));
  }

  void number(const json& j, const char* key, const std::string& p, float& out) {
    if (!j.contains(key)) return;
    const json& v = j[key];
    if (v.is_number())
      out = v.get<float>();
    else
      fail(p + "/" + key, "expected a number, found " + json_kind(v));
  }

  void boolean(const json& j, const char* key, const std::string& p, bool& out) {
    if (!j.contains(key)) return;
    const json& v = j[key];
    if (v.is_boolean())
      out = v.get<bool>();
    else
      fail(p + "/" + key, "expected true or false, found " + json_kind(v));
  }

  // A key such as [0.5, 1, 2, 3] becomes time 0.5 and value (1, 2, 3). A malformed key is skipped,
  // which leaves `out` shorter than the JSON, but the fault noted means that list is not used.
  void vec_keys(const json& j, const char* key, const std::string& p, std::vector<VecKey>& out) {
    const json* a = array(j, key, p, false);
    if (!a) return;
    for (std::size_t k = 0; k < a->size(); ++k) {
      const json& e = (*a)[k];
      const std::string kp = fmt::format("{}/{}/{}", p, key, k);
      if (!e.is_array() || e.size() != 4) {
        fail(kp, "expected a key [time, x, y, z], found " + json_kind(e) +
                     (e.is_array() ? fmt::format(" of {}", e.size()) : std::string()));
        continue;
      }
      bool numbers = true;
      // Each wrong element gets an error of its own: a bad x in the third position key is reported
      // at ".../position/2/1".
      for (std::size_t i = 0; i < 4; ++i)
        if (!e[i].is_number()) {
          fail(fmt::format("{}/{}", kp, i), "expected a number, found " + json_kind(e[i]));
          numbers = false;
        }
      if (numbers)
        out.push_back(
            {e[0].get<float>(), {e[1].get<float>(), e[2].get<float>(), e[3].get<float>()}});
    }
  }

  void bool_keys(const json& j, const char* key, const std::string& p, std::vector<BoolKey>& out) {
    const json* a = array(j, key, p, false);
    if (!a) return;
    for (std::size_t k = 0; k < a->size(); ++k) {
      const json& e = (*a)[k];
      // The size is tested before the elements are, since indexing a const array past its end is
      // undefined.
      if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_boolean()) {
        fail(fmt::format("{}/{}/{}", p, key, k),
             "expected a key [time, true or false], found " + json_kind(e));
        continue;
      }
      out.push_back({e[0].get<float>(), e[1].get<bool>()});
    }
  }

  void track(const json& j, const std::string& p, ClipTrack& tr) {
    if (!object(j, p, {"path", "position", "rotation", "scale", "active"})) return;
    string(j, "path", p, tr.path, false);
    vec_keys(j, "position", p, tr.position);
    vec_keys(j, "rotation", p, tr.rotation);
    vec_keys(j, "scale", p, tr.scale);
    bool_keys(j, "active", p, tr.active);
  }

  void clip(const json& j, const std::string& p, TransformClip& c) {
    if (!object(j, p, {"tracks"})) return;
    const json* t = array(j, "tracks", p, true);
    if (!t) return;
    // Sized up front so that tracks[i] is element i of the JSON even when an earlier one is
    // faulty; check_paths_later builds its pointers from that index.
    c.tracks.resize(t->size());
    for (std::size_t i = 0; i < t->size(); ++i)
      track((*t)[i], fmt::format("{}/tracks/{}", p, i), c.tracks[i]);
  }

  void state(const json& j, const std::string& p, AnimState& s) {
    if (!object(j, p, {"name", "length", "loop", "speed", "speed_parameter", "clip"})) return;
    string(j, "name", p, s.name, true);
    // Read through a local and set only when the key is there, because the field is optional: an
    // absent length has to stay distinct from a length of 0.
    if (j.contains("length")) {
      float len = 0;
      number(j, "length", p, len);
      s.length = len;
    }
    boolean(j, "loop", p, s.loop);
    number(j, "speed", p, s.speed);
    string(j, "speed_parameter", p, s.speed_parameter, false);
    string(j, "clip", p, s.clip, false);
  }

  void transition(const json& j, const std::string& p, AnimTransition& t) {
    if (!object(j, p, {"from", "to", "when", "exit_time", "duration"})) return;
    string(j, "from", p, t.from, true);
    string(j, "to", p, t.to, true);
    // An exit time of 0 is not the same as none: with one, the animator weighs the state's time,
    // without one the conditions alone decide.
    if (j.contains("exit_time")) {
      float e = 0;
      number(j, "exit_time", p, e);
      t.exit_time = e;
    }
    number(j, "duration", p, t.duration);
    if (!j.contains("when")) return;
    const json& w = j["when"];
    if (!w.is_object()) {
      fail(p + "/when", "expected an object of parameter names and values, found " + json_kind(w));
      return;
    }
    // Parameter names are the keys, so a transition holds at most one condition per parameter. An
    // example is {"open": true, "go": true}, where both must hold.
    for (auto it = w.begin(); it != w.end(); ++it) {
      if (it->is_boolean())
        t.when.push_back({it.key(), it->get<bool>()});
      else
        fail(p + "/when/" + escape_pointer(it.key()),
             "expected true or false, found " + json_kind(*it));
    }
  }

  void layer(const json& j, const std::string& p, AnimLayer& l) {
    if (!object(j, p, {"name", "default", "states", "transitions"})) return;
    string(j, "name", p, l.name, false);
    string(j, "default", p, l.default_state, false);
    // States are required and transitions are not: a layer may consist of one state that just
    // plays.
    if (const json* s = array(j, "states", p, true)) {
      l.states.resize(s->size());
      for (std::size_t i = 0; i < s->size(); ++i)
        state((*s)[i], fmt::format("{}/states/{}", p, i), l.states[i]);
    }
    if (const json* t = array(j, "transitions", p, false)) {
      l.transitions.resize(t->size());
      for (std::size_t i = 0; i < t->size(); ++i)
        transition((*t)[i], fmt::format("{}/transitions/{}", p, i), l.transitions[i]);
    }
  }

  // One value gives both kind and default: "open": false is a bool that starts false, "go":
  // "trigger" is a trigger. Any other string is a fault, as are numbers and null.
  void parameters(const json& ps, const std::string& p, AnimatorMachine& m) {
    if (!ps.is_object()) {
      fail(p, "expected an object of parameter names, found " + json_kind(ps));
      return;
    }
    for (auto it = ps.begin(); it != ps.end(); ++it) {
      AnimParameter par;
      par.name = it.key();
      if (it->is_boolean()) {
        par.default_value = it->get<bool>();
      } else if (it->is_string() && it->get<std::string>() == "trigger") {
        par.kind = AnimParameterKind::Trigger;
      } else {
        fail(p + "/" + escape_pointer(it.key()),
             "expected \"trigger\", or true or false (a bool and its default), found " +
                 json_kind(*it));
        continue;
      }
      m.parameters.push_back(std::move(par));
    }
  }

  // Gives no result of its own; the caller asks ok() afterwards, since m may be partly filled
  // after a fault. Only "layers" is required.
  void machine(const json& j, const std::string& p, AnimatorMachine& m) {
    if (!object(j, p, {"parameters", "clips", "layers"})) return;
    if (j.contains("parameters")) parameters(j["parameters"], p + "/parameters", m);
    if (j.contains("clips")) {
      const json& cs = j["clips"];
      if (!cs.is_object()) {
        fail(p + "/clips", "expected an object of clips by name, found " + json_kind(cs));
      } else {
        for (auto it = cs.begin(); it != cs.end(); ++it) {
          NamedClip c;
          c.name = it.key();
          clip(*it, p + "/clips/" + escape_pointer(it.key()), c.clip);
          m.clips.push_back(std::move(c));
        }
      }
    }
    if (const json* ls = array(j, "layers", p, true)) {
      m.layers.resize(ls->size());
      for (std::size_t i = 0; i < ls->size(); ++i)
        layer((*ls)[i], fmt::format("{}/layers/{}", p, i), m.layers[i]);
    }
  }

 private:
  LoadContext& ctx_;
  bool ok_ = true;
};

// The pointers in the issues are relative to the value checked, so p is put in front to place them
// in the whole document. True when there was nothing to report.
bool report(const std::vector<MachineIssue>& issues, LoadContext& ctx, const std::string& p) {
  for (const auto& i : issues) ctx.error(p + i.pointer, i.message);
  return issues.empty();
}

// The object whose component of class C holds `field` as its `member`. A field reader is handed
// the field alone, and child paths can only be checked against the object that plays them. The
// holder was built a moment ago, so the newest objects are looked at first.
template <class C, class F>
GameObject* holder_of(const World& w, const F& field, F C::*member) {
  const std::vector<GameObject*> all = w.all_objects();
  // Compares addresses, not contents, so two objects with equal machines are not mixed up. A field
  // that is no component's member, such as a local variable, gives null.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    for (const auto& comp : (*it)->components())
      if (auto* c = dynamic_cast<C*>(comp.get()); c && &(c->*member) == &field) return *it;
  return nullptr;
}

// Once every object of the file exists: each track's path must name a child of the holder.
void check_paths_later(LoadContext& ctx, GameObject* holder, const TransformClip& clip,
                       const std::string& clip_pointer) {
  if (!holder) return;
  struct Want {
    std::string pointer, path;
  };
  // Holds copies of the strings, because the caller's clip is moved away or gone by the time the
  // queued check runs. Tracks with an empty path name no child and are left out.
  std::vector<Want> wants;
  for (std::size_t t = 0; t < clip.tracks.size(); ++t)
    if (!clip.tracks[t].path.empty())
      wants.push_back({fmt::format("{}/tracks/{}/path", clip_pointer, t), clip.tracks[t].path});
  if (wants.empty()) return;
  LoadContext* c = &ctx;
  const Obj h = holder->handle();
  // Runs after read has returned true, so a missing child is reported as an error but does not
  // take the machine back out of its field. The object is held by handle because it may be gone by
  // then. The context is held by plain pointer and must still exist when its queue is run.
  ctx.deferred.push_back([c, h, wants = std::move(wants)] {
    GameObject* o = h.get();
    if (!o) return;
    for (const auto& w : wants)
      if (!o->find_child(w.path))
        c->error(w.pointer,
                 fmt::format("no child {} under {}", in_quotes(w.path), in_quotes(o->name())));
  });
}

json vec_keys_json(const std::vector<VecKey>& keys) {
  json a = json::array();
  for (const auto& k : keys) a.push_back({k.time, k.value.x, k.value.y, k.value.z});
  return a;
}

// Channels without keys are left out, and the reader takes a missing channel as one with no keys.
// The nested braces matter: a list of pairs that begin with a string becomes a JSON object, while
// a list such as {time, value} becomes an array.
json clip_json(const TransformClip& c) {
  json tracks = json::array();
  for (const auto& tr : c.tracks) {
    json t = {{"path", tr.path}};
    if (!tr.position.empty()) t["position"] = vec_keys_json(tr.position);
    if (!tr.rotation.empty()) t["rotation"] = vec_keys_json(tr.rotation);
    if (!tr.scale.empty()) t["scale"] = vec_keys_json(tr.scale);
    if (!tr.active.empty()) {
      json a = json::array();
      for (const auto& k : tr.active) a.push_back({k.time, k.value});
      t["active"] = std::move(a);
    }
    tracks.push_back(std::move(t));
  }
  return {{"tracks", std::move(tracks)}};
}

}  // namespace

bool FieldIO<AnimatorMachine>::read(AnimatorMachine& v, const json& j, LoadContext& ctx,
                                    const std::string& p) {
  Reader r(ctx);
  AnimatorMachine m;
  r.machine(j, p, m);
  // Meaning is checked only once the form is sound; otherwise a value dropped for its type could
  // be reported a second time as a missing one.
  if (!r.ok() || !report(check_machine(m), ctx, p)) return false;
  if (ctx.world) {
    // The search needs v, the field inside the component, and not the local m, whose address
    // belongs to no object.
    GameObject* holder = holder_of(*ctx.world, v, &Animator::machine);
    for (const auto& c : m.clips)
      check_paths_later(ctx, holder, c.clip, p + "/clips/" + escape_pointer(c.name));
  }
  v = std::move(m);
  return true;
}

// Produces the form the reader above accepts. Parameters and clips become objects keyed by name,
// so their names must be unique for none to be lost; layers, states and transitions become arrays
// and keep their order.
json FieldIO<AnimatorMachine>::write(const AnimatorMachine& m) {
  json params = json::object();
  for (const auto& p : m.parameters)
    params[p.name] = p.kind == AnimParameterKind::Trigger ? json("trigger") : json(p.default_value);
  json clips = json::object();
  for (const auto& c : m.clips) clips[c.name] = clip_json(c.clip);

  json layers = json::array();
  for (const auto& l : m.layers) {
    json states = json::array();
    for (const auto& s : l.states) {
      json sj = {{"name", s.name}, {"loop", s.loop}, {"speed", s.speed}};
      // Tests whether a length is set, not whether it is nonzero. The same goes for exit_time
      // below, so an exit time of 0 is written and comes back as one.
      if (s.length) sj["length"] = *s.length;
      if (!s.clip.empty()) sj["clip"] = s.clip;
      if (!s.speed_parameter.empty()) sj["speed_parameter"] = s.speed_parameter;
      states.push_back(std::move(sj));
    }
    json transitions = json::array();
    for (const auto& t : l.transitions) {
      json tj = {{"from", t.from}, {"to", t.to}, {"duration", t.duration}};
      if (!t.when.empty()) {
        json w = json::object();
        for (const auto& c : t.when) w[c.parameter] = c.value;
        tj["when"] = std::move(w);
      }
      if (t.exit_time) tj["exit_time"] = *t.exit_time;
      transitions.push_back(std::move(tj));
    }
    json lj = {
        {"name", l.name}, {"states", std::move(states)}, {"transitions", std::move(transitions)}};
    if (!l.default_state.empty()) lj["default"] = l.default_state;
    layers.push_back(std::move(lj));
  }
  return {{"parameters", std::move(params)},
          {"clips", std::move(clips)},
          {"layers", std::move(layers)}};
}

bool FieldIO<TransformClip>::read(TransformClip& v, const json& j, LoadContext& ctx,
                                  const std::string& p) {
  Reader r(ctx);
  TransformClip c;
  r.clip(j, p, c);
  if (!r.ok()) return false;
  std::vector<MachineIssue> issues;
  // Checked with an empty base pointer, as report adds p. Clips inside a machine do not come this
  // way: Reader::machine reads them and check_machine is run on the whole.
  check_clip(c, "", issues);
  if (!report(issues, ctx, p)) return false;
  if (ctx.world) check_paths_later(ctx, holder_of(*ctx.world, v, &TransformAnimation::clip), c, p);
  v = std::move(c);
  return true;
}

json FieldIO<TransformClip>::write(const TransformClip& v) { return clip_json(v); }

// For a machine that belongs to no object. Errors go to the caller's list if there is one;
// otherwise they gather in `local` and are logged. As m is no component's field, no holder is
// found and the child paths of its tracks are not checked here.
std::optional<AnimatorMachine> machine_from_json(const json& j, std::vector<std::string>* errors,
                                                 const std::string& shown) {
  std::vector<std::string> local;
  LoadContext ctx(shown, errors ? *errors : local);
  AnimatorMachine m;
  const bool ok = FieldIO<AnimatorMachine>::read(m, j, ctx, "");
  for (const auto& e : local) log_error(e);
  if (!ok) return std::nullopt;
  return m;
}

}  // namespace ny
