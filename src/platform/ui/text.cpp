/*
 * Makes a text label's fields loadable from level data under string keys, and converts its two
 * alignment enums to and from JSON words. A word that is not recognised is reported through the
 * load context with its field path, and the read returns false, leaving the enum as it was.
 */
#include "platform/ui/text.h"

#include "platform/level/fields/ui.h"
#include "platform/level/registry.h"

namespace ny {

// Text names this struct a friend, so the private text_ can be registered without being made
// public.
struct TextLevelData {
  static constexpr auto text = &Text::text_;
};

NY_REGISTER_COMPONENT(Text) {
  c.field("text", TextLevelData::text)
      .field("font_size", &Text::font_size)
      .field("color", static_cast<glm::vec4 Text::*>(&Text::color))
      .field("align", &Text::align)
      .field("valign", &Text::valign)
      .field("wrap", &Text::wrap)
      .field("raycast_target", static_cast<bool Text::*>(&Text::raycast_target));
}

bool FieldIO<TextAlign>::read(TextAlign& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  // Anything but a string becomes empty here, matches no word and ends in the error branch.
  const std::string s = j.is_string() ? j.get<std::string>() : std::string();
  if (s == "left")
    v = TextAlign::Left;
  else if (s == "centre" || s == "center")
    v = TextAlign::Centre;
  else if (s == "right")
    v = TextAlign::Right;
  else {
    ctx.error(p, "expected \"left\", \"centre\" or \"right\", found " +
                     (j.is_string() ? "\"" + s + "\"" : json_kind(j)));
    return false;
  }
  return true;
}

// Both spellings are read but only "centre" is written, so "center" comes back as "centre" after a
// read and write.
nlohmann::json FieldIO<TextAlign>::write(TextAlign v) {
  switch (v) {
    case TextAlign::Left:
      return "left";
    case TextAlign::Centre:
      return "centre";
    case TextAlign::Right:
      return "right";
  }
  // Reached only by a value outside the three enumerators.
  return "left";
}

// The middle word here is "middle"; "centre" is an error on this axis.
bool FieldIO<TextVAlign>::read(TextVAlign& v, const nlohmann::json& j, LoadContext& ctx,
                               const std::string& p) {
  const std::string s = j.is_string() ? j.get<std::string>() : std::string();
  if (s == "top")
    v = TextVAlign::Top;
  else if (s == "middle")
    v = TextVAlign::Middle;
  else if (s == "bottom")
    v = TextVAlign::Bottom;
  else {
    ctx.error(p, "expected \"top\", \"middle\" or \"bottom\", found " +
                     (j.is_string() ? "\"" + s + "\"" : json_kind(j)));
    return false;
  }
  return true;
}

nlohmann::json FieldIO<TextVAlign>::write(TextVAlign v) {
  switch (v) {
    case TextVAlign::Top:
      return "top";
    case TextVAlign::Middle:
      return "middle";
    case TextVAlign::Bottom:
      return "bottom";
  }
  return "top";
}

}  // namespace ny
