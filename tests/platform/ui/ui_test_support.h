// A small UI scene builder for the UI tests: a world with an event system and one canvas whose
// reference resolution equals the headless screen (1280x720), so canvas units are pixels unless
// a test changes the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/scene_rig.h"

namespace ny::ui_test {

inline constexpr glm::vec2 kScreen{1280.f, 720.f};

// Records the pointer events it gets.
class Recorder : public Component, public PointerHandler {
  NY_COMPONENT(Recorder)
 public:
  struct Event {
    char kind;  // 'd'own, 'g' drag, 'u'p
    int pointer;
    glm::vec2 position;
    glm::vec2 delta;
  };
  std::vector<Event> events;
  std::shared_ptr<const PointerState> kept;
  void pointer_down(const PointerEvent& e) override {
    events.push_back({'d', e.pointer_id, e.position, e.delta});
    kept = e.pointer;
  }
  void pointer_drag(const PointerEvent& e) override {
    events.push_back({'g', e.pointer_id, e.position, e.delta});
  }
  void pointer_up(const PointerEvent& e) override {
    events.push_back({'u', e.pointer_id, e.position, e.delta});
  }
  std::string kinds() const {
    std::string s;
    for (const Event& e : events) s += e.kind;
    return s;
  }
};

struct UiScene {
  // Only the world: these tests step the user interface by hand, without frames.
  test::SceneRig rig{test::RigOptions::bare()};
  World& world = rig.world();
  GameObject* canvas_object = nullptr;
  Canvas* canvas = nullptr;
  GameObject* event_system = nullptr;
  UiSystem& ui = UiSystem::of(world);

  UiScene() {
    event_system = &world.create_object("EventSystem");
    event_system->add_component<EventSystem>();
    canvas_object = &world.create_object("Canvas");
    canvas = &canvas_object->add_component<Canvas>();
    canvas->reference_resolution = kScreen;
    ui.set_screen_size(kScreen);
  }

  // An element placed by its top-left corner and size in canvas units (anchors at the
  // parent's top-left corner, pivot at the element's top-left corner).
  GameObject& rect(const std::string& name, glm::vec2 pos, glm::vec2 size,
                   GameObject* parent = nullptr) {
    GameObject& o = world.create_object(name, parent ? parent : canvas_object);
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = rt.anchor_max = glm::vec2(0.f);
    rt.pivot = glm::vec2(0.f);
    rt.anchored_position = pos;
    rt.size_delta = size;
    return o;
  }
  GameObject& image(const std::string& name, glm::vec2 pos, glm::vec2 size,
                    GameObject* parent = nullptr) {
    GameObject& o = rect(name, pos, size, parent);
    o.add_component<Image>();
    return o;
  }
  Button& button(const std::string& name, glm::vec2 pos, glm::vec2 size,
                 GameObject* parent = nullptr) {
    return image(name, pos, size, parent).add_component<Button>();
  }

  // Mouse steps through real input, one frame each.
  Input input;
  void mouse(glm::vec2 p, int button_change = 0) {  // +1 press, -1 release, 0 move
    input.begin_frame();
    input.on_mouse_motion(p.x, p.y, 0, 0);
    if (button_change) input.on_mouse_button(MouseButton::Left, button_change > 0);
    ui.process_input(world, input, kScreen);
  }
  void touch(int id, TouchPhase phase, glm::vec2 p) {
    input.begin_frame();
    input.on_touch(id, phase, p.x, p.y);
    ui.process_input(world, input, kScreen);
  }
};

}  // namespace ny::ui_test
