// A scroll bar: a handle whose length is `size` (0..1) of the bar and whose place is `value`
// (0..1, optionally in a number of steps). Dragging the handle moves the value; a pointer going
// down on the bar beside the handle moves the handle there. Changes run listeners and bindings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/dragged_value.h"
#include "platform/ui/listeners.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"

namespace ny {

class Scrollbar : public DraggedValue {
  NY_COMPONENT(Scrollbar)
 public:
  SliderDirection direction = SliderDirection::LeftToRight;
  int number_of_steps = 0;         // 0 or 1: smooth; 2 and more: that many stops
  Ref<RectTransform> handle_rect;  // its parent is the sliding area
  std::vector<UiBinding> on_value_changed;

  float size() const { return size_; }
  void set_size(float s);   // clamped to 0..1
  void set_value(float v);  // clamped to 0..1 (and stepped); notifies on a change
  void set_value_without_notify(float v);

  void pointer_down(const PointerEvent& e) override;

  void created() override;
  void update_visuals();

 private:
  friend struct ScrollbarLevelData;
  float clamp_value(float v) const;
  void set_from_pointer(glm::vec2 screen_point) override;
  float size_ = 0.2f;
};

}  // namespace ny
