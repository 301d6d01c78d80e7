// The exit in "GameScene 1": the win panel for the player only, and the cursor freed 5 s later
// with desktop controls (never touched with the touch controls).
#include <gtest/gtest.h>

#include "flow/night_app.h"
#include "platform/input/cursor.h"
#include "platform/physics/rigidbody.h"

using namespace ny;
using namespace ny::flow_test;

TEST(WinCollider, OnlyThePlayerWinsAndTheCursorIsFreedFiveSecondsLater) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    NightApp s({}, touch);
    s.run_for(3.2);  // past the intro's skip offer, which frees the cursor for its 3 s
    // A loose crate through the exit first: nothing.
    GameObject& crate = s.object("Yard/Crates/LooseCrate");
    warp_object(crate, {0, 1.5f, -53});
    s.run_for(0.3);
    EXPECT_FALSE(s.object("Canvas/WinPan").active_self());

    const bool locked_before = s.app.cursor().locked();
    warp_object(s.player(), {0, 1, -53});
    s.run_for(0.2);
    EXPECT_TRUE(s.object("Canvas/WinPan").active_self());
    s.run_for(4.5);
    EXPECT_EQ(s.app.cursor().locked(), locked_before);
    s.run_for(0.5);
    if (touch) {
      EXPECT_EQ(s.app.cursor().locked(), locked_before) << "never touched";
    } else {
      EXPECT_FALSE(s.app.cursor().locked());
      EXPECT_TRUE(s.app.cursor().visible());
      EXPECT_FALSE(s.on_player<FirstPersonController>().m_MouseLook.lock_cursor);
    }
  }
}
