/*
 * Runs the menu and the game scene in turn and counts layout faults at one screen size. Each run
 * starts its own App and steps it a few frames, checks the screen as play shows it, then shows the
 * top-level objects that began hidden one at a time, along with any options page they hold. Faults
 * pass through report, whose set is shared by the runs.
 */
#include "layout_check_main.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "flow/options_panel.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_check.h"

namespace ny {

namespace {

namespace fs = std::filesystem;

// Shown during play beside what the scene starts with, so they are laid out with the rest of
// the HUD.
const std::set<std::string> kHudExtras = {"KeyMark", "SprintBar"};

struct Run {
  std::string scene;
  bool touch = false;
  bool panels = true;  // one case per panel, besides the screen as it opens
};

// Lists the direct children of the outermost canvases. A canvas below another one is skipped,
// because its contents already belong to one of the outer canvas's children and must not be
// switched as panels of their own.
std::vector<GameObject*> top_level(World& world) {
  std::vector<GameObject*> out;
  for (Canvas* c : world.find_components<Canvas>(true)) {
    bool nested = false;
    for (const GameObject* p = c->object().parent(); p; p = p->parent())
      nested = nested || p->get_component<Canvas>();
    if (nested) continue;
    for (GameObject* ch : c->object().children()) out.push_back(ch);
  }
  return out;
}

// Returns only the faults not met before. The key leaves out the label, so a fault seen in both
// the desktop and the touch run is printed and counted once, under the first.
int report(const std::string& label, const std::vector<LayoutFault>& faults,
           std::set<std::string>& seen) {
  int n = 0;
  for (const LayoutFault& f : faults) {
    const std::string line = label + ": " + f.path + ": " + f.what;
    if (!seen.insert(f.path + f.what).second) continue;
    std::printf("%s\n", line.c_str());
    ++n;
  }
  return n;
}

}  // namespace

// Returns 0 without faults, 1 with faults and 2 when a scene cannot be started.
int check_layout_program(const std::string& data_dir, glm::ivec2 screen) {
  // A store of its own, thrown away: laying out the panels must not touch the player's run.
  const fs::path scratch =
      fs::temp_directory_path() / ("nightyard-layout-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(scratch, ec);
  const glm::vec2 size(screen);
  const Run runs[] = {
      {"Menu", false, true}, {"GameScene 1", false, true}, {"GameScene 1", true, false}};
  int faults = 0;
  std::set<std::string> seen;
  set_log_level(LogLevel::Error);
  for (const Run& run : runs) {
    AppOptions opt;
    opt.data_dir = find_data_dir(data_dir);
    opt.scene = run.scene;
    opt.store_path = (scratch / "prefs.sqlite").string();
    opt.seed = 1;
    if (run.touch) opt.field_overrides.push_back({"FirstPersonController", "PcControls", "false"});
    App app(opt);
    app.set_screen_size(size);
    if (!app.start()) {
      std::fprintf(stderr, "check-layout: cannot load \"%s\"\n", run.scene.c_str());
      fs::remove_all(scratch, ec);
      return 2;
    }
    World& world = app.world();
    for (int i = 0; i < 3; ++i) app.frame(1.f / 60.f);
    const std::vector<GameObject*> tops = top_level(world);
    // Taken before anything is switched on by hand, since the panel loop uses it to tell which
    // objects began hidden.
    std::vector<bool> was;
    was.reserve(tops.size());
    for (GameObject* o : tops) was.push_back(o->active_self());
    const std::string where = run.scene + (run.touch ? " (touch)" : "");

    // The screen as play shows it.
    for (GameObject* o : tops)
      if (kHudExtras.count(o->name())) o->set_active(true);
    for (int i = 0; i < 2; ++i) app.frame(1.f / 60.f);
    faults += report(where, check_layout(world, size), seen);
    if (!run.panels) continue;

    // Each panel on its own, with the pages it opens.
    int panels = 0;
    for (std::size_t p = 0; p < tops.size(); ++p) {
      if (was[p] || kHudExtras.count(tops[p]->name())) continue;
      // Hides everything else, so that a fault found next belongs to this panel; the frame after
      // it lets the change take effect before the check.
      for (GameObject* o : tops) o->set_active(o == tops[p]);
      ++panels;
      app.frame(1.f / 60.f);
      faults += report(where + ", " + tops[p]->name(), check_layout(world, size), seen);
      for (OptionsPanel* c : world.find_components<OptionsPanel>())
        if (c->object().active_in_hierarchy()) {
          c->Open();
          app.frame(1.f / 60.f);
          faults += report(where + ", " + tops[p]->name() + ", options page",
                           check_layout(world, size), seen);
          // Puts the page away again before the next panel is laid out.
          c->Close();
        }
    }
    std::printf("%s: the screen as it opens and %d panels laid out\n", where.c_str(), panels);
  }
  fs::remove_all(scratch, ec);
  std::printf("layout at %dx%d: %d fault%s\n", screen.x, screen.y, faults, faults == 1 ? "" : "s");
  return faults == 0 ? 0 : 1;
}

}  // namespace ny
