// Writes the input a session was fed (keys, mouse buttons and motion, fingers) as a script that
// --script plays back, frame for frame: a bug report a player can attach. The session must step
// by a fixed frame time for the playback to reach the same end (the window does so while it
// records), and the playback must use the same seed and scene, which the script's first lines
// name.
#pragma once

#include <string>

#include "platform/input/input.h"

namespace ny {

class ScriptRecorder final : public InputRecorder {
 public:
  // `header`: comment lines put at the top (how to play it back).
  explicit ScriptRecorder(std::string header);

  void frame_started() override;
  void key(Key k, bool down) override;
  void mouse_button(MouseButton b, bool down) override;
  void mouse_motion(glm::vec2 at, glm::vec2 delta) override;
  void touch(int id, TouchPhase phase, glm::vec2 at) override;

  // The script so far, ending with a wait to the last frame and quit.
  std::string text() const;
  bool write(const std::string& path, std::string& error) const;

 private:
  void line(const std::string& command);

  std::string header_;
  std::string body_;
  long frame_ = 0;        // frames started so far
  long written_at_ = 1;   // the frame the script has reached
  glm::vec2 pointer_{0};  // where the playback's pointer is
  bool pointer_known_ = false;
};

}  // namespace ny
