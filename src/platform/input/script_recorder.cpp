#include "platform/input/script_recorder.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "platform/core/files.h"

namespace ny {

namespace {

// Pieces put together one after another (GCC 12 warns wrongly about + on short strings).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::string number(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.9g", static_cast<double>(v));
  return s;
}

}  // namespace

ScriptRecorder::ScriptRecorder(std::string header) : header_(std::move(header)) {}

void ScriptRecorder::frame_started() { ++frame_; }

void ScriptRecorder::line(const std::string& command) {
  // A script's commands run at the start of a frame, before that frame's update: a wait of n
  // frames moves the next commands n frames on.
  if (frame_ > written_at_) {
    body_ += cat({"wait ", std::to_string(frame_ - written_at_), "f\n"});
    written_at_ = frame_;
  }
  body_ += command;
  body_ += '\n';
}

void ScriptRecorder::key(Key k, bool down) {
  line(cat({down ? "hold " : "release ", key_name(k)}));
}

void ScriptRecorder::mouse_button(MouseButton b, bool down) {
  line(cat({down ? "mouse_down " : "mouse_up ", mouse_button_name(b)}));
}

void ScriptRecorder::mouse_motion(glm::vec2 at, glm::vec2 delta) {
  // The playback moves its pointer by the motion; where the pointer stood still while the
  // motion came (a locked cursor) or jumped, it is put where it was first.
  const glm::vec2 from = at - delta;
  if (!pointer_known_ || from != pointer_)
    line(cat({"mouse_at ", number(from.x), " ", number(from.y)}));
  line(cat({"mouse_move ", number(delta.x), " ", number(delta.y)}));
  pointer_ = at;
  pointer_known_ = true;
}

void ScriptRecorder::touch(int id, TouchPhase phase, glm::vec2 at) {
  const std::string where = cat({" ", number(at.x), " ", number(at.y)});
  const std::string finger = std::to_string(id);
  switch (phase) {
    case TouchPhase::Began:
      line(cat({"touch_down ", finger, where}));
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      line(cat({"touch_move ", finger, where}));
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      line(cat({"touch_up ", finger}));
      break;
  }
}

std::string ScriptRecorder::text() const {
  std::string out = cat({header_, body_});
  if (frame_ > written_at_) out += cat({"wait ", std::to_string(frame_ - written_at_), "f\n"});
  out += "quit\n";
  return out;
}

bool ScriptRecorder::write(const std::string& path, std::string& error) const {
  return write_output(path, text(), error);
}

}  // namespace ny
