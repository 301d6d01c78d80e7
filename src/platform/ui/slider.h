// A slider: a value between a minimum and a maximum (optionally whole numbers only), shown by a
// fill rect stretched over its fill area and a handle moved along its handle area. A pointer
// going down on the slider and dragging sets the value from the pointer's place along the
// handle's area (the fill's, without a handle). Every change of the value runs the listeners and
// the level-data bindings.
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

namespace ny {

// Where the minimum is: LeftToRight has it at the left.
enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public DraggedValue {
  NY_COMPONENT(Slider)
 public:
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fill_rect;    // stretched from the minimum end to the value
  Ref<RectTransform> handle_rect;  // placed at the value; its parent is the area it moves in
  std::vector<UiBinding> on_value_changed;  // level data: operations run after each change

  // Clamps to min..max (rounds with whole numbers); on a change notifies listeners and bindings.
  void set_value(float v);
  // The same without notifying anybody.
  void set_value_without_notify(float v);
  float normalized_value() const;  // 0 at the minimum, 1 at the maximum
  void set_normalized_value(float t);
  void set_min_value(float v);  // the value is clamped again, and notifies if it moved
  void set_max_value(float v);
  void set_whole_numbers(bool on);

  // Pointer input from the UI system.
  void pointer_down(const PointerEvent& e) override;

  void created() override;
  // Moves the fill and handle to the value (done on every change).
  void update_visuals();

 private:
  friend struct SliderLevelData;
  float clamp_value(float v) const;
  void set_from_pointer(glm::vec2 screen_point) override;
};

}  // namespace ny
