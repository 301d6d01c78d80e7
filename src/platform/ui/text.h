// A UI text label in the UI typeface, laid out inside its rect. It takes no pointers unless its
// raycast target flag is set in level data.
#pragma once

#include <string>

#include "platform/render/render_frame.h"
#include "platform/ui/graphic.h"

namespace ny {

class Text : public Graphic {
  NY_COMPONENT(Text)
 public:
  Text() { raycast_target = false; }

  float font_size = 14;  // em size in canvas units
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = true;  // break lines at spaces to fit the rect's width

  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }
  void set_font_size(float px) { font_size = px; }
  void set_color(glm::vec4 c) { color = c; }
  void set_alignment(TextAlign h, TextVAlign v) {
    align = h;
    valign = v;
  }

 private:
  friend struct TextLevelData;
  std::string text_;
};

}  // namespace ny
