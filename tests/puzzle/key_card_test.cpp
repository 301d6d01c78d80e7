// Picking up key cards: the hand, the spawner's records, the store, the key lamp and the marker;
// the hand-full refusal; the first-key hint; reach; and the one touch control shared by all.
#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

class KeyCards : public PuzzleYard {};

TEST_F(KeyCards, PickingUpTheRedCardFillsTheHandStoresItDarkensItsLampAndShowsTheMarker) {
  load(1);
  EXPECT_EQ(component<MeshRenderer>(card_path(KeyColor::Red) + "/Card")
                .material()
                ->get_color(kColorProperty),
            glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(key_lamp_emission(KeyColor::Red), glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(shown("Canvas/KeyMark"));
  EXPECT_FALSE(action_hint_shown());

  warp_to(card_path(KeyColor::Red));
  EXPECT_TRUE(component<KeyCard>(card_path(KeyColor::Red)).in_reach());
  EXPECT_TRUE(action_hint_shown());
  const glm::vec3 lay_at = card(KeyColor::Red).transform().position();
  press_e();

  EXPECT_FALSE(card(KeyColor::Red).active_self());
  EXPECT_FALSE(action_hint_shown());
  EXPECT_TRUE(shown("Canvas/KeyMark"));
  EXPECT_EQ(stored("RedKey"), 1);
  EXPECT_EQ(stored("KeyInHand"), 1);
  EXPECT_EQ(stored("Red"), 1);
  for (const char* other :
       {"OrangeKey", "YellowKey", "GreenKey", "CyanKey", "BlueKey", "PurpleKey", "PinkKey",
        "Orange", "Yellow", "Green", "Cyan", "Blue", "Purple", "Pink"})
    EXPECT_EQ(stored(other), 0) << other;
  EXPECT_EQ(inventory().Red, 1);
  EXPECT_EQ(inventory().KeyInHand, 1);
  EXPECT_EQ(spawner().Red, 1);
  EXPECT_EQ(key_lamp_emission(KeyColor::Red), kLampDark);
  EXPECT_EQ(key_lamp_emission(KeyColor::Cyan), glm::vec4(0, 1, 1, 1));

  // The pick-up sound is a copy of its template where the card lay.
  Obj sound = component<KeyCard>(card_path(KeyColor::Red)).last_pick_up_sound();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->transform().position(), lay_at);
  EXPECT_EQ(log.count(LogLevel::Info, "sound"), 1);
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(KeyCards, WithAKeyInHandAnotherCardIsRefusedWithTheHandFullHint) {
  load(1);
  pick_up(KeyColor::Red);
  run_for(5);  // the first-key hint has gone again
  const StoreSnapshot before = puzzle_keys();

  warp_to(card_path(KeyColor::Cyan));
  press_e();
  EXPECT_TRUE(shown("Canvas/Hints/HandFullHint"));
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));
  EXPECT_TRUE(card(KeyColor::Cyan).active_self());
  EXPECT_TRUE(component<KeyCard>(card_path(KeyColor::Cyan)).in_reach());
  EXPECT_TRUE(action_hint_shown());
  EXPECT_EQ(puzzle_keys(), before);
  EXPECT_EQ(inventory().Cyan, 0);
  EXPECT_EQ(spawner().Cyan, 0);
  EXPECT_EQ(key_lamp_emission(KeyColor::Cyan), glm::vec4(0, 1, 1, 1));

  run_for(4.1);  // the hint hides itself
  EXPECT_FALSE(shown("Canvas/Hints/HandFullHint"));
}

TEST_F(KeyCards, TheFirstKeyHintShowsAtTheFirstAttemptOfARunOnly) {
  load(1);
  warp_to(card_path(KeyColor::Blue));
  press_e();
  EXPECT_TRUE(shown("Canvas/Hints/FirstKeyHint"));
  EXPECT_EQ(stored("firstKeyHinted"), 1);
  EXPECT_EQ(spawner().firstKeyHinted, 1);
  run_for(4.1);
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));

  // Later attempts in the run, refused or not, and after a reload, never show it again.
  pick_up(KeyColor::Yellow);  // refused: the blue key is in hand
  deliver();
  pick_up(KeyColor::Yellow);
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));
  load(2);
  EXPECT_EQ(spawner().firstKeyHinted, 1);
  deliver();
  pick_up(KeyColor::Green);
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));
  EXPECT_EQ(inventory().Green, 1);

  // A new run (the store wiped) shows it again.
  store.delete_all();
  load(1);
  pick_up(KeyColor::Green);
  EXPECT_TRUE(shown("Canvas/Hints/FirstKeyHint"));
}

TEST_F(KeyCards, ACardWithoutAFirstKeyHintLeavesItToTheNextCard) {
  load(1, kSeed, [this] { component<KeyCard>(card_path(KeyColor::Blue)).Hint[0] = Obj{}; });
  pick_up(KeyColor::Blue);
  EXPECT_EQ(inventory().Blue, 1);
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));
  EXPECT_FALSE(store.has_key("firstKeyHinted"));
  pick_up(KeyColor::Red);  // refused, but the first attempt with a hint to show
  EXPECT_TRUE(shown("Canvas/Hints/FirstKeyHint"));
  EXPECT_TRUE(shown("Canvas/Hints/HandFullHint"));
  EXPECT_EQ(stored("firstKeyHinted"), 1);
}

TEST_F(KeyCards, LeavingReachHidesTheControlAndThenEDoesNothing) {
  load(1);
  warp_to(card_path(KeyColor::Pink));
  EXPECT_TRUE(action_hint_shown());
  walk_away();
  EXPECT_FALSE(action_hint_shown());
  EXPECT_FALSE(component<KeyCard>(card_path(KeyColor::Pink)).in_reach());
  const StoreSnapshot before = puzzle_keys();
  press_e();
  EXPECT_TRUE(card(KeyColor::Pink).active_self());
  EXPECT_EQ(puzzle_keys(), before);
  EXPECT_FALSE(shown("Canvas/Hints/FirstKeyHint"));
}

TEST_F(KeyCards, OnlyTheBodyNamedPlayerViewMarksReach) {
  load(1);
  object("Player/PlayerView").set_name("Elbow");
  warp_to(card_path(KeyColor::Red));
  EXPECT_FALSE(action_hint_shown());
  press_e();
  EXPECT_TRUE(card(KeyColor::Red).active_self());
  EXPECT_FALSE(store.has_key("RedKey"));
}

TEST_F(KeyCards, AReloadWithAKeyInHandShowsTheMarkerAgainAndRefusesANewPickUp) {
  load(1);
  pick_up(KeyColor::Purple);
  load(2);
  EXPECT_TRUE(shown("Canvas/KeyMark"));
  EXPECT_EQ(inventory().KeyInHand, 1);
  EXPECT_EQ(inventory().Purple, 1);
  EXPECT_FALSE(card(KeyColor::Purple).active_self());
  EXPECT_EQ(key_lamp_emission(KeyColor::Purple), kLampDark);

  pick_up(KeyColor::Orange);
  EXPECT_TRUE(card(KeyColor::Orange).active_self());
  EXPECT_TRUE(shown("Canvas/Hints/HandFullHint"));
  EXPECT_EQ(stored("OrangeKey"), 0);
}

TEST_F(KeyCards, OneTouchPressReachesACardAndADoorAtOnce) {
  load(1, kSeed, touch_controls());
  EXPECT_FALSE(action_button_shown());
  // Every card, the lock and both doors listen to the one control.
  EXPECT_EQ(action_button().listener_count(), 8u + 1u + 2u);
  // The green card lies by the shed door, within both reaches.
  card(KeyColor::Green)
      .transform()
      .set_position(object("ShedDoor").transform().position() + glm::vec3(0.8f, 0, 0.8f));
  warp_to("ShedDoor", {0.4f, 0, 0.4f});
  ASSERT_TRUE(component<KeyCard>(card_path(KeyColor::Green)).in_reach());
  ASSERT_TRUE(component<Doors>("ShedDoor").in_reach());
  EXPECT_TRUE(action_button_shown());

  EXPECT_TRUE(action_button().click());
  EXPECT_FALSE(card(KeyColor::Green).active_self());
  EXPECT_EQ(stored("GreenKey"), 1);
  EXPECT_TRUE(component<Animator>("ShedDoor").is_trigger_set("Open"));
  // Out of reach, the lock and the other cards did nothing.
  EXPECT_FALSE(shown("Canvas/Hints/NoKeyHint"));
  EXPECT_FALSE(store.has_key("KeyCards"));
  EXPECT_EQ(inventory().Red, 0);
  frame();
  EXPECT_EQ(component<Animator>("ShedDoor").current_state_name(), "Opening");
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(KeyCards, WithinReachOfTwoCardsOnePressTakesOneAndTheOtherFindsTheHandFull) {
  load(1);
  card(KeyColor::Blue)
      .transform()
      .set_position(card(KeyColor::Red).transform().position() + glm::vec3(0.5f, 0, 0));
  warp_to(card_path(KeyColor::Red));
  press_e();
  const bool red_taken = !card(KeyColor::Red).active_self();
  const bool blue_taken = !card(KeyColor::Blue).active_self();
  EXPECT_NE(red_taken, blue_taken);
  EXPECT_EQ(inventory().Red + inventory().Blue, 1);
  EXPECT_TRUE(shown("Canvas/Hints/HandFullHint"));
}

}  // namespace
}  // namespace ny::puzzle_test
