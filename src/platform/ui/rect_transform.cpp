/*
 * Turns anchors, pivot, offset and size into rectangles, and back again for the setters. A rect is
 * never stored: each query climbs to the outermost canvas, collects the transforms on the way and
 * applies layout_rect from the top down, so a change to an ancestor shows in the next query.
 * Layout is in canvas units, and the canvas scale is applied only when converting to or from
 * screen pixels.
 */
#include "platform/ui/rect_transform.h"

#include <vector>

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace ny {

NY_REGISTER_COMPONENT(RectTransform) {
  c.field("anchor_min", &RectTransform::anchor_min)
      .field("anchor_max", &RectTransform::anchor_max)
      .field("pivot", &RectTransform::pivot)
      .field("anchored_position", &RectTransform::anchored_position)
      .field("size_delta", &RectTransform::size_delta);
}

// In a parent of 200 by 100 at the origin, with both anchors and the pivot at 0.5, an offset of
// (10, 0) and a size_delta of (40, 20), the anchors meet at (100, 50), the pivot lands on (110,
// 50) and the rect starts at (90, 40). With x anchors 0 and 1, a size_delta of -20 gives a width
// of 180.
UiRect layout_rect(const RectLayout& l, const UiRect& parent) {
  const glm::vec2 origin{parent.x, parent.y};
  const glm::vec2 psize{parent.width, parent.height};
  const glm::vec2 amin = origin + l.anchor_min * psize;
  const glm::vec2 amax = origin + l.anchor_max * psize;
  const glm::vec2 size = (amax - amin) + l.size_delta;
  const glm::vec2 pivot_point = amin + (amax - amin) * l.pivot + l.anchored_position;
  const glm::vec2 pos = pivot_point - size * l.pivot;
  return {pos.x, pos.y, size.x, size.y};
}

namespace {

glm::vec2 current_screen(const World& w) {
  const UiSystem* ui = UiSystem::find(w);
  return ui ? ui->screen_size() : kDefaultUiScreenSize;
}

// The outermost canvas on the object or above it: nested canvases lay out like any element.
Canvas* root_canvas_of(const GameObject& o) {
  Canvas* found = nullptr;
  for (const GameObject* p = &o; p; p = p->parent())
    if (Canvas* c = p->get_component<Canvas>()) found = c;
  return found;
}

// The rect of `o` in canvas units, worked out from the canvas down.
UiRect rect_of(const GameObject& o, glm::vec2 screen) {
  Canvas* canvas = root_canvas_of(o);
  std::vector<const RectTransform*> chain;
  for (const GameObject* p = &o; p; p = p->parent()) {
    // Stops before the canvas's own transform, since the canvas gives its rect through rect_for
    // and its anchors play no part.
    if (canvas && p == &canvas->object()) break;
    if (const auto* rt = p->get_component<RectTransform>()) chain.push_back(rt);
  }
  UiRect r = canvas ? canvas->rect_for(screen) : UiRect{0.f, 0.f, screen.x, screen.y};
  // The chain was gathered from child to ancestor, so it is walked backwards: each rect needs its
  // parent's result first. Objects without a transform are passed over.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->rect_in(r);
  return r;
}

}  // namespace

Canvas* RectTransform::canvas() const { return root_canvas_of(object()); }

RectTransform* RectTransform::parent_rect() const {
  Canvas* c = canvas();
  for (GameObject* p = object().parent(); p; p = p->parent()) {
    if (c && p == &c->object()) return nullptr;
    if (auto* rt = p->get_component<RectTransform>()) return rt;
  }
  return nullptr;
}

UiRect RectTransform::rect() const { return rect_of(object(), current_screen(world())); }

float RectTransform::canvas_scale() const {
  const Canvas* c = canvas();
  return c ? c->scale_for(current_screen(world())) : 1.f;
}

UiRect RectTransform::screen_rect() const {
  const UiRect r = rect();
  const float s = canvas_scale();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

glm::vec2 RectTransform::size() const {
  const UiRect r = rect();
  return {r.width, r.height};
}

namespace {
UiRect parent_rect_of(const RectTransform& rt) {
  const GameObject& o = rt.object();
  const glm::vec2 screen = current_screen(rt.world());
  Canvas* c = root_canvas_of(o);
  if (c && &c->object() == &o) return c->rect_for(screen);  // the canvas's own rect is the screen
  if (!o.parent()) return {0.f, 0.f, screen.x, screen.y};
  return rect_of(*o.parent(), screen);
}
}  // namespace

void RectTransform::set_size(glm::vec2 s) {
  const UiRect p = parent_rect_of(*this);
  // Solves the size line of layout_rect for size_delta: anchors 0 and 1 in a parent 200 wide need
  // -50 for a width of 150.
  size_delta = s - (anchor_max - anchor_min) * glm::vec2(p.width, p.height);
}

glm::vec2 RectTransform::screen_position() const {
  const UiRect r = rect();
  const glm::vec2 pivot_point = glm::vec2(r.x, r.y) + pivot * glm::vec2(r.width, r.height);
  return pivot_point * canvas_scale();
}

void RectTransform::set_screen_position(glm::vec2 screen_point) {
  const UiRect p = parent_rect_of(*this);
  const float s = canvas_scale();
  // Pixels become canvas units first, because the parent rect and anchored_position are in those
  // units.
  const glm::vec2 target = screen_point / s;
  const glm::vec2 origin{p.x, p.y};
  const glm::vec2 psize{p.width, p.height};
  const glm::vec2 amin = origin + anchor_min * psize;
  const glm::vec2 amax = origin + anchor_max * psize;
  // Reverses the pivot line of layout_rect. The element's size does not enter into it, so resizing
  // later leaves the pivot where it was put.
  anchored_position = target - (amin + (amax - amin) * pivot);
}

}  // namespace ny
