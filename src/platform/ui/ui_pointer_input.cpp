// Pointer routing: downs, drags and ups from the mouse, touches and taps go to the control under
// them, which keeps the pointer until it is let go.
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_system_parts.h"

namespace ny {

namespace {

std::string describe(const GameObject& o) {
  std::string s = "\"";
  s += o.path();
  s += '"';
  return s;
}

}  // namespace

namespace {
enum EventKind { kDown = 0, kDrag = 1, kUp = 2 };

// The target's components that take pointer events now, as handles: a handler may add or
// remove components while the others wait.
std::vector<ComponentHandle> handlers_on(const GameObject& o) {
  std::vector<ComponentHandle> out;
  for (const auto& c : o.components())
    if (dynamic_cast<PointerHandler*>(c.get())) out.push_back(c->handle());
  return out;
}

}  // namespace

void UiSystem::send(World& world, Pointer& ptr, int kind, glm::vec2 position, glm::vec2 delta) {
  GameObject* target = ptr.target.get();
  if (!target) return;
  PointerEvent e;
  e.pointer_id = ptr.state->pointer_id;
  e.position = position;
  e.delta = delta;
  e.press_position = ptr.state->press_position;
  e.pointer = ptr.state;
  static const char* const names[] = {"pointer_down", "pointer_drag", "pointer_up"};
  for (ComponentHandle h : handlers_on(*target)) {
    Component* c = world.resolve(h);
    if (!c || !c->active_and_enabled()) continue;
    auto* handler = dynamic_cast<PointerHandler*>(c);
    WorldInternals::guarded(world, c, names[kind], [&] {
      switch (kind) {
        case kDown:
          handler->pointer_down(e);
          break;
        case kDrag:
          handler->pointer_drag(e);
          break;
        default:
          handler->pointer_up(e);
          break;
      }
    });
  }
  ptr.last_event = position;
}

void UiSystem::press_controls(GameObject* o, bool on) {
  if (!o) return;
  for (const auto& c : o->components())
    if (auto* s = dynamic_cast<Selectable*>(c.get()))
      s->pressed_ = on ? s->pressed_ + 1 : std::max(0, s->pressed_ - 1);
}

void UiSystem::pointer_down(World& world, int id, glm::vec2 p) {
  if (pointers_.count(id)) pointer_up(world, id, p, true);
  auto ptr = std::make_shared<Pointer>();
  ptr->state = std::make_shared<PointerState>();
  ptr->state->pointer_id = id;
  ptr->state->position = p;
  ptr->state->press_position = p;
  ptr->state->pressed = true;
  ptr->last_event = p;
  Pointer& ref = *ptr;
  pointers_[id] = ptr;
  if (!EventSystem::active_in(world)) return;
  GameObject* target = event_target_at(world, p);
  if (!target) return;
  ref.target = target->handle();
  ref.over = true;
  press_controls(target, true);
  send(world, ref, kDown, p, glm::vec2(0.f));
}

void UiSystem::pointer_move(World& world, int id, glm::vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  const std::shared_ptr<Pointer> keep = it->second;
  Pointer& ptr = *keep;
  const glm::vec2 delta = p - ptr.state->position;
  if (delta == glm::vec2(0.f)) return;
  ptr.state->position = p;
  ptr.state->delta = delta;
  GameObject* target = ptr.target.get();
  if (!target) return;
  // A pressed control looks pressed only while the pointer is still over it.
  const bool over = event_target_at(world, p) == target;
  if (over != ptr.over) {
    press_controls(target, over);
    ptr.over = over;
  }
  send(world, ptr, kDrag, p, p - ptr.last_event);
}

void UiSystem::pointer_up(World& world, int id, glm::vec2 p, bool cancelled) {
  if (!pointers_.count(id)) return;
  if (!cancelled) pointer_move(world, id, p);
  auto it = pointers_.find(id);  // the drag's handlers may have let go of every pointer
  if (it == pointers_.end()) return;
  const std::shared_ptr<Pointer> ptr = it->second;
  pointers_.erase(it);
  release(world, *ptr);
  if (cancelled || !EventSystem::active_in(world)) return;
  // The up must land on the very control that took the down for it to count as a press (the
  // up handlers may have destroyed or hidden it meanwhile).
  GameObject* target = ptr->target.get();
  if (!target || !target->active_in_hierarchy()) return;
  if (event_target_at(world, ptr->state->position) != target) return;
  std::vector<ComponentHandle> buttons;
  for (const auto& c : target->components())
    if (dynamic_cast<Button*>(c.get())) buttons.push_back(c->handle());
  for (ComponentHandle h : buttons)
    if (auto* b = dynamic_cast<Button*>(world.resolve(h))) b->click();
}

void UiSystem::release(World& world, Pointer& ptr) {
  ptr.state->pressed = false;
  GameObject* target = ptr.target.get();
  if (!target) return;
  if (ptr.over) press_controls(target, false);
  ptr.over = false;
  send(world, ptr, kUp, ptr.state->position, ptr.state->position - ptr.last_event);
}

void UiSystem::cancel_pointers(World& world) {
  auto all = std::move(pointers_);
  pointers_.clear();
  for (auto& [id, ptr] : all) release(world, *ptr);
  if (auto* s = dynamic_cast<Selectable*>(hovered_.get())) s->hovered_ = 0;
  hovered_ = {};
  hover_checked_ = {};
}

void UiSystem::refresh_hover(World& world, glm::vec2 mouse, bool mouse_present) {
  Selectable* now = nullptr;
  if (mouse_present)
    if (GameObject* t = event_target_at(world, mouse))
      for (const auto& c : t->components())
        if (auto* sel = dynamic_cast<Selectable*>(c.get()); sel && sel->active_and_enabled()) {
          now = sel;
          break;
        }
  auto* before = dynamic_cast<Selectable*>(hovered_.get());
  if (before == now) return;
  if (before) before->hovered_ = 0;
  if (now) now->hovered_ = 1;
  hovered_ = now ? now->handle() : ComponentHandle{};
}

void UiSystem::process_input(World& world, const Input& input, glm::vec2 screen_size) {
  set_screen_size(screen_size);
  if (!EventSystem::active_in(world)) {
    cancel_pointers(world);
    return;
  }
  const glm::vec2 mouse = input.mouse_position();
  // The mouse's left button: an up is taken before a down, since a release and a new press
  // may both fall in one frame.
  if (input.raw_mouse_button_up(MouseButton::Left)) pointer_up(world, kMousePointerId, mouse);
  if (input.raw_mouse_button_down(MouseButton::Left))
    pointer_down(world, kMousePointerId, mouse);
  else if (pointer_is_down(kMousePointerId)) {
    if (input.raw_mouse_button(MouseButton::Left))
      pointer_move(world, kMousePointerId, mouse);
    else
      pointer_up(world, kMousePointerId, mouse, true);  // released unseen (focus loss)
  }
  for (const Touch& t : input.touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        pointer_down(world, t.id, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        pointer_move(world, t.id, t.position);
        break;
      case TouchPhase::Ended:
        pointer_up(world, t.id, t.position);
        break;
      case TouchPhase::Canceled:
        pointer_up(world, t.id, t.position, true);
        break;
    }
  }
  // A finger that vanished from the input without ending lets go without a click.
  std::vector<int> lost;
  for (const auto& [id, ptr] : pointers_)
    if (id >= 0 && !input.find_touch(id)) lost.push_back(id);
  for (int id : lost) pointer_up(world, id, glm::vec2(0.f), true);

  // What the mouse is over is looked for again only when that can have changed: the mouse
  // moved or pressed, an element came or went, or (for layout moved by code) half a second
  // passed. With the cursor locked in play there is no pointer to hover with.
  const CursorState* cursor = world.services().find<CursorState>();
  if (cursor && cursor->locked()) {
    if (hovered_) refresh_hover(world, mouse, false);
    hover_checked_ = {};
    return;
  }
  const double now = world.time().unscaled_time;
  const bool pressed = input.raw_mouse_button_down(MouseButton::Left) ||
                       input.raw_mouse_button_up(MouseButton::Left) || !input.touches().empty();
  if (!hover_checked_.valid || pressed || mouse != hover_checked_.mouse ||
      world.live_changes() != hover_checked_.live_changes ||
      now - hover_checked_.at >= kHoverRecheckSeconds) {
    refresh_hover(world, mouse, true);
    hover_checked_ = {true, mouse, world.live_changes(), now};
  }
}

bool UiSystem::tap(World& world, const std::string& name) {
  RectTransform* rt = nullptr;
  for (GameObject* o : world.all_objects()) {
    if (o->name() != name || !o->active_in_hierarchy() || o->pending_destroy()) continue;
    auto* r = o->get_component<RectTransform>();
    if (r && r->canvas() && r->canvas()->active_and_enabled()) {
      rt = r;
      break;
    }
  }
  if (!rt) {
    log_error("tap " + name + ": no active UI object named \"" + name + "\"");
    return false;
  }
  if (!EventSystem::active_in(world)) {
    log_error("tap " + name + ": no active EventSystem, the UI takes no input");
    return false;
  }
  const UiRect r = rt->screen_rect();
  const glm::vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  GameObject* hit = hit_test(world, centre);
  bool inside = false;
  for (GameObject* o = hit; o; o = o->parent())
    if (o == &rt->object()) inside = true;
  if (!inside) {
    std::string where = "(";
    where += std::to_string(std::lround(centre.x));
    where += ", ";
    where += std::to_string(std::lround(centre.y));
    where += ")";
    if (hit)
      log_error("tap " + name + ": " + describe(*hit) + " is on top at " + where);
    else
      log_error("tap " + name + ": nothing takes a pointer at " + where);
    return false;
  }
  pointer_down(world, kTapPointerId, centre);
  pointer_up(world, kTapPointerId, centre);
  return true;
}

}  // namespace ny
