#include "platform/input/current.h"

namespace ny {

namespace {
InputServices g_services;

Input& fallback_input() {
  static Input i;
  return i;
}
AxisRegistry& fallback_axes() {
  static AxisRegistry a;
  return a;
}
CursorState& fallback_cursor() {
  static CursorState c;
  return c;
}
}  // namespace

Input& input() { return g_services.input ? *g_services.input : fallback_input(); }
AxisRegistry& axes() { return g_services.axes ? *g_services.axes : fallback_axes(); }
CursorState& cursor() { return g_services.cursor ? *g_services.cursor : fallback_cursor(); }

InputServices set_input_services(InputServices s) {
  InputServices prev = g_services;
  g_services = s;
  return prev;
}

}  // namespace ny
