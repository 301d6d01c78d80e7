/*
 * Drives a HintOff component in an empty scene and checks that the first request alone fixes when
 * the hint disappears, and that a request on an inactive object starts no routine. Time advances
 * only through run_for.
 */
#include "flow/hint_off.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace ny::flow_test {
namespace {

TEST(HintOff, ASecondRequestDoesNotKeepTheHintUpLonger) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& hint = f.world().create_object("KeyHint");
  auto& h = hint.add_component<HintOff>();
  ASSERT_FLOAT_EQ(h.TimeToOff, 4.f);

  h.StartShowHint();
  f.run_for(3);
  h.StartShowHint();  // asked again while it shows
  f.run_for(0.9);
  EXPECT_TRUE(hint.active_self()) << "3.9 s after the first request";
  f.run_for(0.2);
  EXPECT_FALSE(hint.active_self()) << "4.1 s after the first request";

  // Hiding ended the second request too: shown again, the hint stays until asked again.
  hint.set_active(true);
  // The second request came at 3 s and would have run out at 7 s. This wait ends at about 7.6 s,
  // so a timer that survived the hiding would show up here.
  f.run_for(3.5);
  EXPECT_TRUE(hint.active_self());
  EXPECT_EQ(h.running_routines(), 0);
}

TEST(HintOff, AHiddenHintCannotStartItsTimer) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& hint = f.world().create_object("KeyHint");
  auto& h = hint.add_component<HintOff>();
  hint.set_active(false);
  LogCapture log;
  h.StartShowHint();
  EXPECT_EQ(h.running_routines(), 0);
  EXPECT_EQ(log.count(LogLevel::Warning, ""), 1);
}

}  // namespace
}  // namespace ny::flow_test
