/*
 * Fills the control names into Format and writes the result to the Text on the same object. The
 * work is redone when the device or the options version changes, and shown_ holds the last result.
 */
#include "flow/control_hint.h"

#include "platform/app/player_options.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input_source.h"
#include "platform/level/registry.h"
#include "platform/ui/text.h"

namespace ny {

NY_REGISTER_COMPONENT(ControlHint) { c.field("Format", &ControlHint::Format); }

void ControlHint::update() {
  const auto* options = world().services().find<PlayerOptions>();
  const bool pad = input().pad_in_use();
  // Written again only when the device in use or the bindings may have changed.
  const std::uint64_t version = options ? options->version() : 0;
  // An empty shown_ means nothing has been written yet, so the first call gets past this check.
  if (!shown_.empty() && pad == shown_for_pad_ && version == shown_for_version_) return;
  shown_for_pad_ = pad;
  shown_for_version_ = version;
  std::string text = Format;
  for (const BoundAction& a : Bindings::actions()) {
    std::string token = "{";
    token += a.name;
    token += "}";
    const std::size_t at = text.find(token);
    if (at == std::string::npos) continue;
    std::string name;
    if (pad) name = std::string(pad_glyph(a.logical));
    // Reached with keys in use, or when the pad has no glyph for the action; without a binding the
    // action's own default control is named.
    if (name.empty()) {
      const auto bound = options ? options->bindings().bound(a.name) : std::optional<Control>{};
      name = control_name(bound ? *bound : a.logical);
    }
    text.replace(at, token.size(), name);
  }
  // A change of options can leave the wording as it was; the Text is then not touched.
  if (text == shown_) return;
  shown_ = text;
  if (Text* t = object().get_component<Text>()) t->set_text(text);
}

}  // namespace ny
