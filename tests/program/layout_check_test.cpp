// nightyard --check-layout through the real program: the shipped panels of both scenes pass on
// the screens players have (a desktop window, a big monitor, a phone on its side, a tablet),
// and a panel spoiled in each way the check looks for fails it, named.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;
namespace fs = std::filesystem;

namespace {

// Depth-first search: an object is tested before its children, and the first match wins. The
// pointer goes into `list` itself, so a change made through it changes the parsed scene; null when
// no object has the name.
nlohmann::json* named(nlohmann::json& list, const std::string& name) {
  for (auto& o : list) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (auto* found = named(o["children"], name)) return found;
  }
  return nullptr;
}

// A scene object gives its rect in one of two shapes: under "set", keyed by component class, or as
// an entry of the "components" array that names its class.
nlohmann::json& rect_of(nlohmann::json& o) {
  if (o.contains("set")) return o["set"]["RectTransform"];
  for (auto& c : o["components"])
    if (c["class"] == "RectTransform") return c;
  return o;
}

}  // namespace

TEST(LayoutCheck, TheShippedPanelsFitEveryScreenSize) {
  ProgramDir d;
  for (const char* size : {"1280x720", "1920x1080", "2400x1080", "1024x768"}) {
    const RunResult r =
        d.run(std::string("--check-layout ") + size + " --data " + quote(data_dir()));
    EXPECT_EQ(r.code, 0) << size << ":\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("layout at ") + size + ": 0 faults"), std::string::npos)
        << r.out;
    // The second scene has to be named too, so a check that stopped after the menu would not pass.
    EXPECT_NE(r.out.find("GameScene 1: the screen as it opens and"), std::string::npos) << r.out;
  }
}

TEST(LayoutCheck, ASpoiledPanelFailsWithTheElementAndWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> spoil;  // the menu scene
    const char* says;
  };
  const Case cases[] = {
      {"a title too big for its rect",
       [](nlohmann::json& m) {
         // The search starts inside Settings because Shop has a Title as well.
         auto& title = *named(named(m["objects"], "Settings")->at("children"), "Title");
         for (auto& c : title["components"])
           if (c["class"] == "Text") c["font_size"] = 90;
       },
       "Canvas/Settings/Title: text \"SETTINGS\" needs"},
      {"a button moved over another",
       [](nlohmann::json& m) {
         auto& settings = named(m["objects"], "Settings")->at("children");
         // The box expected below is QualityButton's, which stays put at 1280x720: its centre is
         // 370 + 260 / 2 = 500, 140 left of the middle at 640, and Back gets the same -140.
         rect_of(*named(settings, "Back"))["anchored_position"] = {-140, 100};
       },
       "Canvas/Settings/QualityButton: (370,492 260x44) overlaps Back"},
      {"a label pushed out of its box",
       [](nlohmann::json& m) {
         auto& shop = named(m["objects"], "Shop")->at("children");
         rect_of(*named(shop, "Title"))["anchored_position"] = {0, -260};
       },
       "Canvas/Shop/Title: (" /* its ink */},
  };
  for (const Case& c : cases) {
    ProgramDir d;
    // Each case spoils its own copy, so faults do not add up and the shipped data stays as it is.
    fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
    auto menu = nlohmann::json::parse(slurp(d / "data/scenes/Menu.json"));
    c.spoil(menu);
    d.write("data/scenes/Menu.json", menu.dump(1));
    const RunResult r = d.run("--check-layout 1280x720 --data " + quote((d / "data").string()));
    // Exactly 1, not just any failure: a program that crashed would not pass for one that found
    // the fault.
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
  }
}
