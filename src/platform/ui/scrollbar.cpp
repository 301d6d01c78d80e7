/*
 * Turns a size and a value into the handle's place, and a pointer position back into a value by
 * the inverse formula. Drags and code both go through set_value, which clamps, stores, moves the
 * handle and then notifies. Level data is bound to the members and not to the setters, so created
 * brings them into range without notifying.
 */
#include "platform/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/level/fields/selectable.h"
#include "platform/level/fields/ui.h"
#include "platform/level/registry.h"
#include "platform/ui/slider_axis.h"

namespace ny {

// A friend of Scrollbar, so that the registration can reach its non-public members. The cast is
// needed because value_ is declared in DraggedValue.
struct ScrollbarLevelData {
  static constexpr auto size = &Scrollbar::size_;
  static constexpr auto value = static_cast<float Scrollbar::*>(&Scrollbar::value_);
};

NY_REGISTER_COMPONENT(Scrollbar) {
  register_selectable_fields(c);
  c.field("direction", &Scrollbar::direction)
      .field("size", ScrollbarLevelData::size)
      .field("value", ScrollbarLevelData::value)
      .field("number_of_steps", &Scrollbar::number_of_steps)
      .field("handle_rect", &Scrollbar::handle_rect)
      .field("on_value_changed", &Scrollbar::on_value_changed);
}

float Scrollbar::clamp_value(float v) const {
  v = std::clamp(v, 0.f, 1.f);
  // With 5 steps n is 4 and the stops are 0, 0.25, 0.5, 0.75 and 1, so 0.3 becomes 0.25. A single
  // step would divide by zero.
  if (number_of_steps > 1) {
    const float n = static_cast<float>(number_of_steps - 1);
    v = std::round(v * n) / n;
  }
  return v;
}

void Scrollbar::set_size(float s) {
  if (std::isnan(s)) return;
  size_ = std::clamp(s, 0.f, 1.f);
  update_visuals();
}

void Scrollbar::set_value(float v) {
  if (std::isnan(v)) return;
  const float nv = clamp_value(v);
  // Compared after stepping, so a drag between two stops notifies nobody until the value reaches
  // another stop.
  if (nv == value_) return;
  value_ = nv;
  update_visuals();
  notify("Scrollbar", on_value_changed);
}

void Scrollbar::set_value_without_notify(float v) {
  if (std::isnan(v)) return;
  value_ = clamp_value(v);
  update_visuals();
}

void Scrollbar::created() {
  size_ = std::isnan(size_) ? 0.f : std::clamp(size_, 0.f, 1.f);
  value_ = std::isnan(value_) ? 0.f : clamp_value(value_);
  update_visuals();
}

void Scrollbar::update_visuals() {
  RectTransform* handle = handle_rect.get();
  if (!handle) return;
  // The handle can only travel the part of the bar it does not fill: size 0.2 and value 0.5 put it
  // at 0.4..0.6.
  const float start = value_ * (1.f - size_);
  place_span(*handle, direction, start, start + size_);
}

namespace {
UiRect scrollbar_area(const Scrollbar& s) {
  if (const RectTransform* h = s.handle_rect.get())
    if (const RectTransform* area = h->parent_rect()) return area->screen_rect();
  if (const auto* own = s.object().get_component<RectTransform>()) return own->screen_rect();
  return {};
}
}  // namespace

void Scrollbar::set_from_pointer(glm::vec2 p) {
  float raw = 0;
  if (!axis_fraction(scrollbar_area(*this), direction, p, raw)) return;
  if (size_ >= 1.f) return;  // the handle fills the bar: there is nowhere to move it
  // The handle's centre follows the pointer (less the offset it was grabbed at).
  const float centre = along_direction(direction, raw - grab_offset_);
  // Undoes the formula in update_visuals: a centre at 0.5 with size 0.2 gives (0.5 - 0.1) / 0.8 =
  // 0.5. Results outside 0..1 are clamped by set_value.
  set_value((centre - size_ * 0.5f) / (1.f - size_));
}

void Scrollbar::pointer_down(const PointerEvent& e) {
  if (!can_interact()) return;
  begin_drag(e, grab_offset(handle_rect.get(), scrollbar_area(*this), direction, e.position));
}

}  // namespace ny
