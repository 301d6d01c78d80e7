// Level data for animation: the JSON form of an Animator's "machine" and of a
// TransformAnimation's "clip". By example:
//
//   "machine": {
//     "parameters": {"Open": "trigger", "SprintGun": false},  // "trigger", or a bool's default
//     "clips": {
//       "Swing": {"tracks": [
//         {"path": "Hinge",                               // child path; "" or absent: the object
//          "rotation": [[0, 0, 0, 0], [1.2, 0, -95, 0]],  // [time s, x, y, z] Euler degrees
//          "position": [[0, 0, 0, 0], [1.2, 0, 0.1, 0]],  // [time s, x, y, z] local position
//          "scale":    [[0, 1, 1, 1]],                    // [time s, x, y, z] local scale
//          "active":   [[0, true], [1.2, false]]}         // [time s, bool], steps
//       ]}
//     },
//     "layers": [
//       {"name": "Base", "default": "Closed",             // default: the first state
//        "states": [
//          {"name": "Closed"},                            // length 1 s without a clip
//          {"name": "Opening", "clip": "Swing"},          // length: the clip's
//          {"name": "Open", "loop": true, "length": 2, "speed": 1}
//        ],
//        "transitions": [                                 // listed order is priority order
//          {"from": "Closed", "to": "Opening", "when": {"Open": true}},
//          {"from": "Opening", "to": "Open", "exit_time": 1},
//          {"from": "any", "to": "Closed", "when": {"SprintGun": false}, "duration": 0.25}
//        ]}
//     ]
//   }
//
//   "clip": {"tracks": [ ...tracks as above... ]}
//
// Every object may also hold a "comment". Unknown keys, wrong kinds, names that point nowhere and
// child paths missing under the component's object are load errors at their JSON pointer.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animator_machine.h"
#include "platform/level/field_io.h"

namespace ny {

template <>
struct FieldIO<AnimatorMachine> {
  static std::string type_name() { return "animator machine"; }
  // Leaves `v` unchanged unless the whole machine is sound.
  static bool read(AnimatorMachine& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p);
  static nlohmann::json write(const AnimatorMachine& v);
};

template <>
struct FieldIO<TransformClip> {
  static std::string type_name() { return "transform clip"; }
  static bool read(TransformClip& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p);
  static nlohmann::json write(const TransformClip& v);
};

// Reads a machine outside a scene (tests, tools). Faults go to `errors` when given, else to the
// log as error lines; each is "<shown>: /pointer: message".
std::optional<AnimatorMachine> machine_from_json(const nlohmann::json& j,
                                                 std::vector<std::string>* errors = nullptr,
                                                 const std::string& shown = "machine");

}  // namespace ny
