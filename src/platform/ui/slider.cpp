/*
 * Keeps a value within a range that may run either way, and converts it to and from a 0..1
 * fraction for the fill, the handle and the pointer. Drags go through set_normalized_value to
 * set_value, the one place that notifies. The range setters call it too, so a changed limit that
 * moves the value is heard of like a drag.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/level/fields/selectable.h"
#include "platform/level/fields/ui.h"
#include "platform/level/registry.h"
#include "platform/ui/slider_axis.h"

namespace ny {

struct SliderLevelData {
  static constexpr auto value = static_cast<float Slider::*>(&Slider::value_);
};

NY_REGISTER_COMPONENT(Slider) {
  register_selectable_fields(c);
  c.field("min_value", &Slider::min_value)
      .field("max_value", &Slider::max_value)
      .field("whole_numbers", &Slider::whole_numbers)
      .field("value", SliderLevelData::value)
      .field("direction", &Slider::direction)
      .field("fill_rect", &Slider::fill_rect)
      .field("handle_rect", &Slider::handle_rect)
      .field("on_value_changed", &Slider::on_value_changed);
}

float Slider::clamp_value(float v) const {
  // min_value may be the larger one, and std::clamp needs its bounds in order.
  const float lo = std::min(min_value, max_value);
  const float hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  if (whole_numbers) {
    // Rounding alone could leave the range: in 0.5..3.5 the value 3.5 rounds to 4 and is brought
    // back to 3. In 0.2..0.8 first is 1 and last is 0, so the result is 0.2.
    const float first = std::ceil(lo), last = std::floor(hi);
    // A range with no whole number in it keeps its lower end.
    v = first <= last ? std::clamp(std::round(v), first, last) : lo;
  }
  return v;
}

void Slider::set_value(float v) {
  if (std::isnan(v)) return;  // a NaN would stick: nothing compares with it again
  const float nv = clamp_value(v);
  if (nv == value_) return;
  // Stored before notify, which reads value_ to pass it on.
  value_ = nv;
  update_visuals();
  notify("Slider", on_value_changed);
}

void Slider::set_value_without_notify(float v) {
  if (std::isnan(v)) return;
  value_ = clamp_value(v);
  update_visuals();
}

float Slider::normalized_value() const {
  // Equal limits would divide by zero below.
  if (min_value == max_value) return 0.f;
  // A reversed range works because both differences change sign: from 10 to 0, the value 7.5 gives
  // -2.5 / -10 = 0.25.
  return std::clamp((value_ - min_value) / (max_value - min_value), 0.f, 1.f);
}

void Slider::set_normalized_value(float t) {
  if (std::isnan(t)) return;
  t = std::clamp(t, 0.f, 1.f);
  // Whole numbers are applied by set_value: 0.5 on a range of 0..5 gives 2.5, which becomes 3.
  set_value(min_value + (max_value - min_value) * t);
}

void Slider::set_min_value(float v) {
  min_value = v;
  set_value(value_);
  update_visuals();
}

void Slider::set_max_value(float v) {
  max_value = v;
  set_value(value_);
  // Needed even when the value stays, since set_value then returns early: 5 on 0..10 sits at 0.5,
  // but at 0.25 once the maximum is 20.
  update_visuals();
}

void Slider::set_whole_numbers(bool on) {
  whole_numbers = on;
  set_value(value_);
}

void Slider::created() {
  // Clamped even when it falls back to min_value, which need not be a whole number.
  value_ = std::isnan(value_) ? clamp_value(min_value) : clamp_value(value_);
  update_visuals();
}

void Slider::update_visuals() {
  const float t = normalized_value();
  if (RectTransform* fill = fill_rect.get()) place_span(*fill, direction, 0.f, t);
  // The fill spans from the start to t, while the handle gets a span of no length, so it marks a
  // point.
  if (RectTransform* handle = handle_rect.get()) place_span(*handle, direction, t, t);
}

namespace {
// The area the value is read from: the handle's parent, else the fill's, else the slider's.
UiRect slider_area(const Slider& s) {
  const RectTransform* basis = s.handle_rect.get() ? s.handle_rect.get() : s.fill_rect.get();
  if (basis)
    if (const RectTransform* area = basis->parent_rect()) return area->screen_rect();
  if (const auto* own = s.object().get_component<RectTransform>()) return own->screen_rect();
  return {};
}
}  // namespace

void Slider::set_from_pointer(glm::vec2 p) {
  const UiRect area = slider_area(*this);
  float raw = 0;
  if (!axis_fraction(area, direction, p, raw)) return;
  // The offset is taken off before the direction is applied, so it must be measured along the raw
  // axis.
  set_normalized_value(along_direction(direction, raw - grab_offset_));
}

void Slider::pointer_down(const PointerEvent& e) {
  if (!can_interact()) return;
  begin_drag(e, grab_offset(handle_rect.get(), slider_area(*this), direction, e.position));
}

}  // namespace ny
