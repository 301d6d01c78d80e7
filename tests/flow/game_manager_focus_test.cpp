// Losing the window's focus in the game opens the pause menu, unless the player switched that
// off; in the menu nothing happens.
#include <gtest/gtest.h>

#include "flow/game_manager.h"
#include "flow/night_app.h"
#include "platform/app/player_options.h"

using namespace ny;
using namespace ny::flow_test;

TEST(GameManagerFocus, LosingFocusInTheGamePausesAsEscapeWouldUnlessSwitchedOff) {
  {
    NightApp s;
    s.app.app().focus_changed(false);
    s.frame();
    EXPECT_TRUE(s.manager().paused);
    EXPECT_TRUE(s.object("Canvas/Pause").active_self());
    EXPECT_EQ(s.world().time_scale(), 0.f);
    s.app.app().focus_changed(true);
    s.frame();
    EXPECT_TRUE(s.manager().paused) << "back, the player resumes when ready";
  }
  {
    NightApp s;
    s.app.app().options().set_pause_on_focus_loss(false);
    s.app.app().focus_changed(false);
    s.frame();
    EXPECT_FALSE(s.manager().paused);
  }
  ScratchDir dir;
  FlowApp menu("Menu", dir.store(), kGameData);
  menu.frame();
  menu.app().focus_changed(false);
  menu.frame();
  EXPECT_FALSE(menu.component<GameManager>("GameManager").paused);
}
