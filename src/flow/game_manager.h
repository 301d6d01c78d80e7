// Steers a run across the two scenes: in the menu it clears the run state (keeping the two
// settings), drives the menu, settings and shop panels and starts the game scene with a loading
// bar; in the game scene it pauses and resumes, feeds the look sensitivity into the mouse look,
// and offers restart, try again, back to menu and quit. Escape toggles pause; L wipes the store.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace ny {

class FirstPersonController;

class GameManager : public Component {
  NY_COMPONENT(GameManager)
 public:
  Obj Loading;
  Ref<Slider> LoadBar;
  Obj Settings;
  Ref<Text> CameraSens;  // optional
  Obj SensSlider;
  Obj pauseMenu;
  Obj Controls;  // optional
  Obj Player;
  Obj MenuScreen;
  Obj ShopScreen;
  Obj MoreGames;  // optional: the menu's button, hidden while no store page is set up
  bool paused = false;

  void StartClick();
  Routine LoadAsync();
  void Pause();
  void Resume();
  void Restart();
  Routine restartDelay();
  void TryAgainClick();
  void ToMenu();
  void Exit();
  void SettingsOn();
  void SettingsOff();
  void ShopOn();
  void ShopOff();
  void MoreGamesAndroid();
  void MoreGamesIOS();
  void DeleteAllExceptSttings();

  void created() override;
  void first_run() override;
  void update() override;
  // The window lost its focus: in the game the pause menu opens, as Escape would (a player's
  // option, on by default), so that nothing happens while the player is away.
  void app_pause(bool paused) override;

  float looksens_value() const { return looksens; }
  static std::string format_slider_value(float v);

 private:
  FirstPersonController& controller() const;
  bool in_menu() const;
  void hide_more_games();
  float looksens = 30;
  int Sound = 1;
};

}  // namespace ny
