/*
 * Each accessor looks its service up by type through service<T>(), so nothing is cached here.
 */
#include "platform/input/current.h"

#include "platform/core/world.h"

namespace ny {

Input& Component::input() const { return service<Input>(); }
AxisRegistry& Component::axes() const { return service<AxisRegistry>(); }
CursorState& Component::cursor() const { return service<CursorState>(); }

}  // namespace ny
