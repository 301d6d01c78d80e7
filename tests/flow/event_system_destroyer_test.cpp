#include "flow/event_system_destroyer.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "platform/ui/event_system.h"

namespace ny::flow_test {
namespace {

GameObject& event_system(World& w, const std::string& name = "EventSystem") {
  GameObject& o = w.create_object(name);
  o.add_component<EventSystem>();
  o.add_component<EventSystemDestroyer>();
  return o;
}

TEST(EventSystemDestroyer, OnlyOneEventSystemStays) {
  ScratchDir dir;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  World& w = f.world();

  // Alone, the scene's own event system keeps itself although it carries the guard.
  const Obj first = event_system(w).handle();
  f.frame();
  ASSERT_TRUE(first);

  // A second one (a reloaded scene's, a kept object's) removes itself, whatever its name.
  const Obj second = event_system(w).handle();
  const Obj renamed = event_system(w, "UI Events").handle();
  f.frame();
  EXPECT_FALSE(second);
  EXPECT_FALSE(renamed);
  EXPECT_TRUE(first);

  // An inactive one does not count.
  first->set_active(false);
  const Obj third = event_system(w).handle();
  f.frame();
  EXPECT_TRUE(third);
  w.destroy(*first);
  f.frame();

  // Two arriving in the same frame: the first to run goes, the other stays.
  w.destroy(*third);
  f.frame();
  const Obj a = event_system(w).handle();
  const Obj b = event_system(w).handle();
  f.frame();
  EXPECT_EQ(int(bool(a)) + int(bool(b)), 1);
  EXPECT_NE(EventSystem::active_in(w), nullptr);
}

}  // namespace
}  // namespace ny::flow_test
