// The options page of the settings panels (the menu's and the pause menu's): every option of
// the player's, grouped (look, display, sound, accessibility, game) with its value and the
// buttons that change it, and the key behind every desktop action. A click on a key waits for
// the next key or mouse button (Escape leaves it as it was); a key another action had swaps
// the two, and the line at the foot of the page says so. Changes are kept at once.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace ny {

struct OptionInfo;

class OptionsPanel : public Component {
  NY_COMPONENT(OptionsPanel)
 public:
  Obj Page;  // the full-screen page the rows are built on, shown by Open

  void Open();
  void Close();
  void ResetControls();

  void update() override;
  // The settings panel it belongs to was closed (Escape in the pause menu, say): the page goes
  // with it rather than stay over the game.
  void on_disable() override { Close(); }

 private:
  struct Row {
    std::string name;  // an option's name, or "bind:<action>"
    Ref<Text> value;
  };
  // Where the next row of each of the page's two columns goes, in canvas units from the top.
  using ColumnTops = std::array<float, 2>;
  void build();
  void group_header(ColumnTops& y, int col, const std::string& text);
  void row_label(const ColumnTops& y, int col, const std::string& name, const std::string& text);
  void add_option_rows(ColumnTops& y);
  void add_quality_row(ColumnTops& y, int col);
  void add_option_row(ColumnTops& y, int col, const OptionInfo& o);
  void add_control_rows(ColumnTops& y);
  void add_brightness_test(float x0, float y0);
  void show_values();
  GameObject& node(GameObject& parent, const std::string& name, float x, float y, float w, float h);
  Text& label(GameObject& parent, const std::string& name, const std::string& text, float x,
              float y, float w, float h, float size, TextAlign align);
  void button(GameObject& parent, const std::string& name, const std::string& caption, float x,
              float y, float w, float h, std::function<void()> click, Ref<Text>* caption_text);
  void step(const std::string& name, int direction);

  std::vector<Row> rows_;
  Ref<Text> message_;
  std::array<Ref<Image>, 3> test_squares_;  // the brightness test picture
  std::string waiting_for_;                 // the action whose key is being chosen
  bool built_ = false;
};

}  // namespace ny
