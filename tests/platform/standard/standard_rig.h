// The standard pieces' tests: the shared scene rig, stepped one frame at a time with a fixed
// frame time; input for a frame is queued before it and fed at its start, as the window does.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/current.h"
#include "support/scene_rig.h"

namespace ny::test {

constexpr float kFrame = 1.0f / 60.0f;

struct StandardRig {
  SceneRig rig;
  World& world = rig.world();
  Input& in = rig.input;
  AxisRegistry& axes_registry = rig.axes;
  CursorState& cursor_state = rig.cursor;

  // Runs one frame; `feed` is this frame's input.
  void frame(std::function<void(Input&)> feed = {}, float dt = kFrame) {
    rig.frame(dt, std::move(feed));
  }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) frame({}, dt);
  }
  // Runs frames until `done` holds or `limit` frames have passed; returns the frames run.
  int frames_until(const std::function<bool()>& done, int limit, float dt = kFrame) {
    int n = 0;
    while (n < limit && !done()) {
      frame({}, dt);
      ++n;
    }
    return n;
  }
};

inline std::function<void(Input&)> mouse_move(float dx, float dy) {
  return [dx, dy](Input& i) { i.on_mouse_motion(0, 0, dx, dy); };
}
inline std::function<void(Input&)> key_press(Key k) {
  return [k](Input& i) {
    i.on_key(k, true);
    i.on_key(k, false);
  };
}
inline std::function<void(Input&)> key_down(Key k) {
  return [k](Input& i) { i.on_key(k, true); };
}
inline std::function<void(Input&)> key_release(Key k) {
  return [k](Input& i) { i.on_key(k, false); };
}
inline std::function<void(Input&)> click() {
  return [](Input& i) {
    i.on_mouse_button(MouseButton::Left, true);
    i.on_mouse_button(MouseButton::Left, false);
  };
}

}  // namespace ny::test
