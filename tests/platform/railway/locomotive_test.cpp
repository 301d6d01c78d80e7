#include "platform/railway/locomotive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/level/library.h"
#include "platform/physics/rigidbody.h"
#include "platform/railway/track_piece.h"
#include "support/scene_rig.h"

namespace ny {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
using nlohmann::json;

json arc(glm::vec2 centre, float radius, float from_deg, float to_deg, int n = 9) {
  json pts = json::array();
  for (int i = 0; i < n; ++i) {
    const float a = glm::radians(from_deg + (to_deg - from_deg) * float(i) / float(n - 1));
    pts.push_back({centre.x + radius * std::cos(a), 0, centre.y + radius * std::sin(a)});
  }
  return pts;
}

json piece(const std::string& name, json points, json next, bool active = true) {
  return {{"name", name},
          {"active", active},
          {"components", {{{"class", "TrackPiece"}, {"points", points}, {"next", next}}}}};
}

json car(const std::string& name, json extra = json::array()) {
  json comps =
      json::array({{{"class", "BoxCollider"}, {"size", {2.8, 3.5, 10}}, {"centre", {0, 1.75, 0}}},
                   {{"class", "Rigidbody"}, {"is_kinematic", true}}});
  for (auto& c : extra) comps.push_back(c);
  return {{"name", name}, {"tag", "Train"}, {"components", comps}};
}

// An oval: South (west to east along z = -20), East (a half circle of radius 20), North (east to
// west), West (a half circle). At South's end a junction: the Siding, a straighter way to
// North's start, or East. The train starts on South with two wagons.
json railway(float max_speed, bool siding_shown, json extra = json::array()) {
  json objects = json::array({
      piece("South", json::array({{-30, 0, -20}, {30, 0, -20}}), {"Siding", "East"}),
      piece("East", arc({30, 0}, 20, -90, 90), {"North"}),
      piece("Siding", json::array({{30, 0, -20}, {38, 0, -12}, {38, 0, 12}, {30, 0, 20}}),
            {"North"}, siding_shown),
      piece("North", json::array({{30, 0, 20}, {-30, 0, 20}}), {"West"}),
      piece("West", arc({-30, 0}, 20, 90, 270), {"South"}),
  });
  json loco = car("Loco", json::array({{{"class", "Locomotive"},
                                        {"max_speed", max_speed},
                                        {"acceleration", 100},
                                        {"track", "South"},
                                        {"distance", 30},
                                        {"wagons", {"Train/Wagon1", "Train/Wagon2"}},
                                        {"coupling_distance", 12}}}));
  objects.push_back(
      {{"name", "Train"}, {"children", json::array({loco, car("Wagon1"), car("Wagon2")})}});
  for (auto& o : extra) objects.push_back(o);
  return {{"objects", objects}};
}

struct Rail {
  test::SceneRig rig;
  Library library{""};
  std::vector<std::string> errors;
  explicit Rail(const json& scene) {
    rig.load_scene("Rail", scene, library, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  GameObject& object(const std::string& path) {
    GameObject* o = rig.world().find_path(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  Locomotive& loco() { return object("Train/Loco").require_component<Locomotive>(); }
  glm::vec3 at(const std::string& path) { return object(path).transform().position(); }
  std::string on() {
    TrackPiece* p = loco().piece();
    return p ? p->object().name() : "";
  }
  void frame() { rig.frame(kFrame); }
  void frames(int n) { rig.frames(n, kFrame); }
};

TEST(Locomotive, HoldsItsMaximumSpeedInMetresPerSecondAlongACurve) {
  Rail r(railway(10, false));
  r.frames(5);  // up to speed on the straight
  // Through the half circle: the distance run each frame, along the rail, is 10 m/s.
  while (r.on() != "East") r.frame();
  double run = 0;
  int frames = 0;
  glm::vec3 last = r.at("Train/Loco");
  while (r.on() == "East" && frames < 1000) {
    r.frame();
    if (r.on() != "East") break;
    run += glm::distance(last, r.at("Train/Loco"));
    last = r.at("Train/Loco");
    ++frames;
  }
  ASSERT_GT(frames, 300) << "the half circle is 63 m long";
  EXPECT_NEAR(run / (frames * double(kFrame)), 10.0, 0.1) << "within 1 %";
  EXPECT_NEAR(r.loco().speed(), 10.0f, 1e-4f);
  // Facing the way it goes.
  const glm::vec3 fwd = r.object("Train/Loco").transform().rotation() * glm::vec3(0, 0, -1);
  const TrackPiece& p = *r.loco().piece();
  EXPECT_GT(glm::dot(fwd, p.direction_at(r.loco().position_on_piece())), 0.99f);
}

TEST(Locomotive, AJunctionSendsTheTrainDownTheShownPieceOnly) {
  Rail r(railway(20, true));
  std::set<std::string> seen;
  for (int i = 0; i < 60 * 12; ++i) {  // two laps and more of about 240 m at 20 m/s
    r.frame();
    seen.insert(r.on());
  }
  EXPECT_TRUE(seen.count("Siding"));
  EXPECT_FALSE(seen.count("East")) << "a hidden piece is never taken";
  // Switched the other way, the siding is never taken again.
  r.object("Siding").set_active(false);
  r.object("East").set_active(true);
  while (r.on() == "Siding") r.frame();
  seen.clear();
  for (int i = 0; i < 60 * 12; ++i) {
    r.frame();
    seen.insert(r.on());
  }
  EXPECT_TRUE(seen.count("East"));
  EXPECT_FALSE(seen.count("Siding"));
}

TEST(Locomotive, WagonsKeepTheirCouplingAndTheLocomotivesRouteThroughAJunction) {
  Rail r(railway(15, true));
  // Until the locomotive is on the siding; then the junction is switched behind it.
  while (r.on() != "Siding") r.frame();
  r.object("Siding").set_active(false);
  r.object("East").set_active(true);
  const TrackPiece& siding = r.object("Siding").require_component<TrackPiece>();
  float worst_gap = 0, longest = 0;
  bool wagon_on_siding = false;
  for (int i = 0; i < 150; ++i) {
    r.frame();
    const glm::vec3 l = r.at("Train/Loco"), a = r.at("Train/Wagon1"), b = r.at("Train/Wagon2");
    for (float d : {glm::distance(l, a), glm::distance(a, b)}) {
      worst_gap = std::max(worst_gap, 12.0f - d);
      longest = std::max(longest, d);
    }
    // The last wagon is on the siding's rails while it passes it, though it is hidden now.
    for (const glm::vec3& s : siding.samples())
      if (glm::distance(s, b) < 0.3f && s.x > 33) wagon_on_siding = true;
  }
  EXPECT_LE(longest, 12.0f + 1e-3f) << "a coupling never stretches";
  EXPECT_LT(worst_gap, 1.5f) << "a chord across the siding's bends is shorter, no more";
  EXPECT_TRUE(wagon_on_siding) << "the wagons follow the locomotive's route";
}

// A train put down near the start of its piece has its wagons on the rails that lead into it,
// a coupling apart, not piled up at the piece's start.
TEST(Locomotive, AtTheStartOfItsPieceItsWagonsStandOnTheRailsLeadingIntoIt) {
  json scene = railway(0, false);
  for (auto& o : scene["objects"])
    if (o["name"] == "Train") o["children"][0]["components"][2]["distance"] = 3;
  Rail r(scene);
  r.frames(2);
  const glm::vec3 l = r.at("Train/Loco"), a = r.at("Train/Wagon1"), b = r.at("Train/Wagon2");
  EXPECT_NEAR(l.x, -27.0f, 0.1f);
  EXPECT_NEAR(glm::distance(l, a), 12.0f, 0.8f) << "a chord of the curve behind it";
  EXPECT_NEAR(glm::distance(a, b), 12.0f, 0.8f);
  EXPECT_GT(a.z, -20.0f + 1.0f) << "on the West curve, which leads into South";
  EXPECT_LT(a.x, -30.0f);
  EXPECT_LT(b.x, a.x) << "further round it";
  EXPECT_TRUE(r.errors.empty());
}

TEST(Locomotive, AHiddenTrainKeepsItsPlaceAndGoesOnFromItWhenShown) {
  Rail r(railway(10, false));
  r.frames(30);
  const glm::vec3 before = r.at("Train/Loco");
  const double run = r.loco().odometer();
  r.object("Train").set_active(false);
  r.frames(120);
  EXPECT_EQ(r.at("Train/Loco"), before);
  r.object("Train").set_active(true);
  r.frame();
  EXPECT_NEAR(glm::distance(r.at("Train/Loco"), before), 10.0f * kFrame, 1e-3f);
  EXPECT_NEAR(r.loco().odometer() - run, 10.0 * kFrame, 1e-4);
}

// Records what enters and leaves its trigger volume.
class TriggerLog : public Component {
  NY_COMPONENT(TriggerLog)
 public:
  std::vector<std::string> seen;
  void trigger_enter(Component& other) override {
    seen.push_back("enter " + other.object().name() + " " + other.object().tag());
  }
  void trigger_leave(Component& other) override {
    seen.push_back("leave " + other.object().name() + " " + other.object().tag());
  }
};

TEST(Locomotive, ATrainThroughATriggerVolumeReportsOneEnterAndOneLeavePerCar) {
  Rail r(railway(
      10, false,
      json::array({{{"name", "Gate"},
                    {"position", {0, 1, 20}},
                    {"components",
                     {{{"class", "BoxCollider"}, {"size", {2, 2, 6}}, {"is_trigger", true}}}}}})));
  TriggerLog& log = r.object("Gate").add_component<TriggerLog>();
  // 123 m to the gate and 24 m of wagons at 10 m/s: past it once, and far from a second time.
  for (int i = 0; i < 60 * 17; ++i) r.frame();
  EXPECT_EQ(log.seen, (std::vector<std::string>{"enter Loco Train", "leave Loco Train",
                                                "enter Wagon1 Train", "leave Wagon1 Train",
                                                "enter Wagon2 Train", "leave Wagon2 Train"}));
}

TEST(Locomotive, ACarPushesThePlayerAsideAndDoesNotStop) {
  Rail r(railway(
      6, false,
      json::array({{{"name", "Ground"},
                    {"position", {0, -0.2, 0}},
                    {"components", {{{"class", "BoxCollider"}, {"size", {200, 0.4, 200}}}}}},
                   {{"name", "Player"},
                    {"tag", "Player"},
                    {"position", {10, 0, -20}},
                    {"components",
                     {{{"class", "CharacterController"},
                       {"radius", 0.4},
                       {"height", 1.8},
                       {"centre", {0, 0.9, 0}}}}}}})));
  // The player stands on the rails 10 m ahead; every car passes, none through them.
  bool met = false;
  for (int i = 0; i < 60 * 10; ++i) {
    r.frame();
    const glm::vec3 p = r.at("Player");
    for (const char* c : {"Train/Loco", "Train/Wagon1", "Train/Wagon2"}) {
      if (std::abs(r.at(c).x - p.x) > 5 + 0.4f - 0.05f) continue;
      met = true;
      EXPECT_GE(std::abs(p.z + 20), 1.4f + 0.4f) << c << " is through the player at frame " << i;
    }
  }
  EXPECT_TRUE(met);
  EXPECT_NEAR(r.loco().speed(), 6.0f, 1e-3f);
  EXPECT_GT(r.loco().odometer(), 50.0) << "it did not stop";
}

}  // namespace
}  // namespace ny
