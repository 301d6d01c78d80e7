/*
 * Loads UI from level-data files and checks what comes out: components and references, click and
 * change bindings, the scene dump, the draw commands and the error lines for faulty data.
 * MenuScene reads the UiMenu fixture and builds it into an engine's world, where MenuProbe counts
 * the calls the menu's controls make. The faulty cases instead write a one-object scene into a
 * TempData folder and run Library::check_all on it, with no world involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/level/dump.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/render/null_renderer.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;
namespace fs = std::filesystem;

namespace {

// Stands in for the game manager the menu's controls call.
class MenuProbe : public Component {
  NY_COMPONENT(MenuProbe)
 public:
  Ref<Slider> SensSlider;
  Ref<Text> Label;
  int start_clicks = 0;
  int settings_calls = 0;
  void StartClick() { ++start_clicks; }
  void SettingsOn() { ++settings_calls; }
};

}  // namespace

// These strings are the names that level data, bindings and the dump use, so changing one here
// means changing the UiMenu fixture too.
NY_REGISTER_COMPONENT(MenuProbe) {
  c.field("SensSlider", &MenuProbe::SensSlider).field("Label", &MenuProbe::Label);
  c.op("StartClick", &MenuProbe::StartClick).op("SettingsOn", &MenuProbe::SettingsOn);
}

namespace {

const std::string kFixtures = std::string(NY_SOURCE_DIR) + "/tests/platform/ui/fixtures";

// Member order matters: members are built in declaration order, world needs world_engine, ui needs
// world, and the constructor body needs lib and errors.
struct MenuScene {
  Library lib{kFixtures};
  Engine world_engine;
  World& world = world_engine.world();
  std::vector<std::string> errors;
  UiSystem& ui = UiSystem::of(world);
  bool loaded = false;
  MenuScene() {
    // A scene that cannot be read leaves loaded false, so a test asserts on loaded before it calls
    // probe(), which expects the GameManager object to exist.
    auto j = lib.read_scene("UiMenu", errors);
    if (!j) return;
    loaded = WorldInternals::load_scene_now(
        world, "UiMenu", [&](World& w) { return lib.build_scene(w, *j, "UiMenu", errors); });
    ui.set_screen_size(kScreen);
  }
  MenuProbe& probe() { return *world.find_by_name("GameManager")->get_component<MenuProbe>(); }
};

struct TempData {
  fs::path root;
  TempData() {
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for several TempData in one process, so each destructor removes only its own folder.
    root = fs::temp_directory_path() /
           ("ny_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "ui");
    std::ofstream(root / "scenes/scenes.json") << R"({"order": ["Bad"]})";
    fs::copy_file(kFixtures + "/ui/button.png", root / "ui/ok.png");
  }
  ~TempData() { fs::remove_all(root); }
  static inline int counter = 0;
};

}  // namespace

TEST(UiScene, AMenuSceneLoadsItsUiComponentsFromLevelData) {
  MenuScene m;
  ASSERT_TRUE(m.loaded);
  ASSERT_TRUE(m.errors.empty()) << m.errors[0];
  MenuProbe& probe = m.probe();

  // References from game components to UI components resolve.
  Slider* slider = probe.SensSlider.get();
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->value(), 30.f);
  EXPECT_TRUE(slider->whole_numbers);
  ASSERT_NE(probe.Label.get(), nullptr);
  EXPECT_EQ(probe.Label->text(), "START");
  EXPECT_EQ(probe.Label->align, TextAlign::Centre);
  EXPECT_EQ(probe.Label->valign, TextVAlign::Middle);
  // The slider placed its fill and handle for its value when it was created.
  EXPECT_NEAR(slider->fill_rect->anchor_max.x, 0.29f, 1e-5f);
  EXPECT_NEAR(slider->handle_rect->anchor_min.x, 0.29f, 1e-5f);
  auto* scroll = m.world.find_path("Canvas/Menu/Scroll")->get_component<Scrollbar>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_FLOAT_EQ(scroll->size(), 0.3f);
  EXPECT_EQ(scroll->direction, SliderDirection::TopToBottom);

  // Layout: a 300 x 80 button 100 units above the centre.
  auto* start = m.world.find_path("Canvas/Menu/StartButton")->get_component<RectTransform>();
  const UiRect r = start->screen_rect();
  // The centre is at x 640 and half the width is 150, so the left edge is at 490.
  EXPECT_FLOAT_EQ(r.x, 490.f);
  EXPECT_FLOAT_EQ(r.y, 220.f);  // the pivot 100 above the centre (360), half of 80 above that

  // The click binding reaches the game component; the hidden popup does not block.
  EXPECT_TRUE(m.ui.tap(m.world, "StartButton"));
  EXPECT_EQ(probe.start_clicks, 1);
  m.world.find_path("Canvas/Popup")->set_active(true);
  LogCapture log;
  EXPECT_FALSE(m.ui.tap(m.world, "StartButton"));
  EXPECT_EQ(probe.start_clicks, 1);

  // Slider changes run its binding.
  m.world.find_path("Canvas/Popup")->set_active(false);
  slider->set_value(64.4f);
  EXPECT_FLOAT_EQ(slider->value(), 64.f);
  // One call in total, so giving the slider its loaded value of 30 did not reach the probe as a
  // change.
  EXPECT_EQ(probe.settings_calls, 1);

  // The scene dump shows the UI fields under their level-data names.
  const auto dump = dump_world(m.world);
  // Without these flags the loop would also pass on a dump with no Slider or Text in it. The
  // checks inside apply to each one found, so a second Text with other words in the fixture would
  // fail them.
  bool seen_slider = false, seen_text = false;
  for (const auto& o : dump["objects"])
    for (const auto& c : o["components"]) {
      if (c["class"] == "Slider") {
        seen_slider = true;
        EXPECT_EQ(c["fields"]["value"], 64.0);
        // A reference is dumped as the path of its object and an enum as its word, the same forms
        // that level data uses.
        EXPECT_EQ(c["fields"]["handle_rect"], "Canvas/Menu/SensSlider/Handle Slide Area/Handle");
        EXPECT_EQ(c["fields"]["on_value_changed"][0]["operation"], "SettingsOn");
      }
      if (c["class"] == "Text") {
        seen_text = true;
        EXPECT_EQ(c["fields"]["text"], "START");
        EXPECT_EQ(c["fields"]["align"], "centre");
      }
    }
  EXPECT_TRUE(seen_slider);
  EXPECT_TRUE(seen_text);
}

TEST(UiScene, TheMenuDrawsInOrderWithItsPictureLabelAndTints) {
  MenuScene m;
  ASSERT_TRUE(m.loaded && m.errors.empty());
  NullRenderer renderer;
  m.ui.set_renderer(&renderer);
  std::vector<UiCommand> out;
  m.ui.build_commands(m.world, {2560, 1440}, out);  // twice the reference: everything doubles

  // Menu panel, button picture, label, slider background, fill, handle, scroll bar, its handle.
  ASSERT_EQ(out.size(), 8u);
  ASSERT_TRUE(std::holds_alternative<UiFillRect>(out[0]));
  const auto* picture = std::get_if<UiImage>(&out[1]);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(renderer.texture_alive(picture->texture));
  EXPECT_FLOAT_EQ(picture->rect.width, 600.f);
  const auto* label = std::get_if<UiText>(&out[2]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "START");
  EXPECT_FLOAT_EQ(label->pixel_size, 64.f);
  EXPECT_EQ(label->align, TextAlign::Centre);
  EXPECT_FLOAT_EQ(label->rect.width, 600.f);

  // The mouse over the button tints its picture with the highlighted colour.
  Input in;
  in.begin_frame();
  // On this screen the button covers x 980 to 1580 and y 440 to 600, twice its rect of 300 x 80 at
  // (490, 220), so the point is inside it. Nothing is pressed, which makes the state highlighted.
  in.on_mouse_motion(1280, 500, 0, 0);
  m.ui.process_input(m.world, in, {2560, 1440});
  out.clear();
  m.ui.build_commands(m.world, {2560, 1440}, out);
  EXPECT_NEAR(std::get<UiImage>(out[1]).tint.x, 0.9f, 1e-6f);

  // The texture is made once, not every frame.
  const TextureId first = picture->texture;
  EXPECT_EQ(std::get<UiImage>(out[1]).texture, first);
}

TEST(UiScene, BadUiLevelDataIsReportedLineByLine) {
  struct Case {
    const char* component;
    const char* pointer;
    const char* words;
  };
  // Each row gives a faulty component, the JSON pointer to the fault within it and words the
  // message must contain. The Nope row also shows that operations are checked against the
  // registered class: object A carries no MenuProbe, yet that is not a second error.
  const Case cases[] = {
      {R"({"class": "Image", "texture": "../../etc/passwd"})", "/texture",
       "must not contain \"..\""},
      {R"({"class": "Image", "texture": "/etc/passwd"})", "/texture",
       "relative to the data folder"},
      {R"({"class": "Image", "texture": "ui/none.png"})", "/texture", "no picture file"},
      {R"({"class": "Button", "on_click": [{"target": "A", "component": "MenuProbe", "operation": "Nope"}]})",
       "/on_click/0/operation", "MenuProbe has no operation \"Nope\""},
      {R"({"class": "Button", "on_click": [{"target": "A", "component": "Ghost", "operation": "Go"}]})",
       "/on_click/0/component", "unknown component class \"Ghost\""},
      {R"({"class": "Button", "on_click": [{"target": "A", "operation": "Go"}]})", "/on_click/0",
       "binding lacks \"component\""},
      {R"({"class": "Text", "align": "middle"})", "/align",
       "expected \"left\", \"centre\" or \"right\""},
      {R"({"class": "Slider", "handle_rect": "Nowhere"})", "/handle_rect", "no object at path"},
  };
  for (const Case& c : cases) {
    TempData d;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Library reads it.
    std::ofstream(d.root / "scenes/Bad.json")
        << R"({"objects": [{"name": "A", "components": [)" << c.component << "]}]}";
    Library lib(d.root.string());
    const auto errors = lib.check_all();
    ASSERT_EQ(errors.size(), 1u) << c.component << (errors.empty() ? "" : "\n" + errors[0]);
    const std::string prefix =
        (d.root / "scenes/Bad.json").string() + ": /objects/0/components/0" + c.pointer + ": ";
    // rfind from position 0 can match only at the start, so this tests that the line begins with
    // the file, the pointer and the separator.
    EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.words), std::string::npos) << errors[0];
  }
  // A picture inside the data folder is fine.
  TempData d;
  std::ofstream(d.root / "scenes/Bad.json")
      << R"({"objects": [{"name": "A", "components": [{"class": "Image", "texture": "ui/ok.png"}]}]})";
  EXPECT_TRUE(Library(d.root.string()).check_all().empty());
}
