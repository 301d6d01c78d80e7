#include "telemetry/server_connector.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/app_info.h"
#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/world.h"
#include "platform/core/world_internals.h"
#include "platform/level/settings_reader.h"
#include "platform/net/http.h"
#include "platform/net/local_servers.h"
#include "support/scene_rig.h"
#include "support/scoped_env.h"

extern char** environ;

namespace ny {
namespace {

using namespace std::chrono_literals;
using test::RecordingServer;
using test::RefusingPort;
using test::Reply;
using test::SeenRequest;
using test::SilentServer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

constexpr float kFrame = 1.0f / 60.0f;

DeviceFacts test_device() {
  // A model with a space, an ampersand, an equals sign and a non-ASCII letter: all four must
  // survive the form encoding.
  return {"0.1.0", "dev-42", "Pixel 7 Pro ü & co=1", "English"};
}

const char* const kLaunchBody =
    "store_id=2&app_version=0.1.0&device_unique_identifier=dev-42&device_model=Pixel+7+Pro+%C3%"
    "BC+%26+co%3D1&language=English";

// Stands in for the day counter: asks for the night report when it is created.
class NightReporter : public Component {
  NY_COMPONENT(NightReporter)
 public:
  int night = 1;
  void created() override { ServerConnector::launch_level_when_ready(night); }
};

struct SceneParts {
  STORE level_store = STORE::GOOGLE_PLAY;
  bool first_launch = false;
  std::vector<int> nights_before;  // night reporters created before the client
  std::vector<int> nights_after;   // and after it
};

// The objects the telemetry client needs in a scene: the client with its version canvas and
// label, optionally FirstLaunch beside it and day-counter stand-ins around it.
World::SceneBuilder scene_with_client(SceneParts parts) {
  return [parts](World& w) {
    for (int night : parts.nights_before)
      w.create_detached("DayCounterBefore").add_component<NightReporter>().night = night;
    GameObject& root = w.create_detached("ServerConnector");
    auto& client = root.add_component<ServerConnector>();
    GameObject& canvas = w.create_detached("VersionCanvas", &root);
    GameObject& label = w.create_detached("Version", &canvas);
    Text& text = label.add_component<Text>();
    client.store = parts.level_store;
    client.menuSceneName = "Menu";
    client.goCanvas = canvas.handle();
    client.textVersion = Ref<Text>(&text);
    if (parts.first_launch) root.add_component<FirstLaunch>();
    for (int night : parts.nights_after)
      w.create_detached("DayCounterAfter").add_component<NightReporter>().night = night;
    return true;
  };
}

class TelemetryTest : public testing::Test {
 protected:
  void SetUp() override {
    set_device_facts_source(test_device);
    fresh_world();
    point_at(server_.url(""), 2);
  }
  void TearDown() override {
    http_->shutdown();
    set_device_facts_source({});
  }
  // A new world with its own HTTP client (its settings are set again with point_at).
  void fresh_world() {
    if (http_) http_->shutdown();
    http_.reset();
    rig_ = std::make_unique<test::SceneRig>();
    http_ = std::make_unique<HttpClient>(rig_->world().main_queue_ptr());
    rig_->world().services().lend(*http_);
  }

  void point_at(const std::string& base, std::optional<int> store) {
    nlohmann::json j = {{"telemetry", {{"base_address", base}}}};
    if (store) j["store"] = *store;
    rig_->settings = settings_from_json(j);
  }

  World& world() { return rig_->world(); }
  ServerConnector& load(const std::string& name, SceneParts parts = {}) {
    WorldInternals::load_scene_now(world(), name, scene_with_client(std::move(parts)));
    ServerConnector* client = ServerConnector::This.get();
    if (!client) throw std::runtime_error("no telemetry client after the load");
    return *client;
  }
  void frame() { rig_->frame(kFrame); }
  // Runs frames until `done` holds; false after 10 s (a guard against hanging, not a timing
  // check).
  bool frames_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  int answers() const {
    return log_.count(LogLevel::Warning, "Response Text:") +
           static_cast<int>(log_.lines(LogLevel::Error).size()) / 2;
  }
  bool frames_until_answers(int n) {
    return frames_until([&] { return answers() >= n; });
  }
  std::vector<std::string> bodies_seen() const {
    std::vector<std::string> out;
    for (const SeenRequest& s : server_.seen()) out.push_back(s.path + " " + s.body);
    return out;
  }

  RecordingServer server_;
  LogCapture log_;
  std::unique_ptr<test::SceneRig> rig_;
  std::unique_ptr<HttpClient> http_;  // goes before the world whose queue it posts to
};

TEST_F(TelemetryTest, EachReportPostsItsFieldsInOrderToItsOwnEndpointWhileTheOthersAreInFlight) {
  server_.set_reply("/user-brambleton/launch", Reply{200, "launch noted", {}});
  server_.set_reply("/user-brambleton/launch-level", Reply{200, "night noted", {}});
  server_.set_reply("/user-brambleton/got-weapon", Reply{200, "weapon noted", {}});
  server_.hold_until(3);  // no answer until all three are there at once

  ServerConnector& client = load("Menu");
  frame();
  ASSERT_TRUE(client.has_static_data());
  client.API_Launch();
  client.API_LaunchLevel(3);
  client.API_GotWeapon(5);  // what the weapon upgrade sends after its fourth upgrade
  ASSERT_TRUE(frames_until_answers(3));

  EXPECT_EQ(server_.max_waiting(), 3);
  EXPECT_THAT(bodies_seen(),
              UnorderedElementsAre(
                  std::string("/user-brambleton/launch ") + kLaunchBody,
                  "/user-brambleton/launch-level device_unique_identifier=dev-42&level_number=3",
                  "/user-brambleton/got-weapon device_unique_identifier=dev-42&weapon_number=5"));
  for (const SeenRequest& s : server_.seen()) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.target, s.path) << "no query is added";
    EXPECT_EQ(s.headers.count("Cookie"), 0u);
    auto type = s.headers.find("Content-Type");
    ASSERT_NE(type, s.headers.end());
    EXPECT_EQ(type->second, "application/x-www-form-urlencoded");
  }
  // The server's own form decoder reads back exactly what the game meant.
  for (const SeenRequest& s : server_.seen()) {
    if (s.path != "/user-brambleton/launch") continue;
    EXPECT_EQ(s.form.find("device_model")->second, "Pixel 7 Pro ü & co=1");
  }

  // Each endpoint as its report starts; the answers in whatever order the server sent them.
  const std::string base = server_.url("");
  const auto warnings = log_.lines(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(warnings.begin(), warnings.begin() + 3),
              ElementsAre(base + "/user-brambleton/launch", base + "/user-brambleton/launch-level",
                          base + "/user-brambleton/got-weapon"));
  EXPECT_THAT(std::vector<std::string>(warnings.begin() + 3, warnings.end()),
              UnorderedElementsAre("Response Text:launch noted", "Response Text:night noted",
                                   "Response Text:weapon noted"));
  EXPECT_TRUE(log_.lines(LogLevel::Error).empty());
}

// A server that answers without end once drove a bot run to 8.4 GB and its log to 2 GB: the
// answer is kept to its limit and the log shows its start, marked as cut.
TEST_F(TelemetryTest, AnEndlessAnswerIsLoggedAsItsShortStartMarkedAsCut) {
  server_.set_reply("/user-brambleton/launch", Reply{200, std::string(4096, 'x'), {}, true});
  ServerConnector& client = load("Menu");
  frame();
  client.API_Launch();
  ASSERT_TRUE(frames_until_answers(1));
  EXPECT_EQ(log_.lines(LogLevel::Warning).back(),
            "Response Text:" + std::string(256, 'x') +
                " [cut: 256 bytes shown; the answer ran past 64 KiB and the rest was not read]");
  EXPECT_TRUE(log_.lines(LogLevel::Error).empty());
  EXPECT_TRUE(server_.client_left_early());
}

TEST_F(TelemetryTest, TheLaunchReportNamesTheBuildsStoreAndAKnownLanguageOrUnknown) {
  struct Case {
    std::string what;
    std::optional<int> store_setting;
    STORE level_store;
    std::string language;
    std::string store_id;
    std::string language_sent;
  };
  const std::vector<Case> cases = {
      {"Google Play build", 2, STORE::APP_STORE, "German", "2", "German"},
      {"App Store build", 1, STORE::GOOGLE_PLAY, "English", "1", "English"},
      {"no store setting: the level data's", std::nullopt, STORE::APP_STORE, "English", "1",
       "English"},
      {"a store setting that names no store", 7, STORE::APP_STORE, "English", "1", "English"},
      {"a language the server does not list", 2, STORE::GOOGLE_PLAY, "Swahili", "2", "Unknown"},
      {"no language at all", 2, STORE::GOOGLE_PLAY, "", "2", "Unknown"},
      {"the last named language", 2, STORE::GOOGLE_PLAY, "ChineseTraditional", "2",
       "ChineseTraditional"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    log_.clear();
    point_at(server_.url(""), c.store_setting);
    set_device_facts_source([&c] {
      DeviceFacts f = test_device();
      f.systemLanguage = c.language;
      return f;
    });
    const std::size_t before = server_.seen().size();
    SceneParts parts;
    parts.level_store = c.level_store;
    parts.first_launch = true;
    load("Menu", parts);
    ASSERT_TRUE(frames_until_answers(1));
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().body, "store_id=" + c.store_id +
                                    "&app_version=0.1.0&device_unique_identifier=dev-42&device_"
                                    "model=Pixel+7+Pro+%C3%BC+%26+co%3D1&language=" +
                                    c.language_sent);
    const bool bad_setting = c.store_setting && *c.store_setting != 1 && *c.store_setting != 2;
    EXPECT_EQ(log_.count(LogLevel::Warning, "store setting"), bad_setting ? 1 : 0);
  }
}

TEST_F(TelemetryTest, OnThisMachineTheLocaleGivesTheLanguageAndTheDeviceIdIsKept) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ny_telemetry_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "device-id") << "0123456789abcdef0123456789abcdef\n"; }
  // The state folder and the locale are the process's: both go back however the test ends.
  struct StateDirGuard {
    std::string saved = app::state_dir();
    fs::path dir;
    ~StateDirGuard() {
      app::set_state_dir(saved);
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } state_dir_guard{app::state_dir(), dir};
  app::set_state_dir(dir.string());
  ny::test::ScopedEnv lc_all("LC_ALL", nullptr);
  set_device_facts_source({});

  struct Case {
    const char* locale;
    const char* language;
  };
  for (const Case& c : {Case{"sw_KE.UTF-8", "Unknown"}, Case{"pt_BR.UTF-8", "Portuguese"},
                        Case{"zh_TW.UTF-8", "ChineseTraditional"}}) {
    SCOPED_TRACE(c.locale);
    lc_all.set(c.locale);
    const StaticData data = gather_static_data(STORE::GOOGLE_PLAY);
    EXPECT_EQ(data.storeId, "2");
    EXPECT_EQ(data.appVersion, app::version());
    EXPECT_EQ(data.deviceUniqueIdentifier, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(data.deviceModel.empty());
    EXPECT_EQ(data.language, c.language);
  }
}

TEST_F(TelemetryTest, AFailedReportWritesExactlyTheErrorTextAndTheEncodedBodyAsTwoErrors) {
  RefusingPort refusing;
  struct Case {
    std::string what;
    std::string base;
    std::string first_error;  // what the first error line holds
    bool exact;
  };
  server_.set_reply("/user-brambleton/got-weapon", Reply{500, "boom", {}});
  const std::vector<Case> cases = {
      {"HTTP 500", server_.url(""), "HTTP/1.1 500 Internal Server Error", true},
      {"connection refused", refusing.url(""), "onnect", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    log_.clear();
    point_at(c.base, 2);
    ServerConnector& client = load("GameScene 1");
    frame();
    client.API_GotWeapon(5);
    ASSERT_TRUE(frames_until_answers(1));
    for (int i = 0; i < 5; ++i) frame();

    const auto errors = log_.lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    if (c.exact) {
      EXPECT_EQ(errors[0], c.first_error);
    } else {
      EXPECT_THAT(errors[0], HasSubstr(c.first_error));
    }
    EXPECT_EQ(errors[1], "device_unique_identifier=(hidden)&weapon_number=5")
        << "the encoded body, without the device's identifier";
    EXPECT_EQ(log_.lines(LogLevel::Warning),
              std::vector<std::string>{c.base + "/user-brambleton/got-weapon"})
        << "the endpoint and nothing else: no Response Text line";
  }
}

TEST(TelemetryAddress, AFormIsLoggedWithoutTheDeviceIdentifier) {
  const std::pair<const char*, const char*> cases[] = {
      {"store_id=2&device_unique_identifier=dev-42&language=English",
       "store_id=2&device_unique_identifier=(hidden)&language=English"},
      {"device_unique_identifier=dev-42", "device_unique_identifier=(hidden)"},
      {"a_device_unique_identifier=x&b=", "a_device_unique_identifier=x&b="},
      {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ServerConnector::without_device_id(in), out);
}

TEST(TelemetryAddress, AnAddressIsLoggedWithoutItsCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:secret@example.com/user-brambleton/launch",
       "https://example.com/user-brambleton/launch"},
      {"http://secret@127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"https://example.com/a@b", "https://example.com/a@b"},  // an @ in the path is the path's
      {"http://example.com", "http://example.com"},
      {"not a url", "not a url"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ServerConnector::without_credentials(in), out);
}

TEST_F(TelemetryTest, WithNoServerAddressNothingIsSentAndOneLineSaysSo) {
  point_at("", 2);
  ServerConnector& client = load("Menu", SceneParts{STORE::GOOGLE_PLAY, true, {}, {}});
  for (int i = 0; i < 3; ++i) frame();
  client.API_LaunchLevel(1);
  client.API_GotWeapon(2);
  for (int i = 0; i < 30; ++i) frame();

  EXPECT_TRUE(server_.seen().empty());
  EXPECT_EQ(log_.count(LogLevel::Info, "not sent"), 1);
  EXPECT_TRUE(log_.lines(LogLevel::Warning).empty());
  EXPECT_TRUE(log_.lines(LogLevel::Error).empty());
  EXPECT_EQ(client.running_routines(), 0);
}

TEST_F(TelemetryTest, NightReportsAskedForBeforeTheDataIsGatheredAreSentOnceItIs) {
  // The menu's very first load: one day counter is created before the client (no instance yet),
  // one after it (an instance without its data), and FirstLaunch asks in the same first frame.
  SceneParts parts;
  parts.first_launch = true;
  parts.nights_before = {1};
  parts.nights_after = {2};
  ServerConnector& client = load("Menu", parts);
  EXPECT_FALSE(client.has_static_data());
  EXPECT_TRUE(server_.seen().empty());

  ASSERT_TRUE(frames_until_answers(3));
  EXPECT_THAT(bodies_seen(),
              UnorderedElementsAre(
                  std::string("/user-brambleton/launch ") + kLaunchBody,
                  "/user-brambleton/launch-level device_unique_identifier=dev-42&level_number=1",
                  "/user-brambleton/launch-level device_unique_identifier=dev-42&level_number=2"));
  // The launch reaches the server first: the night reports wait for its answer.
  EXPECT_EQ(bodies_seen().front(), std::string("/user-brambleton/launch ") + kLaunchBody);

  // Kept once, sent once: later frames send nothing more.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(server_.seen().size(), 3u);
}

TEST_F(TelemetryTest, ASecondInstanceFromAReloadedSceneGoesAndTheFirstKeepsItsDataAndReports) {
  SceneParts parts;
  parts.first_launch = true;
  ServerConnector& first = load("Menu", parts);
  ASSERT_TRUE(frames_until_answers(1));
  const Ref<ServerConnector> first_ref(&first);
  Text* label = first.textVersion.get();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "VERSION: 0.1.0");

  // The scene comes back on another device's word; the first instance must not ask again.
  set_device_facts_source([] {
    DeviceFacts f = test_device();
    f.deviceUniqueIdentifier = "someone-else";
    return f;
  });
  // A night report started in the frame of the switch is held by the server until the next one
  // arrives, after the switch, and still completes on the kept instance.
  server_.hold_until(3);
  first.API_LaunchLevel(4);
  world().request_scene("Menu", scene_with_client(parts));
  frame();
  for (int i = 0; i < 5; ++i) frame();

  EXPECT_EQ(ServerConnector::This, first_ref);
  EXPECT_EQ(world().find_components<ServerConnector>(true).size(), 1u);
  EXPECT_EQ(world().find_components<FirstLaunch>(true).size(), 1u);
  EXPECT_EQ(first.static_data().deviceUniqueIdentifier, "dev-42");

  first.API_LaunchLevel(5);
  ASSERT_TRUE(frames_until_answers(3));
  const auto seen = bodies_seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::string("/user-brambleton/launch ") + kLaunchBody);
  EXPECT_THAT(std::vector<std::string>(seen.begin() + 1, seen.end()),
              UnorderedElementsAre(
                  "/user-brambleton/launch-level device_unique_identifier=dev-42&level_number=4",
                  "/user-brambleton/launch-level device_unique_identifier=dev-42&level_number=5"))
      << "one launch report in all, and the night reports carry the first device's id";
  EXPECT_TRUE(log_.lines(LogLevel::Error).empty());
}

TEST_F(TelemetryTest, TheVersionCanvasShowsAfterEveryLoad) {
  ServerConnector& client = load("Menu");
  frame();
  GameObject* canvas = client.goCanvas.get();
  ASSERT_NE(canvas, nullptr);
  for (const char* scene : {"GameScene 1", "Menu", "GameScene 1"}) {
    SCOPED_TRACE(scene);
    canvas->set_active(false);
    world().request_scene(scene, [](World& w) {
      w.create_detached("Floor");
      return true;
    });
    frame();
    EXPECT_TRUE(canvas->active_self());
    EXPECT_EQ(client.textVersion->text(), "VERSION: 0.1.0");
  }
}

TEST_F(TelemetryTest, TheAnswerReachesTheLogInsideAFrameOnTheMainThread) {
  ServerConnector& client = load("Menu");
  frame();
  client.API_LaunchLevel(1);
  // The server answers and the worker hands the completion over, with no frame running.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (world().main_queue().pending() == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  // Queuing the completion is the worker's last act for the request: from here on only a frame
  // may handle the answer, and none has run.
  ASSERT_GE(world().main_queue().pending(), 1u);
  EXPECT_EQ(log_.count(LogLevel::Warning, "Response Text:"), 0)
      << "the answer was handled off the frame loop";
  EXPECT_EQ(client.running_routines(), 1) << "the report still waits for its frame";

  // The frame drains the queue on this thread and the routine resumes in that same frame.
  ASSERT_TRUE(frames_until_answers(1));
  EXPECT_EQ(log_.count(LogLevel::Warning, "Response Text:"), 1);
  EXPECT_EQ(client.running_routines(), 0);
}

TEST_F(TelemetryTest, AServerThatNeverAnswersDoesNotHoldUpTheFrameLoop) {
  SilentServer silent;
  point_at(silent.url(""), 2);
  ServerConnector& client = load("GameScene 1");
  frame();
  client.API_LaunchLevel(1);
  client.API_GotWeapon(2);
  ASSERT_TRUE(frames_until([&] { return silent.accepted() == 2; }));
  const long frame_before = world().time().frame;
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_EQ(world().time().frame, frame_before + 120);
  EXPECT_EQ(client.running_routines(), 2) << "both reports still wait, the frames running on";
  EXPECT_EQ(answers(), 0);
}

// ---- quitting with reports in flight, in a process of its own ----

// Runs in the child only: a client posting to a server that never answers, frames running until
// the parent says quit; then the test returns and the process ends the way the game's does.
TEST(TelemetryQuitChild, ReportsToASilentServerThenQuits) {
  const char* base = std::getenv("NY_TELEMETRY_QUIT_CHILD");
  if (!base) GTEST_SKIP() << "run by TelemetryQuit only";
  set_device_facts_source(test_device);
  test::SceneRig rig;
  rig.settings = settings_from_json(nlohmann::json{{"telemetry", {{"base_address", base}}}});
  HttpClient http(rig.world().main_queue_ptr());
  rig.world().services().lend(http);
  World& w = rig.world();
  WorldInternals::load_scene_now(w, "Menu",
                                 scene_with_client(SceneParts{STORE::GOOGLE_PLAY, true, {1}, {}}));
  rig.frame(kFrame);
  ServerConnector::This->API_GotWeapon(2);
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    rig.frame(kFrame);
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 1) > 0 || std::chrono::steady_clock::now() > give_up) break;
  }
  EXPECT_EQ(ServerConnector::This->running_routines(), 3);
}

TEST(TelemetryQuit, TheProgramQuitsWithoutWaitingOnAServerThatNeverAnswers) {
  SilentServer silent;
  int to_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back("NY_TELEMETRY_QUIT_CHILD=" + silent.url(""));
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=TelemetryQuitChild.*";
  char* argv[] = {exe.data(), filter.data(), nullptr};

  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);

  // Quit only once all three reports are on the wire and unanswered.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (silent.accepted() < 3 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(silent.accepted(), 3);
  ASSERT_EQ(::write(to_child[1], "q", 1), 1);
  ::close(to_child[1]);

  // Nothing of ours times a transfer out, so a quit that waited on one would never end; the
  // 10 s here only keeps a broken build from hanging the test run.
  int status = 0;
  pid_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the program did not quit: it waited on a transfer the server never answers";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's own checks failed";
}

}  // namespace
}  // namespace ny
