/*
 * Builds the options page in code the first time it is opened and afterwards only refreshes its
 * texts. build fills Page with two columns of rows, each column with its own running height, and
 * rows_ keeps a name and a value text per row. Clicks change PlayerOptions through step,
 * set_quality or bind, and show_values then rewrites the rows from it, so the page holds no copy
 * of a value. A click on a key only sets waiting_for_; update finishes the choice.
 */
#include "flow/options_panel.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/app/player_options.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/level/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace ny {

NY_REGISTER_COMPONENT(OptionsPanel) {
  c.field("Page", &OptionsPanel::Page);
  c.op("Open", &OptionsPanel::Open).op("Close", &OptionsPanel::Close);
  c.op("ResetControls", &OptionsPanel::ResetControls);
}

namespace {

constexpr glm::vec4 kPaper{0.93f, 0.91f, 0.86f, 1};
constexpr glm::vec4 kAmber{0.96f, 0.66f, 0.22f, 1};
constexpr glm::vec4 kGrey{0.66f, 0.68f, 0.72f, 1};
constexpr glm::vec4 kButton{0.16f, 0.18f, 0.22f, 1};
constexpr float kRow = 27;      // canvas units between rows
constexpr float kColumn = 560;  // a column's width
constexpr const char* kBind = "bind:";
constexpr float kTop = 78;      // the first row of both columns
constexpr float kValueX = 430;  // a row's value, within its column
float column_x(int col) { return col == 0 ? 70.f : 70.f + kColumn + 40.f; }

// The step picks the decimals: none from 1 up, one from 0.1 up, otherwise two. With a step of
// 0.05, 0.5 reads "0.50".
std::string number_text(double v, double step) {
  char s[32];
  std::snprintf(s, sizeof s, step >= 1 ? "%.0f" : (step >= 0.1 ? "%.1f" : "%.2f"), v);
  return s;
}

}  // namespace

// build and its helpers rely on Page being set, so that is checked first. Later calls show the
// same objects again and refresh the values, which may have changed elsewhere, for instance
// through the settings panel's quality button.
void OptionsPanel::Open() {
  GameObject* page = Page.get();
  if (!page) return;
  if (!built_) build();
  page->set_active(true);
  // The foot of the page says what the first start's measurement picked, until something else
  // has to be said there.
  if (Text* m = message_.get(); m && m->text().empty())
    m->set_text(service<PlayerOptions>().quality_note());
  show_values();
}

// Drops a pending key choice too; otherwise update would still bind the next key pressed after the
// page is gone. The built rows stay for the next Open.
void OptionsPanel::Close() {
  waiting_for_.clear();
  if (GameObject* page = Page.get()) page->set_active(false);
}

// A key choice in progress is dropped as well, so that the next key press does not alter the
// bindings just reset.
void OptionsPanel::ResetControls() {
  service<PlayerOptions>().reset_bindings();
  waiting_for_.clear();
  if (Text* m = message_.get()) m->set_text("Every action is back on its own key.");
  show_values();
}

GameObject& OptionsPanel::node(GameObject& parent, const std::string& name, float x, float y,
                               float w, float h) {
  GameObject& o = world().create_object(name, &parent);
  auto& rt = o.add_component<RectTransform>();
  rt.pivot = {0, 0};
  // The page is laid out on a 1280 x 720 sheet in the middle of the screen, whatever its shape;
  // what sits inside a row's button is placed from the button's corner.
  const bool on_page = &parent == Page.get();
  rt.anchor_min = rt.anchor_max = on_page ? glm::vec2(0.5f) : glm::vec2(0.f);
  // Position 70, 78 on the sheet becomes -570, -282 from the page's centre. This holds only for
  // direct children of Page, so rows must not be put under a container.
  rt.anchored_position = on_page ? glm::vec2(x - 640, y - 360) : glm::vec2(x, y);
  rt.size_delta = {w, h};
  return o;
}

Text& OptionsPanel::label(GameObject& parent, const std::string& name, const std::string& text,
                          float x, float y, float w, float h, float size, TextAlign align) {
  GameObject& o = node(parent, name, x, y, w, h);
  Text& t = o.add_component<Text>();
  t.set_text(text);
  t.set_font_size(size);
  t.set_color(kPaper);
  t.set_alignment(align, TextVAlign::Middle);
  return t;
}

// caption_text, when given, receives the caption's Text so that show_values can rewrite it later;
// buttons with a fixed caption pass null.
void OptionsPanel::button(GameObject& parent, const std::string& name, const std::string& caption,
                          float x, float y, float w, float h, std::function<void()> click,
                          Ref<Text>* caption_text) {
  GameObject& o = node(parent, name, x, y, w, h);
  Image& img = o.add_component<Image>();
  img.color = kButton;
  img.corner_radius = 4;
  Button& b = o.add_component<Button>();
  b.highlighted_color = {1.4f, 1.4f, 1.4f, 1};
  b.add_listener(std::move(click));
  Text& t = label(o, "Label", caption, 0, 0, w, h, 16, TextAlign::Centre);
  if (caption_text) *caption_text = Ref<Text>(&t);
}

// Runs once, from Open. The row methods move the heights in y on, so the brightness picture can be
// placed only after the left column's rows; it goes 12 units below the last of them.
void OptionsPanel::build() {
  built_ = true;
  GameObject& page = *Page;
  label(page, "Title", "OPTIONS", 0, 22, 1280, 40, 30, TextAlign::Centre).set_color(kAmber);
  ColumnTops y{kTop, kTop};
  add_option_rows(y);
  add_control_rows(y);
  add_brightness_test(column_x(0) + 20, y[0] + 12);
  // Clear of the ad banner at the foot of the screen.
  message_ = Ref<Text>(&label(page, "Message", "", 0, 624, 1280, 26, 16, TextAlign::Centre));
  message_->set_color(kGrey);
  button(
      page, "OptionsBack", "BACK", column_x(0), 652, 200, 40, [this] { Close(); }, nullptr);
}

void OptionsPanel::group_header(ColumnTops& y, int col, const std::string& text) {
  // The first header of a column lands at 78 + 6 = 84 and the row under it at 84 + 27 = 111.
  y[col] += 6;
  label(*Page, "Group " + text, text, column_x(col), y[col], kColumn, kRow, 19, TextAlign::Left)
      .set_color(kAmber);
  y[col] += kRow;
}

// Leaves y as it is: the caller still has to put the value at the same height, and moves the
// column on afterwards.
void OptionsPanel::row_label(const ColumnTops& y, int col, const std::string& name,
                             const std::string& text) {
  label(*Page, "Row " + name, text, 20 + column_x(col), y[col], 330, kRow - 3, 16, TextAlign::Left);
}

// The player's options, a row each, under their groups.
void OptionsPanel::add_option_rows(ColumnTops& y) {
  // Groups in two columns: look, display and sound on the left; the rest and the keys right.
  const auto column_of = [](const std::string& group) {
    return group == "Look" || group == "Display" || group == "Sound" ? 0 : 1;
  };
  std::string last_group;
  for (const OptionInfo& o : PlayerOptions::table()) {
    const int col = column_of(o.group);
    // A header is added whenever the group differs from the previous option's, so the table must
    // keep a group's options together; a split Display group would get a second header and a
    // second quality row.
    if (o.group != last_group) {
      group_header(y, col, o.group);
      // The picture quality is an option of its own (low / high).
      if (std::string(o.group) == "Display") add_quality_row(y, col);
      last_group = o.group;
    }
    add_option_row(y, col, o);
  }
}

void OptionsPanel::add_quality_row(ColumnTops& y, int col) {
  row_label(y, col, "quality", "Quality");
  Row r{"quality", {}};
  button(
      *Page, "Value quality", "", column_x(col) + kValueX, y[col] + 2, 150, kRow - 5,
      [this] {
        auto& opts = service<PlayerOptions>();
        opts.set_quality(PlayerOptions::next_quality(opts.quality()));
        show_values();
      },
      &r.value);
  // button fills in r.value before it returns, so the row may be moved into rows_ only after that
  // call.
  rows_.push_back(std::move(r));
  y[col] += kRow;
}

// A number has less and more buttons beside its value; a toggle or a choice is one button that
// steps on.
void OptionsPanel::add_option_row(ColumnTops& y, int col, const OptionInfo& o) {
  GameObject& page = *Page;
  row_label(y, col, o.name, o.label);
  const float x = column_x(col) + kValueX;
  Row r{o.name, {}};
  // The click handlers outlive this call, so they capture their own copy of the name.
  const std::string name = o.name;
  if (o.kind == OptionInfo::Kind::Number) {
    // Less, value and more take 30 + 90 + 30 = 150 units, the width of the single button the other
    // kinds get.
    button(
        page, "Less " + name, "-", x, y[col] + 2, 30, kRow - 5, [this, name] { step(name, -1); },
        nullptr);
    r.value = Ref<Text>(
        &label(page, "Value " + name, "", x + 30, y[col], 90, kRow - 3, 16, TextAlign::Centre));
    button(
        page, "More " + name, "+", x + 120, y[col] + 2, 30, kRow - 5,
        [this, name] { step(name, +1); }, nullptr);
  } else {
    button(
        page, "Value " + name, "", x, y[col] + 2, 150, kRow - 5, [this, name] { step(name, +1); },
        &r.value);
  }
  rows_.push_back(std::move(r));
  y[col] += kRow;
}

// The key behind every desktop action, in the right column, and the button that puts them all
// back.
void OptionsPanel::add_control_rows(ColumnTops& y) {
  GameObject& page = *Page;
  group_header(y, 1, "Controls");
  for (const BoundAction& a : Bindings::actions()) {
    // The "bind:" prefix keeps an action apart from an option of the same name and tells
    // show_values to look up a key.
    row_label(y, 1, std::string(kBind) + a.name, a.label);
    Row r{std::string(kBind) + a.name, {}};
    const std::string action = a.name;
    button(
        page, std::string("Key ") + a.name, "", column_x(1) + kValueX, y[1] + 2, 150, kRow - 5,
        [this, action] {
          waiting_for_ = action;
          if (Text* m = message_.get())
            m->set_text("Press the key or mouse button for this action (Escape: keep it).");
          show_values();
        },
        &r.value);
    rows_.push_back(std::move(r));
    y[1] += kRow;
  }
  y[1] += 4;
  button(
      page, "ResetControls", "RESET CONTROLS", column_x(1) + kValueX - 30, y[1], 180, kRow,
      [this] { ResetControls(); }, nullptr);
}

// The brightness test picture: three dark squares on black, as the scene's light would show
// them; the middle one should be barely visible.
void OptionsPanel::add_brightness_test(float x0, float y0) {
  GameObject& page = *Page;
  GameObject& back = node(page, "BrightnessTest", x0, y0, 150, 46);
  back.add_component<Image>().color = {0, 0, 0, 1};
  // The squares sit at x = 10, 58 and 106 inside the black picture, so the last ends at 136 of its
  // 150 units. show_values gives them their colours.
  for (int i = 0; i < 3; ++i) {
    GameObject& sq = node(back, "Square" + std::to_string(i), 10.f + 48.f * float(i), 8, 30, 30);
    test_squares_[static_cast<std::size_t>(i)] = Ref<Image>(&sq.add_component<Image>());
  }
  label(page, "BrightnessTestLabel", "Brightness: the middle square barely visible", x0 + 165, y0,
        360, 46, 15, TextAlign::Left)
      .set_color(kGrey);
}

// An unknown name is ignored. The direction counts only for numbers; a toggle flips and a choice
// moves forward whatever it is.
void OptionsPanel::step(const std::string& name, int direction) {
  auto& opts = service<PlayerOptions>();
  const OptionInfo* o = PlayerOptions::info(name);
  if (!o) return;
  switch (o->kind) {
    case OptionInfo::Kind::Toggle:
      opts.set_from_text(name, opts.toggle(name) ? "off" : "on");
      break;
    case OptionInfo::Kind::Number: {
      const double v = opts.number(name) + direction * o->step;
      // Clamping stops the value at the ends of its range. It is stored with the decimals of a
      // tenth of the step: 30 with a step of 5 goes up to "35.0", though the row shows "35".
      opts.set_from_text(name, number_text(std::clamp(v, o->min, o->max), o->step / 10));
      break;
    }
    case OptionInfo::Kind::Choice: {
      const std::string now = opts.choice(name);
      std::size_t at = 0;
      while (at < o->choices.size() && o->choices[at] != now) ++at;
      // Wraps round: with three choices, index 2 gives (2 + 1) % 3 = 0, the first again.
      opts.set_from_text(name, o->choices[(at + 1) % o->choices.size()]);
      break;
    }
  }
  show_values();
}

void OptionsPanel::show_values() {
  const auto& opts = service<PlayerOptions>();
  // Linear levels of 0.2 %, 0.6 % and 2 %, scaled by the brightness and shown as the scene's
  // shader shows light (gamma 2.2).
  const float b = static_cast<float>(opts.number("brightness"));
  constexpr float kLevels[3] = {0.002f, 0.006f, 0.02f};
  for (std::size_t i = 0; i < 3; ++i)
    if (Image* img = test_squares_[i].get()) {
      // At brightness 1 the middle level becomes 0.006 to the power 1 / 2.2, about 0.098. The
      // clamp keeps a bright setting from passing full white.
      const float v = std::pow(std::clamp(kLevels[i] * b, 0.f, 1.f), 1.f / 2.2f);
      img->color = {v, v, v, 1};
    }
  for (Row& r : rows_) {
    Text* t = r.value.get();
    if (!t) continue;
    if (r.name == "quality") {
      std::string q = opts.quality();
      for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      t->set_text(q);
    } else if (r.name.starts_with(kBind)) {
      const std::string action = r.name.substr(std::string(kBind).size());
      const auto c = opts.bindings().bound(action);
      // The row being chosen shows "..." in place of its key, and an action without a control
      // shows "?".
      t->set_text(waiting_for_ == action ? "..." : (c ? control_name(*c) : "?"));
    } else if (const OptionInfo* o = PlayerOptions::info(r.name)) {
      switch (o->kind) {
        case OptionInfo::Kind::Toggle:
          t->set_text(opts.toggle(r.name) ? "ON" : "OFF");
          break;
        case OptionInfo::Kind::Number:
          t->set_text(r.name == "frame_rate_cap" && opts.number(r.name) == 0
                          ? "NONE"
                          : number_text(opts.number(r.name), o->step));
          break;
        case OptionInfo::Kind::Choice: {
          std::string s = opts.choice(r.name);
          for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
          t->set_text(s);
          break;
        }
      }
    }
  }
}

void OptionsPanel::update() {
  if (waiting_for_.empty()) return;
  const Input& in = input();
  std::optional<Control> chosen;
  // Tested before the scan over the keys, so Escape cancels the choice and cannot itself be bound
  // here.
  if (in.raw_key_down(Key::Escape)) {
    waiting_for_.clear();
    if (Text* m = message_.get()) m->set_text("");
    show_values();
    return;
  }
  // The first control found in index order wins, keys before mouse buttons, so two pressed
  // together still give one binding.
  for (std::size_t k = 0; k < kKeyCount && !chosen; ++k)
    if (in.raw_key_down(static_cast<Key>(k))) chosen = Control::of(static_cast<Key>(k));
  for (std::size_t b = 0; b < kMouseButtonCount && !chosen; ++b)
    if (in.raw_mouse_button_down(static_cast<MouseButton>(b)))
      chosen = Control::of(static_cast<MouseButton>(b));
  if (!chosen) return;
  // Copied because waiting_for_ must be empty by the time show_values runs, or the row would keep
  // its "...".
  const std::string action = waiting_for_;
  waiting_for_.clear();
  std::string swapped;
  // bind names in swapped the action that held this control before, if there was one; the message
  // reads that action's new key back from the bindings.
  service<PlayerOptions>().bind(action, *chosen, &swapped);
  if (Text* m = message_.get()) {
    std::string line = control_name(*chosen) + " is now " + action;
    if (!swapped.empty()) {
      const auto moved = service<PlayerOptions>().bindings().bound(swapped);
      line += "; " + swapped + " had it and moves to " + (moved ? control_name(*moved) : "?");
    }
    m->set_text(line);
  }
  show_values();
}

}  // namespace ny
