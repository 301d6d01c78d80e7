// Deliveries to the colour lock: the door lamp, the green light, the emptied hand, the count, and
// what a reload brings back.
#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

class LockDeliveries : public PuzzleYard {};

TEST_F(LockDeliveries, DeliveringTheRedKeyLightsItsLampFlashesGreenAndCountsIt) {
  load(1);
  pick_up(KeyColor::Red);
  ASSERT_TRUE(shown("Canvas/KeyMark"));
  EXPECT_EQ(door_lamp_emission(KeyColor::Red), kLampDark);
  warp_to("Lock", {0, 0, 1});
  EXPECT_TRUE(lock().in_reach());
  EXPECT_TRUE(action_hint_shown());
  press_e();

  EXPECT_EQ(door_lamp_emission(KeyColor::Red), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(door_lamp_emission(KeyColor::Orange), kLampDark);
  EXPECT_FALSE(shown("Canvas/KeyMark"));
  EXPECT_EQ(stored("RedKey"), 0);
  EXPECT_EQ(stored("KeyInHand"), 0);
  EXPECT_EQ(stored("redLamp"), 1);
  EXPECT_EQ(stored("orangeLamp"), 0);
  EXPECT_EQ(stored("KeyCards"), 1);
  EXPECT_EQ(lock().KeyCards, 1);
  EXPECT_EQ(lock().redLamp, 1);
  EXPECT_EQ(inventory().Red, 0);
  EXPECT_EQ(inventory().KeyInHand, 0);
  EXPECT_FALSE(shown("Canvas/Hints/NoKeyHint"));

  // The green light: on for 0.7 s of game time, then off.
  EXPECT_TRUE(shown("Lock/GreenLight"));
  run_for(0.66);
  EXPECT_TRUE(shown("Lock/GreenLight"));
  run_for(0.06);
  EXPECT_FALSE(shown("Lock/GreenLight"));
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(LockDeliveries, TheGreenLightWaitsWhileTheGameIsPaused) {
  load(1);
  pick_up(KeyColor::Red);
  deliver();
  world->set_time_scale(0);
  run_for(2);
  EXPECT_TRUE(shown("Lock/GreenLight"));
  world->set_time_scale(1);
  run_for(0.72);
  EXPECT_FALSE(shown("Lock/GreenLight"));
}

TEST_F(LockDeliveries, AnAttemptWithAnEmptyHandShowsTheNoKeyHintAndChangesNothing) {
  load(1);
  const StoreSnapshot before = puzzle_keys();
  deliver();
  EXPECT_TRUE(shown("Canvas/Hints/NoKeyHint"));
  EXPECT_FALSE(shown("Lock/GreenLight"));
  EXPECT_EQ(puzzle_keys(), before);
  EXPECT_EQ(lock().KeyCards, 0);
  for (KeyColor c : kKeyColors) EXPECT_EQ(lock().lamp_state(c), 0);
}

TEST_F(LockDeliveries, AfterAReloadTheCountTheLampStatesAndBothKindsOfLampComeBack) {
  load(1);
  pick_up(KeyColor::Blue);
  deliver();
  pick_up(KeyColor::Yellow);
  deliver();
  pick_up(KeyColor::Pink);  // picked up, not delivered
  const glm::vec4 level_green = door_lamp_emission(KeyColor::Green);
  ASSERT_EQ(level_green, glm::vec4(0.02f, 0.03f, 0.04f, 1.0f));

  load(2);
  EXPECT_EQ(lock().KeyCards, 2);
  for (KeyColor c : kKeyColors) {
    SCOPED_TRACE(key_color_name(c));
    const bool delivered = c == KeyColor::Blue || c == KeyColor::Yellow;
    const bool picked = delivered || c == KeyColor::Pink;
    EXPECT_EQ(lock().lamp_state(c), delivered ? 1 : 0);
    if (delivered)
      EXPECT_EQ(door_lamp_emission(c), key_color_value(c));
    else if (c == KeyColor::Green)
      EXPECT_EQ(door_lamp_emission(c), level_green);  // as the level sets it
    else
      EXPECT_EQ(door_lamp_emission(c), kLampDark);
    EXPECT_EQ(key_lamp_emission(c), picked ? kLampDark : key_color_value(c));
  }
  EXPECT_EQ(door_lamp_emission(KeyColor::Blue), glm::vec4(0, 0, 1, 1));

  // The carried pink key is delivered after the reload too.
  deliver();
  EXPECT_EQ(lock().KeyCards, 3);
  EXPECT_EQ(door_lamp_emission(KeyColor::Pink), glm::vec4(1, 0, 1, 1));
  EXPECT_EQ(puzzle_errors(), 0);
}

// After a restart on night 1 a picked-up card shows again; delivering its colour a second time
// counts as a delivery of its own.
// The first night shows every card again after a restart: the same colour delivered again counts
// once, so eight deliveries of one colour do not open the exit with one lamp lit.
TEST_F(LockDeliveries, TheCountIsOfColoursNotOfDeliveries) {
  load(1);
  pick_up(KeyColor::Red);
  deliver();
  load(1, kSeed + 5);
  pick_up(KeyColor::Red);
  deliver();
  EXPECT_EQ(stored("KeyCards"), 1);
  EXPECT_EQ(stored("redLamp"), 1);
  EXPECT_EQ(door_lamp_emission(KeyColor::Red), glm::vec4(1, 0, 0, 1));
}

}  // namespace
}  // namespace ny::puzzle_test
