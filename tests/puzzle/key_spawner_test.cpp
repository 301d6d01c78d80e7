// The key spawner across the nights of a run: draws on night 1, the same places later on, hidden
// cards for what was picked up, and a fresh draw when night 1 is restarted.
#include <array>
#include <set>

#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

using Positions = std::array<glm::vec3, 8>;

class KeySpawnerNights : public PuzzleYard {
 protected:
  // Where each slot's card lies now.
  Positions card_positions() {
    Positions out{};
    for (int s = 0; s < 8; ++s) out[s] = spawner().KeyCards[s]->transform().position();
    return out;
  }
  // The point the stored index of slot `s` names in its list.
  glm::vec3 stored_point(int s) {
    const int index = store.get_int(keys::kSpawnIndex[s]);
    return spawner().spawn_points(s).at(index)->transform().position();
  }
  std::array<int, 8> stored_indices() {
    std::array<int, 8> out{};
    for (int s = 0; s < 8; ++s) out[s] = store.get_int(keys::kSpawnIndex[s], -1);
    return out;
  }
};

TEST_F(KeySpawnerNights, NightOneDrawsAndStoresEveryIndexWithinItsOwnList) {
  std::set<std::array<int, 8>> draws;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    store.delete_all();  // a fresh run
    load(1, seed);
    for (int s = 0; s < 8; ++s) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", slot " + std::to_string(s));
      ASSERT_TRUE(store.has_key(keys::kSpawnIndex[s]));
      const int index = store.get_int(keys::kSpawnIndex[s]);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, static_cast<int>(spawner().spawn_points(s).size()));
      EXPECT_EQ(spawner().spawn_index(s), index);
      EXPECT_EQ(spawner().KeyCards[s]->transform().position(), stored_point(s));
      EXPECT_TRUE(spawner().KeyCards[s]->active_in_hierarchy());
    }
    // The orange card (slot 7) has a single point.
    EXPECT_EQ(store.get_int("SpawnIndex8"), 0);
    draws.insert(stored_indices());
  }
  EXPECT_GT(draws.size(), 1u) << "the draws do not depend on the seed";
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(KeySpawnerNights, TheSlotTableIsNotTheColourOrder) {
  load(1);
  const std::array<const char*, 8> slot_cards = {"Red",   "Cyan",   "Blue", "Yellow",
                                                 "Green", "Purple", "Pink", "Orange"};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(key_color_name(KeySpawner::color_in_slot(s)), std::string(slot_cards[s]));
    EXPECT_EQ(KeySpawner::slot_of(KeySpawner::color_in_slot(s)), s);
    EXPECT_EQ(spawner().KeyCards[s]->name(), std::string("KeyCard") + slot_cards[s]);
  }
}

TEST_F(KeySpawnerNights, NightTwoPutsEveryCardWhereItLayAndHidesThePickedUpOnes) {
  load(1);
  pick_up(KeyColor::Red);
  deliver();
  pick_up(KeyColor::Cyan);  // still in hand at the end of the night
  const Positions night_one = card_positions();
  const auto indices = stored_indices();

  load(2, kSeed + 99);  // a different stream: any new draw would show
  EXPECT_EQ(card_positions(), night_one);
  EXPECT_EQ(stored_indices(), indices);
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(spawner().spawn_index(s), indices[s]);
    EXPECT_EQ(spawner().KeyCards[s]->active_self(), s > 1);  // slots 0 and 1: red and cyan
  }
  EXPECT_EQ(spawner().Red, 1);
  EXPECT_EQ(spawner().Cyan, 1);
  EXPECT_EQ(spawner().Blue, 0);
  EXPECT_EQ(puzzle_errors(), 0);
}

TEST_F(KeySpawnerNights, ARestartOnNightOneDrawsAgainAndShowsAPickedUpCardAgain) {
  load(1);
  pick_up(KeyColor::Red);
  ASSERT_FALSE(card(KeyColor::Red).active_self());
  const auto first = stored_indices();

  load(1, kSeed + 1);  // the restart keeps the night
  const auto second = stored_indices();
  EXPECT_NE(second, first) << "no new draw";
  for (int s = 0; s < 8; ++s)
    EXPECT_EQ(spawner().KeyCards[s]->transform().position(), stored_point(s));
  EXPECT_TRUE(card(KeyColor::Red).active_self());
  EXPECT_EQ(stored("Red"), 1);
  EXPECT_EQ(spawner().Red, 1);
  // The record still says picked up, so the card's lamp starts dark beside the card shown again.
  EXPECT_EQ(key_lamp_emission(KeyColor::Red), kLampDark);
}

TEST_F(KeySpawnerNights, WithSpawnOffTheCardsStayPutYetIndicesAreDrawnAndCardsHidden) {
  auto spawn_off = [this] { spawner().Spawn = false; };
  load(1, kSeed, spawn_off);
  for (int s = 0; s < 8; ++s) {
    EXPECT_TRUE(store.has_key(keys::kSpawnIndex[s]));
    EXPECT_EQ(spawner().KeyCards[s]->transform().position(), glm::vec3(-35 + 10 * s, 0, -5));
  }
  pick_up(KeyColor::Green);
  load(2, kSeed, spawn_off);
  EXPECT_FALSE(card(KeyColor::Green).active_self());
  EXPECT_EQ(card(KeyColor::Green).transform().position(), glm::vec3(-35 + 10 * 4, 0, -5));
  EXPECT_TRUE(card(KeyColor::Red).active_self());
}

// A stored index the lists no longer hold (the level was changed between nights) leaves that card
// where the level put it, says so, and places the others.
TEST_F(KeySpawnerNights, AStoredIndexOutsideItsListLeavesThatCardInPlaceWithAWarning) {
  load(1);
  store.set_int("SpawnIndex2", 7);
  load(2);
  EXPECT_EQ(card(KeyColor::Cyan).transform().position(), glm::vec3(-25, 0, -5));
  EXPECT_EQ(log.count(LogLevel::Warning, "slot 1 stays where the level put it"), 1);
  EXPECT_EQ(card(KeyColor::Red).transform().position(), stored_point(0));
  EXPECT_EQ(puzzle_errors(), 0);
}

}  // namespace
}  // namespace ny::puzzle_test
