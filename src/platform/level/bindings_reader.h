// Key bindings as the options file keeps them, apart from bindings.h so that the files that only
// ask which control an action is on do not parse the JSON library.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/input/bindings.h"

namespace ny {

// {"action": "R", ...}: only actions away from their own control are written.
nlohmann::json bindings_to_json(const Bindings& bindings);
// Reads what bindings_to_json wrote. Unknown actions, unknown controls and a control given to two
// actions are left out, each with a line in `problems`; the rest is taken.
void bindings_from_json(Bindings& bindings, const nlohmann::json& j,
                        std::vector<std::string>& problems);

}  // namespace ny
