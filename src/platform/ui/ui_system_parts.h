// The UI system's own records, shared by its drawing and its pointer routing.
#pragma once

#include <memory>

#include "platform/core/handle.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui_system.h"

namespace ny {

// A pointer that is down: where it went down and what took it.
struct UiSystem::Pointer {
  std::shared_ptr<PointerState> state;
  Obj target;         // the object that took the down (null: nothing took it)
  bool over = false;  // the pointer is over its target (a pressed control shows it)
  glm::vec2 last_event{0.f};
};

struct UiSystem::Element {
  GameObject* object = nullptr;
  Graphic* graphic = nullptr;
  UiRect screen;  // screen pixels
  float scale = 1.f;
  bool clipped = false;
  UiRect clip;
};

inline bool contains(const UiRect& r, glm::vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace ny
