// The key colours' values and the colour lamps built on them.
#include <cmath>

#include "puzzle_fixture.h"

namespace ny::puzzle_test {
namespace {

TEST(KeyColorValues, AreTheTableOfEightInSinglePrecision) {
  struct Row {
    KeyColor color;
    const char* name;
    glm::vec4 value;
  };
  const Row rows[] = {
      {KeyColor::Red, "Red", {1, 0, 0, 1}},
      {KeyColor::Orange, "Orange", {1, 0.4f, 0, 1}},
      {KeyColor::Yellow, "Yellow", {1, 0.92156863f, 0.015686275f, 1}},
      {KeyColor::Green, "Green", {0, 1, 0, 1}},
      {KeyColor::Cyan, "Cyan", {0, 1, 1, 1}},
      {KeyColor::Blue, "Blue", {0, 0, 1, 1}},
      {KeyColor::Purple, "Purple", {0.5f, 0, 1, 1}},
      {KeyColor::Pink, "Pink", {1, 0, 1, 1}},
  };
  // The loop indexes rows by the size of kKeyColors, so a difference in length must stop the test
  // before it reads past the end.
  ASSERT_EQ(std::size(rows), kKeyColors.size());
  for (std::size_t i = 0; i < kKeyColors.size(); ++i) {
    // The order counts as well as the values: swapping two colours in kKeyColors fails here.
    EXPECT_EQ(kKeyColors[i], rows[i].color);
    EXPECT_EQ(std::string(key_color_name(rows[i].color)), rows[i].name);
    EXPECT_EQ(key_color_value(rows[i].color), rows[i].value) << rows[i].name;
  }
}

// The floats nearest 235/255 and 4/255: no float lies closer to either fraction.
TEST(KeyColorValues, YellowHoldsTheFloatsNearestItsFractions) {
  const glm::vec4 y = key_color_value(KeyColor::Yellow);
  for (auto [value, exact] : {std::pair{y.y, 235.0 / 255.0}, std::pair{y.z, 4.0 / 255.0}}) {
    // The error is taken in double, since the exact fraction has no float of its own. The two
    // nextafter calls give the neighbouring floats above and below.
    const double error = std::fabs(double(value) - exact);
    EXPECT_LE(error, std::fabs(double(std::nextafter(value, 1.0f)) - exact));
    EXPECT_LE(error, std::fabs(double(std::nextafter(value, 0.0f)) - exact));
  }
  EXPECT_EQ(key_color_value(KeyColor::Orange).y, 0.4f);
}

class ColorLamps : public PuzzleYard {};

TEST_F(ColorLamps, TheYellowLampsGlowWithExactlyTheYellowFloats) {
  load(1);
  // Written out as numbers, so the lamps are not compared with the same table they take their
  // colour from.
  const glm::vec4 yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
  EXPECT_EQ(key_lamp_emission(KeyColor::Yellow), yellow);
  EXPECT_EQ(component<MeshRenderer>(card_path(KeyColor::Yellow) + "/Card")
                .material()
                ->get_color(kColorProperty),
            yellow);
  pick_up(KeyColor::Yellow);
  deliver();
  EXPECT_EQ(door_lamp_emission(KeyColor::Yellow), yellow);
  // The second load shows that the delivered card's lamp is lit again from what was stored.
  load(2);
  EXPECT_EQ(door_lamp_emission(KeyColor::Yellow), yellow);
}

TEST_F(ColorLamps, OnAFreshRunEveryKeyLampGlowsInItsColour) {
  load(1);
  for (KeyColor c : kKeyColors)
    EXPECT_EQ(key_lamp_emission(c), key_color_value(c)) << key_color_name(c);
}

TEST_F(ColorLamps, PickingUpTheGreenCardDarkensItsLampAtOnceAndFromTheNextLoadOn) {
  load(1);
  pick_up(KeyColor::Green);
  EXPECT_EQ(key_lamp_emission(KeyColor::Green), kLampDark);
  load(2);
  EXPECT_EQ(key_lamp_emission(KeyColor::Green), kLampDark);
  // The red lamp is the control: only the picked colour goes dark.
  EXPECT_EQ(key_lamp_emission(KeyColor::Red), glm::vec4(1, 0, 0, 1));
}

TEST_F(ColorLamps, LightOnLightsOnlyDoorLampsAndTheLastSetFlagWins) {
  load(1);
  ColorLamp& key = key_lamp(KeyColor::Red);
  // A key lamp glows on a fresh run, so it is darkened first; only then can LightOn be seen to
  // leave it alone.
  key.LightOff();
  key.LightOn();
  EXPECT_EQ(key_lamp_emission(KeyColor::Red), kLampDark);

  ColorLamp& door = component<ColorLamp>(door_lamp_path(KeyColor::Cyan));
  door.LightOn();
  EXPECT_EQ(door_lamp_emission(KeyColor::Cyan), glm::vec4(0, 1, 1, 1));
  // Cyan stays set, so the lamp now has two flags. Blue comes after cyan in the colour order and
  // decides the colour.
  door.blue = true;
  door.LightOn();
  EXPECT_EQ(door_lamp_emission(KeyColor::Cyan), glm::vec4(0, 0, 1, 1));
  door.LightOff();
  EXPECT_EQ(door_lamp_emission(KeyColor::Cyan), kLampDark);
}

}  // namespace
}  // namespace ny::puzzle_test
