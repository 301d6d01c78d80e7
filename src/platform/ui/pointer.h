// Pointer events for user-interface elements: a mouse's left button or a finger going down on an
// element, moving while down, and lifting. Game components that want them (an on-screen stick, a
// look panel) implement PointerHandler beside Component; the UI event system delivers to the
// nearest handler on or above the topmost raycast-target element under the pointer.
//
// Screen positions are window pixels with the origin at the top-left corner and y growing
// downwards, the same as Input's: a finger moving up the screen has a negative delta y.
#pragma once

#include <glm/vec2.hpp>
#include <memory>

namespace ny {

// The mouse's left button is one pointer; every touch is a pointer with its own id (0 and up).
inline constexpr int kMousePointerId = -1;

// A pointer as the event system last saw it. A handler may keep the shared record from its
// pointer_down: the event system keeps `position` current while the pointer stays down, and
// `pressed` turns false when it lifts (the record keeps its last position after that).
struct PointerState {
  int pointer_id = kMousePointerId;
  glm::vec2 position{0.f};        // current screen position
  glm::vec2 delta{0.f};           // movement in the last frame it moved
  glm::vec2 press_position{0.f};  // where it went down
  bool pressed = false;
};

struct PointerEvent {
  int pointer_id = kMousePointerId;
  glm::vec2 position{0.f};                      // screen position at this event
  glm::vec2 delta{0.f};                         // movement since the previous event of this pointer
  glm::vec2 press_position{0.f};                // where the pointer went down
  std::shared_ptr<const PointerState> pointer;  // the live record of this pointer
};

// Implemented by components that take pointer events. The element that took a pointer's down
// gets that pointer's drags and its up, wherever the pointer goes meanwhile.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void pointer_down(const PointerEvent& /*event*/) {}
  virtual void pointer_drag(const PointerEvent& /*event*/) {}
  virtual void pointer_up(const PointerEvent& /*event*/) {}
};

}  // namespace ny
