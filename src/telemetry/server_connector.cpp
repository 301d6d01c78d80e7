#include "telemetry/server_connector.h"

#include <memory>
#include <utility>

#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/net/http.h"

namespace ny {

NY_REGISTER_COMPONENT(ServerConnector) {
  c.field("store", &ServerConnector::store)
      .field("menuSceneName", &ServerConnector::menuSceneName)
      .field("goCanvas", &ServerConnector::goCanvas)
      .field("textVersion", &ServerConnector::textVersion)
      .op("API_Launch", &ServerConnector::API_Launch);
}

NY_REGISTER_COMPONENT(FirstLaunch) {}

void ServerConnector::created() {
  if (ServerConnector* first = This.get(); first && first != this) {
    world().destroy(object());
    return;
  }
  This = Ref<ServerConnector>(this);
  world().keep_across_loads(object());

  const Settings& settings = this->settings();
  const std::string base = settings.get_string("telemetry.base_address");
  _serverSet = !base.empty();
  _launchUrl = base + "/user-brambleton/launch";
  _launchLevelUrl = base + "/user-brambleton/launch-level";
  _gotWeaponUrl = base + "/user-brambleton/got-weapon";

  if (settings.has("store")) {
    const int configured = settings.get_int("store", 0);
    if (configured == static_cast<int>(STORE::APP_STORE) ||
        configured == static_cast<int>(STORE::GOOGLE_PLAY)) {
      store = static_cast<STORE>(configured);
    } else {
      log_warning(
          "telemetry: the store setting must be 1 (App Store) or 2 (Google Play); "
          "reports name store " +
          std::to_string(static_cast<int>(store)) + " from the level data");
    }
  }
}

void ServerConnector::first_run() {
  if (This.get() != this) return;  // a second instance, already on its way out

  // The version canvas shows after every load, the game scene's too: menuSceneName decides
  // nothing here.
  Ref<ServerConnector> self(this);
  world().on_scene_loaded([self](const std::string&) {
    if (ServerConnector* s = self.get()) s->goCanvas->set_active(true);
  });

  // The device data first: a missing label ends this callback, and must not cost the reports.
  _staticData = gather_static_data(store);
  _gathered = true;

  const auto* launch = object().get_component<FirstLaunch>();
  _holdForLaunch =
      !_launches.empty() || (launch && launch->active_and_enabled() && !launch->asked());
  std::vector<std::function<void()>> launches;
  launches.swap(_launches);
  for (auto& report : launches) report();
  if (!_holdForLaunch) _SendHeld();

  textVersion->set_text("VERSION: " + read_device_facts().appVersion);
}

void ServerConnector::destroyed() {
  if (This.get() == this) This = {};
}

void ServerConnector::launch_level_when_ready(int levelNumber) {
  if (ServerConnector* s = This.get()) {
    s->API_LaunchLevel(levelNumber);
  } else {
    s_earlyLevels.push_back(levelNumber);
  }
}

void ServerConnector::_WhenGathered(std::function<void()> report) {
  if (_gathered && !_holdForLaunch) {
    report();
  } else {
    _waiting.push_back(std::move(report));
  }
}

void ServerConnector::_SendHeld() {
  _holdForLaunch = false;
  std::vector<std::function<void()>> waiting;
  waiting.swap(_waiting);
  for (auto& report : waiting) report();
  std::vector<int> early;
  early.swap(s_earlyLevels);
  for (int level : early) API_LaunchLevel(level);
}

void ServerConnector::API_Launch() {
  Ref<ServerConnector> self(this);
  auto report = [this, self] {
    _Send(_launchUrl,
          {{"store_id", _staticData.storeId},
           {"app_version", _staticData.appVersion},
           {"device_unique_identifier", _staticData.deviceUniqueIdentifier},
           {"device_model", _staticData.deviceModel},
           {"language", _staticData.language}},
          [self] {
            if (ServerConnector* s = self.get(); s && s->_holdForLaunch) s->_SendHeld();
          });
  };
  if (_gathered)
    report();
  else
    _launches.push_back(std::move(report));
}

void ServerConnector::API_LaunchLevel(int levelNumber) {
  _WhenGathered([this, levelNumber] {
    _Send(_launchLevelUrl, {{"device_unique_identifier", _staticData.deviceUniqueIdentifier},
                            {"level_number", std::to_string(levelNumber)}});
  });
}

void ServerConnector::API_GotWeapon(int weaponNumber) {
  _WhenGathered([this, weaponNumber] {
    _Send(_gotWeaponUrl, {{"device_unique_identifier", _staticData.deviceUniqueIdentifier},
                          {"weapon_number", std::to_string(weaponNumber)}});
  });
}

void ServerConnector::_Send(const std::string& url, FormFields form,
                            std::function<void()> answered) {
  if (!_serverSet) {
    if (!_toldNotSent) {
      log_info(
          "telemetry: no server address is set (telemetry.base_address); reports are not "
          "sent");
      _toldNotSent = true;
    }
    if (answered) answered();
    return;
  }
  start_routine(_Request(url, std::move(form), std::move(answered)));
}

// An address as it may be shown: without a "user:password@" part, which would otherwise put the
// password in every log line.
std::string ServerConnector::without_credentials(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const auto host = scheme + 3;
  const auto path = url.find_first_of("/?#", host);
  const auto at = url.rfind('@', path == std::string::npos ? std::string::npos : path);
  if (at == std::string::npos || at < host) return url;
  return url.substr(0, host) + url.substr(at + 1);
}

// The encoded form as it may be logged: the device's identifier is the player's, not the log's.
std::string ServerConnector::without_device_id(const std::string& body) {
  static constexpr std::string_view kField = "device_unique_identifier=";
  std::string out;
  std::size_t at = 0;
  while (at <= body.size()) {
    std::size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    const std::string_view field(body.data() + at, end - at);
    if (!out.empty() || at > 0) out += '&';
    if (field.substr(0, kField.size()) == kField) {
      out += std::string(kField) + "(hidden)";
    } else {
      out += field;
    }
    at = end + 1;
  }
  return out;
}

namespace {
constexpr int kLongestAnswerWaitFrames = 300;
}  // namespace

Routine ServerConnector::_Request(std::string url, FormFields form,
                                  std::function<void()> answered) {
  log_warning(without_credentials(url));
  // The completion runs on the main thread (main-thread queue, step 2 of a frame) and the routine
  // sees it in step 6 of the same frame. Shared, so that a completion arriving after the routine
  // ended with its object still writes into live memory.
  struct Outcome {
    bool done = false;
    HttpResult result;
  };
  auto outcome = std::make_shared<Outcome>();
  const HttpRequestId id =
      service<HttpClient>().post_form(url, form, [outcome](const HttpResult& r) {
        outcome->result = r;
        outcome->done = true;
      });
  if (id == 0) co_return;  // the program is quitting: nothing is sent and nothing will answer
  // Nothing times a transfer out, so a server that never answers would hold back whatever waits
  // for this answer for good: after a few seconds of frames it goes anyway.
  int waited = 0;
  while (!outcome->done) {
    co_await next_frame();
    if (answered && ++waited >= kLongestAnswerWaitFrames) std::exchange(answered, nullptr)();
  }
  if (outcome->result.success) {
    // A server's answer can be of any length: the log shows its start.
    log_warning("Response Text:" + answer_for_log(outcome->result));
  } else {
    log_error(outcome->result.error_text);
    log_error(without_device_id(outcome->result.request_body));
  }
  if (answered) answered();
}

void FirstLaunch::first_run() {
  asked_ = true;
  ServerConnector::This->API_Launch();
}

}  // namespace ny
