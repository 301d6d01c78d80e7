// Reports the launch of the application, the launch of each night and each weapon gained to the
// game's server as form posts, and shows the version on the menu. One instance lives for the
// whole run; a second one, brought by a reloaded scene, removes itself. Answers only reach the log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/net/form.h"
#include "platform/ui/text.h"
#include "telemetry/static_data.h"

namespace ny {

class ServerConnector : public Component {
  NY_COMPONENT(ServerConnector)
 public:
  static inline Ref<ServerConnector> This;

  STORE store = STORE::GOOGLE_PLAY;  // level data; the build's `store` setting wins
  std::string menuSceneName;
  Obj goCanvas;
  Ref<Text> textVersion;

  void API_Launch();
  void API_LaunchLevel(int levelNumber);
  void API_GotWeapon(int weaponNumber);

  // For a day counter whose scene is loading together with the first instance: the creation
  // order inside one load is not fixed, so `This` may not be there yet. The report is kept and
  // sent once the instance has gathered its static data, so the menu's night report is not lost.
  static void launch_level_when_ready(int levelNumber);

  // The address without any "user:password@" part, for the log.
  static std::string without_credentials(const std::string& url);
  // The encoded form with the device identifier's value replaced by "(hidden)", for the log.
  static std::string without_device_id(const std::string& body);

  void created() override;
  void first_run() override;
  void destroyed() override;

  const StaticData& static_data() const { return _staticData; }
  bool has_static_data() const { return _gathered; }

 private:
  // `answered` runs once the request has its answer or its failure (at once when nothing is
  // sent).
  Routine _Request(std::string url, FormFields form, std::function<void()> answered);
  void _Send(const std::string& url, FormFields form, std::function<void()> answered = {});
  void _WhenGathered(std::function<void()> report);
  void _SendHeld();

  StaticData _staticData;
  std::string _launchUrl;
  std::string _launchLevelUrl;
  std::string _gotWeaponUrl;

  bool _gathered = false;
  bool _serverSet = false;                       // the base address is not empty
  bool _toldNotSent = false;                     // the "not sent" line is written once a run
  std::vector<std::function<void()>> _waiting;   // reports asked for before the data was there
  std::vector<std::function<void()>> _launches;  // launch reports asked for before it
  // The server hears of the launch before anything else: until the launch report is answered,
  // the others wait (while a FirstLaunch beside this client has yet to ask for it, too).
  bool _holdForLaunch = false;
  static inline std::vector<int> s_earlyLevels;  // asked for before any instance existed
};

// Sends the launch report when it first runs.
class FirstLaunch : public Component {
  NY_COMPONENT(FirstLaunch)
 public:
  void first_run() override;
  bool asked() const { return asked_; }

 private:
  bool asked_ = false;
};

}  // namespace ny
