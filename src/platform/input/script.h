// Input scripts: text files that drive a run (headless or in a window) for bots, tests and bug
// reports. One command a line, '#' starts a comment:
//
//   wait 1.5s | wait 30f          real frame time, or frames
//   press KEY | hold KEY | release KEY
//   mouse_move DX DY | mouse_down BUTTON | mouse_up BUTTON
//   tap NAME | warp NAME           NAME is the rest of the line (or one "quoted" word)
//   touch_down ID X Y | touch_move ID X Y | touch_up ID
//   call PATH COMPONENT OPERATION  each argument may be "double quoted" to hold spaces
//   quit
//
// A '#' begins a comment only where a word could begin (so "tap Panel#2" names "Panel#2"), and
// never inside quotes. Inside quotes \" and \\ stand for " and \.
#pragma once

#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key.h"

namespace ny {

enum class ScriptOp : std::uint8_t {
  WaitSeconds,
  WaitFrames,
  Press,
  Hold,
  Release,
  MouseMove,
  MouseAt,
  MouseDown,
  MouseUp,
  Tap,
  TouchDown,
  TouchMove,
  TouchUp,
  Warp,
  Call,
  Option,
  Bind,
  Quit,
};

struct ScriptCommand {
  ScriptOp op = ScriptOp::Quit;
  int line = 0;          // 1-based line in the file
  std::string text;      // the command as written, without comment and outer spaces
  double seconds = 0.0;  // WaitSeconds
  int frames = 0;        // WaitFrames
  Key key = Key::A;      // Press, Hold, Release
  MouseButton button = MouseButton::Left;  // MouseDown, MouseUp
  glm::vec2 vec{0.0f};                     // MouseMove delta; TouchDown/TouchMove position
  int touch_id = 0;                        // TouchDown, TouchMove, TouchUp
  std::string name;                        // Tap, Warp
  std::string path, component, operation;  // Call; Option and Bind use path and operation
};

struct Script {
  std::string file;  // the name used in messages
  std::vector<ScriptCommand> commands;
};

struct ScriptParseResult {
  Script script;                    // complete only when ok()
  std::vector<std::string> errors;  // one per fault: "file:line: what is wrong"
  bool ok() const { return errors.empty(); }
};

// Parses script text; `file` names it in messages. Every fault is also logged as an error.
// Garbage of any kind gives faults, never a crash; after 100 faults the rest are summed up in
// one last line so a binary file does not flood the log.
ScriptParseResult parse_script(std::string_view text, std::string_view file);
// Reads and parses a script file; a file that cannot be read is one fault ("path: ...").
ScriptParseResult load_script(const std::string& path);

}  // namespace ny
