// The player's options as a night plays them: invert Y turns the mouse's pitch the other way,
// the field of view reaches the camera, and a rebound action answers to its new key only.
#include <gtest/gtest.h>

#include <fstream>
#include <glm/geometric.hpp>

#include "flow/control_hint.h"
#include "flow/night_app.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/ui/text.h"
#include "player/first_person_controller.h"
#include "puzzle/color_lamp.h"
#include "puzzle/inventory.h"
#include "puzzle/key_card.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

// A night whose options file (beside its store) holds `options`.
std::function<void(const std::string&)> with_options(const nlohmann::json& options) {
  return [options](const std::string& store) {
    std::ofstream(std::filesystem::path(store).parent_path() / "options.json") << options.dump();
  };
}

// How far the camera's view turns up (degrees) when the mouse moves down by `dy`.
float pitch_up_after(NightApp& s, float dy) {
  Transform& cam = s.object("Player/FirstPersonCharacter").transform();
  const float before = cam.forward().y;
  for (int i = 0; i < 5; ++i) s.move_mouse(0, dy);
  return glm::degrees(std::asin(std::clamp(cam.forward().y, -1.f, 1.f)) -
                      std::asin(std::clamp(before, -1.f, 1.f)));
}

}  // namespace

TEST(PlayerOptionsInPlay, InvertYTurnsTheMousePitchTheOtherWayAndTheFieldOfViewReachesTheCamera) {
  NightApp plain;
  NightApp inverted(with_options({{"invert_y", true}, {"field_of_view", 95}}));
  const float plain_turn = pitch_up_after(plain, 8);
  const float inverted_turn = pitch_up_after(inverted, 8);
  EXPECT_GT(std::abs(plain_turn), 1.0f);
  EXPECT_NEAR(inverted_turn, -plain_turn, 0.2f);

  auto fov = [](NightApp& s) {
    return s.object("Player/FirstPersonCharacter").require_component<Camera>().field_of_view;
  };
  EXPECT_NEAR(fov(plain), 60.f, 0.01f);
  EXPECT_NEAR(fov(inverted), 95.f, 0.01f);
}

TEST(PlayerOptionsInPlay, AReboundActionAnswersToItsNewKeyAndNotToItsOldOne) {
  NightApp s(with_options({{"bindings", {{"flashlight", "G"}}}}));
  Light& lamp = s.object("Player/FirstPersonCharacter").require_component<Light>();
  ASSERT_TRUE(lamp.enabled());
  s.app.press(Key::F);
  EXPECT_TRUE(lamp.enabled()) << "F no longer switches it";
  s.app.press(Key::G);
  EXPECT_FALSE(lamp.enabled());
}

TEST(PlayerOptionsInPlay, WithSprintToggleOnePressRunsUntilTheNextPressOrAStop) {
  NightApp s(with_options({{"sprint_toggle", true}}));
  auto& fpc = s.on_player<FirstPersonController>();
  // The player's pace over the last 0.3 s, metres a second along the ground.
  const auto pace = [&] {
    const glm::vec3 a = s.player().transform().position();
    s.run_for(0.3);
    const glm::vec3 b = s.player().transform().position();
    return glm::length(glm::vec2(b.x - a.x, b.z - a.z)) / 0.3f;
  };
  s.app.next_frame_input([](Input& in) { in.on_key(Key::W, true); });
  s.run_for(0.3);
  EXPECT_TRUE(fpc.m_IsWalking);
  EXPECT_NEAR(pace(), fpc.walkspeed, 0.3f);
  s.app.press(Key::LeftShift);  // down and up: the run goes on with the key up
  s.run_for(0.2);
  EXPECT_FALSE(fpc.m_IsWalking);
  EXPECT_NEAR(pace(), fpc.sprintspeed, 0.3f);
  const float drained = fpc.SprintBar;
  EXPECT_LT(drained, 100.f) << "the bar drains while running";
  s.app.press(Key::LeftShift);  // the second press ends the run
  s.run_for(0.2);
  EXPECT_TRUE(fpc.m_IsWalking);
  EXPECT_NEAR(pace(), fpc.walkspeed, 0.3f) << "back to walking pace";
  EXPECT_GT(fpc.SprintBar, drained) << "and the bar refills";
  // Started again, then the player stops: the run ends with the stop.
  s.app.press(Key::LeftShift);
  s.run_for(0.1);
  EXPECT_FALSE(fpc.m_IsWalking);
  s.app.next_frame_input([](Input& in) { in.on_key(Key::W, false); });
  s.run_for(0.8);  // the walk axis eases back to rest
  s.app.next_frame_input([](Input& in) { in.on_key(Key::W, true); });
  s.run_for(0.3);
  EXPECT_TRUE(fpc.m_IsWalking);

  // Without the option the run lasts as long as the key is held.
  NightApp hold;
  auto& plain = hold.on_player<FirstPersonController>();
  hold.app.next_frame_input([](Input& in) { in.on_key(Key::W, true); });
  hold.app.press(Key::LeftShift);
  hold.run_for(0.3);
  EXPECT_TRUE(plain.m_IsWalking);
}

TEST(PlayerOptionsInPlay, ColourNamesNameTheCardInHandAndTheCardOrLampInView) {
  NightApp s(with_options({{"colour_names", true}}));
  auto shown = [&](const char* which) {
    return s.object(std::string("Canvas/ColourNames/") + which).require_component<Text>().text();
  };
  auto& inv = s.on_player<Inventory>();
  inv.KeyInHand = 1;
  inv.Red = 1;
  s.frame();
  EXPECT_EQ(shown("InHand"), "RED CARD");

  // A key card set down 3 m in front of the eye.
  KeyCard* card = nullptr;
  s.world().for_each_component<KeyCard>([&](KeyCard& k) {
    if (!card) card = &k;
  });
  ASSERT_NE(card, nullptr);
  const Transform& eye = s.object("Player/FirstPersonCharacter").transform();
  card->object().transform().set_position(eye.position() + eye.forward() * 3.0f);
  s.frame();
  std::string colour;
  for (KeyColor c : kKeyColors)
    if (card->has_color(c)) colour = key_color_name(c);
  for (char& ch : colour) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(shown("InView"), colour + " CARD");

  // A key lamp set down nearer still, in the same line: it is the one named.
  ColorLamp* lamp = nullptr;
  s.world().for_each_component<ColorLamp>([&](ColorLamp& l) {
    if (!lamp && !l.doorLamp) lamp = &l;
  });
  ASSERT_NE(lamp, nullptr);
  lamp->object().transform().set_position(eye.position() + eye.forward() * 2.0f);
  s.frame();
  std::string lamp_colour;
  for (KeyColor c : kKeyColors)
    if (lamp->has_color(c)) lamp_colour = key_color_name(c);
  for (char& ch : lamp_colour) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(shown("InView"), lamp_colour + " LAMP");

  // Without the option nothing is named.
  NightApp plain;
  plain.on_player<Inventory>().KeyInHand = 1;
  plain.on_player<Inventory>().Red = 1;
  plain.frame();
  EXPECT_EQ(plain.object("Canvas/ColourNames/InHand").require_component<Text>().text(), "");
}

TEST(PlayerOptionsInPlay, TheUseHintNamesTheBoundKeyOrTheGamepadsButton) {
  NightApp s(with_options({{"bindings", {{"action", "R"}}}}));
  auto hint = [&] {
    GameObject* label = nullptr;
    s.world().for_each_component<ControlHint>([&](ControlHint& h) { label = &h.object(); }, true);
    return label ? label->require_component<Text>().text() : std::string("(no hint)");
  };
  // Shown as it is when the player reaches a card.
  s.object("Canvas/Hints/ActionHint").set_active(true);
  s.frame();
  EXPECT_EQ(hint(), "R  —  use");
  s.app.next_frame_input([](Input& in) { in.on_pad(Control::of(Key::E), true); });
  s.frame();
  EXPECT_EQ(hint(), "A  —  use");
}

TEST(PlayerOptionsInPlay, CaptionsNameTheSoundsThatMatterAndTheSideTheyComeFrom) {
  auto play_horn_on_the_right = [](NightApp& s) {
    const Transform& eye = s.object("Player/FirstPersonCharacter").transform();
    GameObject& horn = s.world().create_object("TestHorn");
    horn.transform().set_position(eye.position() + eye.right() * 8.0f);
    auto& src = horn.add_component<AudioSource>();
    src.spatial = true;
    src.play_one_shot(s.world().service<ClipLibrary>().get("train_horn"));
    s.frame();
  };
  auto caption = [](NightApp& s) {
    return s.object("Canvas/Captions/Lines").require_component<Text>().text();
  };
  const std::string horn = "[Train horn, right]";
  NightApp on(with_options({{"captions", true}}));
  play_horn_on_the_right(on);
  EXPECT_NE(caption(on).find(horn), std::string::npos) << caption(on);
  on.run_for(3.0);
  EXPECT_EQ(caption(on).find(horn), std::string::npos) << "a blast is captioned for a few seconds";

  NightApp off;
  play_horn_on_the_right(off);
  EXPECT_EQ(caption(off), "");
}
