// The puzzle's object templates in the game's data folder, as the level check sees them.
#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

TEST(PuzzleTemplates, AreSoundLevelData) {
  Library lib(kGameData);
  test::SceneRig rig;  // lends the scratch worlds the clip and material libraries
  for (const char* name : {"KeyCard", "KeyPickUpSound", "Lock", "Door", "DoorGate"})
    EXPECT_NE(lib.find_template(name), nullptr) << name;
  for (const std::string& e : lib.check_all(&rig.world().services()))
    for (const char* file : {"templates/Key", "templates/Lock", "templates/Door"})
      EXPECT_EQ(e.find(file), std::string::npos) << e;
}

// Door lamps in key colour order on the panel, left to right, each wired to the lock; each card
// wired to its own lamp.
TEST_F(PuzzleYard, TheLockPanelHoldsOneDoorLampPerColourInOrder) {
  load(1);
  float last_x = -1e9f;
  for (KeyColor c : kKeyColors) {
    SCOPED_TRACE(key_color_name(c));
    GameObject& lamp = object(door_lamp_path(c));
    EXPECT_EQ(lock().lamp_object(c).get(), &lamp);
    ColorLamp& cl = lamp.require_component<ColorLamp>();
    EXPECT_TRUE(cl.doorLamp);
    for (KeyColor other : kKeyColors) EXPECT_EQ(cl.has_color(other), other == c);
    EXPECT_GT(lamp.transform().position().x, last_x);
    last_x = lamp.transform().position().x;
    // A card's lamp is a key lamp, and the one the card darkens.
    EXPECT_FALSE(key_lamp(c).doorLamp);
    EXPECT_EQ(component<KeyCard>(card_path(c)).Lamp.at(0).get(), &key_lamp(c).object());
  }
}

}  // namespace
}  // namespace ny::puzzle_test
