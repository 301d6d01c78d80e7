/*
 * Checks that a SelfDestroyer removes its object once the set amount of game time has passed. Each
 * case creates an object, runs one frame to start the component, then watches a handle that turns
 * false when the object is gone.
 */
#include "flow/self_destroyer.h"

#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"

namespace ny::flow_test {
namespace {

TEST(SelfDestroyer, TheObjectGoesAfterItsTimeOfGameTime) {
  struct Case {
    const char* name;
    float TimeToDestroy;
    float time_scale;
    double alive_until;  // seconds after the first run; < 0: gone at the end of that frame
    double gone_by;
  };
  const Case cases[] = {
      {"0: at the end of the first frame", 0, 1, -1, 0},
      {"negative: the same", -3, 1, -1, 0},
      {"2 s", 2, 1, 1.9, 2.1},
      {"2 s, half speed", 2, 0.5f, 3.9, 4.1},
  };
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.world().set_time_scale(c.time_scale);
    GameObject& o = f.world().create_object("Smoke");
    o.add_component<SelfDestroyer>().TimeToDestroy = c.TimeToDestroy;
    const Obj h = o.handle();
    f.frame();  // first run
    if (c.alive_until < 0) {
      EXPECT_FALSE(h);
      continue;
    }
    // run_for counts unscaled seconds: 2 s of game time at half speed takes 2 / 0.5 = 4 s, hence
    // the checks at 3.9 and 4.1.
    f.run_for(c.alive_until);
    EXPECT_TRUE(h);
    f.run_for(c.gone_by - c.alive_until);
    EXPECT_FALSE(h);
  }
  // Paused game time keeps it.
  f.world().set_time_scale(0);
  GameObject& o = f.world().create_object("Smoke");
  o.add_component<SelfDestroyer>().TimeToDestroy = 1;
  const Obj h = o.handle();
  f.run_for(3);
  EXPECT_TRUE(h);
}

}  // namespace
}  // namespace ny::flow_test
