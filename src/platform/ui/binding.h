// Level-data calls made by UI controls: a button's clicks and a slider's or scroll bar's value
// changes run registered operations, named as {target object path, component class, operation}
// ("GameManager" / "GameManager" / "StartClick").
#pragma once

#include <string>
#include <vector>

#include "platform/level/field_types.h"

namespace ny {

struct UiBinding {
  std::string target;     // object path from the scene root
  std::string component;  // class name on that object
  std::string operation;  // registered operation of that class
};

template <>
struct FieldIO<UiBinding>;  // read in platform/level/fields/ui.h

// Runs each binding in order through the registry. A binding whose object or component is
// missing logs one error line naming `owner` and is skipped; the others still run. Returns the
// number of operations that ran without fault.
int run_ui_bindings(World& world, const std::vector<UiBinding>& bindings, const std::string& owner);

}  // namespace ny
