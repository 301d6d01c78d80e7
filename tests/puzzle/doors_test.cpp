// Doors: ordinary doors open at once, the exit gate only after eight deliveries; the whole run of
// eight cards through the lock to the open gate.
#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

class DoorsInTheYard : public PuzzleYard {
 protected:
  Doors& door(const std::string& name) { return component<Doors>(name); }
  Animator& animator(const std::string& name) { return component<Animator>(name); }
  // Walks to the door and presses E; the animation moves on one frame.
  void try_door(const std::string& name) {
    warp_to(name, {0, 0, 1});
    press_e();
    frame();
  }
};

TEST_F(DoorsInTheYard, LockedDoorsOpenFromTheEighthDeliveryOnAndOrdinaryOnesAlways) {
  struct Case {
    const char* door;
    int deliveries;  // stored before the scene loads
    bool opens;
  };
  const Case cases[] = {
      {"ShedDoor", 0, true}, {"ExitGate", 0, false}, {"ExitGate", 7, false},
      {"ExitGate", 8, true}, {"ExitGate", 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.door) + " after " + std::to_string(c.deliveries) + " deliveries");
    store.delete_all();
    store.set_int("KeyCards", c.deliveries);
    load(2);
    const bool was_locked = door(c.door).Locked;
    try_door(c.door);
    EXPECT_EQ(animator(c.door).current_state_name(), c.opens ? "Opening" : "Closed");
    EXPECT_EQ(shown("Canvas/Hints/LockedDoorHint"), !c.opens);
    EXPECT_EQ(door(c.door).Locked, was_locked && !c.opens);
    EXPECT_EQ(action_hint_shown(), !c.opens);     // hidden once the door opens
    EXPECT_EQ(stored("KeyCards"), c.deliveries);  // a door stores nothing
  }
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(DoorsInTheYard, AnOpenedDoorShowsTheControlAgainOnANewVisitAndTakesAnotherOpen) {
  load(1);
  try_door("ShedDoor");
  ASSERT_EQ(animator("ShedDoor").current_state_name(), "Opening");
  EXPECT_FALSE(action_hint_shown());
  EXPECT_TRUE(door("ShedDoor").in_reach());
  walk_away();
  warp_to("ShedDoor", {0, 0, 1});
  EXPECT_TRUE(action_hint_shown());
  run_for(2);
  press_e();
  EXPECT_TRUE(animator("ShedDoor").is_trigger_set("Open"));
}

TEST_F(DoorsInTheYard, EOutsideEveryReachDoesNothing) {
  load(1);
  const StoreSnapshot before = puzzle_keys();
  press_e();
  frame();
  EXPECT_EQ(animator("ShedDoor").current_state_name(), "Closed");
  EXPECT_EQ(animator("ExitGate").current_state_name(), "Closed");
  for (const char* hint : {"FirstKeyHint", "HandFullHint", "NoKeyHint", "LockedDoorHint"})
    EXPECT_FALSE(shown(std::string("Canvas/Hints/") + hint)) << hint;
  EXPECT_EQ(puzzle_keys(), before);
}

// The run a player makes: every card to the lock in turn, the gate refusing after seven and
// opening after the eighth, and staying unlocked for the rest of the scene.
TEST_F(DoorsInTheYard, EightCardsThroughTheLockOpenTheExitGate) {
  load(1);
  int delivered = 0;
  for (KeyColor c : kKeyColors) {
    SCOPED_TRACE(key_color_name(c));
    pick_up(c);
    ASSERT_EQ(inventory().carried(c), 1);
    deliver();
    ++delivered;
    ASSERT_EQ(lock().KeyCards, delivered);
    if (delivered == 7) {
      try_door("ExitGate");
      EXPECT_EQ(animator("ExitGate").current_state_name(), "Closed");
      EXPECT_TRUE(shown("Canvas/Hints/LockedDoorHint"));
      EXPECT_TRUE(door("ExitGate").Locked);
    }
  }
  try_door("ExitGate");
  EXPECT_EQ(animator("ExitGate").current_state_name(), "Opening");
  EXPECT_FALSE(door("ExitGate").Locked);

  EXPECT_EQ(stored("KeyCards"), 8);
  EXPECT_EQ(stored("KeyInHand"), 0);
  for (const char* k : keys::kDoorLamp) EXPECT_EQ(stored(k), 1) << k;
  for (const char* k : keys::kColorPicked) EXPECT_EQ(stored(k), 1) << k;
  for (const char* k : keys::kColorKey) EXPECT_EQ(stored(k), 0) << k;
  for (KeyColor c : kKeyColors) EXPECT_EQ(door_lamp_emission(c), key_color_value(c));
  EXPECT_EQ(puzzle_errors(), 0);
}

}  // namespace
}  // namespace ny::puzzle_test
