// gen_yard_pursuers: writes the railway and the pursuers into "GameScene 1" and their templates
// into data/templates: the loop around the yard with one siding per sector, its rails, the two
// trains, the switch board and its switches, the sector tracker and zones, the start zone, the
// speed controller and the speed-limiter zones, the webs and the web overlay; and the monster,
// its return point and the effects. Everything else in the scene stays as it is. Run it after
// changing the layout, then bake the navigation mesh again:
//
//   gen_yard_pursuers data && nightyard --bake-navmesh
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level_json.h"
#include "platform/app/engine.h"
#include "platform/core/world.h"
#include "platform/railway/track_piece.h"

namespace {

using namespace level_json;

// ---------------------------------------------------------------- the track

// The loop: a rounded rectangle, x from -72 to 70 and z from -38 to 38, corners of radius 12,
// run anticlockwise seen from above (south side eastwards; +z is south). Each sector's siding
// leaves the loop on a long side and dips about 20 m into its sector, across the ground the
// player walks there, then joins the loop again: where a switch sends the routed train is where
// the player meets it. The dips keep at least 2.2 m (a car's half width and some) from every
// building, container, rake, lamp and card spawn point.
constexpr float kWest = -72, kEast = 70, kSouth = 38, kNorth = -38, kCorner = 12;

// One stretch of track. The points run in the direction of travel with y at 0, and two points mean
// a straight, which rails_of relies on. In next, the loop piece comes before the siding where the
// way forks. shown becomes the object's active flag, so a hidden piece is still written to the
// scene and still gets rails.
struct Piece {
  std::string name;
  std::vector<glm::vec3> points;
  std::vector<std::string> next;
  bool shown = true;
};

// The centre is in plan, so c.y is a world z. Angles go from +x towards +z, so 90 faces south and
// -90 north, and a falling angle runs anticlockwise seen from above. Both ends are included,
// giving seven points: centre (58, 26), radius 12, from 90 to 0 starts at (58, 38) and ends at
// (70, 26), where South2 ends and East begins.
std::vector<glm::vec3> arc(glm::vec2 c, float r, float from_deg, float to_deg) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i <= 6; ++i) {
    const float a = glm::radians(from_deg + (to_deg - from_deg) * float(i) / 6.0f);
    pts.push_back({c.x + r * std::cos(a), 0, c.y + r * std::sin(a)});
  }
  return pts;
}

// The shorter way round from angle `a` to angle `b`, as the end angle to sweep to from `a`.
float sweep_to(float a, float b) {
  while (b - a > 180) b -= 360;
  while (b - a < -180) b += 360;
  return b;
}

// A dip from the loop at (x0, z) to (x1, z) into the yard (`inward` +1 towards +z, -1 towards
// -z), its far straight at z = apex: four quarter turns of radius r, a leg in and a leg out.
std::vector<glm::vec3> dip(float x0, float x1, float z, float inward, float r, float apex) {
  const float d = x1 > x0 ? 1.0f : -1.0f, k = inward;
  const auto deg = [](float dz, float dx) { return glm::degrees(std::atan2(dz, dx)); };
  std::vector<glm::vec3> pts;
  const auto add = [&](glm::vec2 c, float from, float to) {
    for (const glm::vec3& p : arc(c, r, from, sweep_to(from, to)))
      if (pts.empty() || glm::distance(pts.back(), p) > 0.05f) pts.push_back(p);
  };
  add({x0, z + k * r}, deg(-k * r, 0), deg(0, d));
  add({x0 + 2 * d * r, apex - k * r}, deg(0, -d), deg(k, 0));
  add({x1 - 2 * d * r, apex - k * r}, deg(k, 0), deg(0, d));
  add({x1, z + k * r}, deg(0, -d), deg(-k, 0));
  return pts;
}

// Where each sector's siding leaves and joins the loop, and how far in it runs.
struct Dip {
  float from, to, radius, apex;
};
constexpr Dip kDips[4] = {{-50, -2, 6, 16}, {6, 30, 6, 16}, {50, 26, 6, -18}, {-24, -44, 5, -12}};

std::vector<Piece> track() {
  std::vector<Piece> p;
  const float w = kWest + kCorner, e = kEast - kCorner, n = kNorth + kCorner, s = kSouth - kCorner;
  // South side, eastwards: sectors 0 (west half) and 1 (east half).
  const Dip *d0 = &kDips[0], *d1 = &kDips[1], *d2 = &kDips[2], *d3 = &kDips[3];
  p.push_back({"South0", {{w, 0, kSouth}, {d0->from, 0, kSouth}}, {"Loop0", "Siding0"}});
  p.push_back({"Loop0", {{d0->from, 0, kSouth}, {d0->to, 0, kSouth}}, {"South1"}});
  p.push_back(
      {"Siding0", dip(d0->from, d0->to, kSouth, -1, d0->radius, d0->apex), {"South1"}, false});
  p.push_back({"South1", {{d0->to, 0, kSouth}, {d1->from, 0, kSouth}}, {"Loop1", "Siding1"}});
  p.push_back({"Loop1", {{d1->from, 0, kSouth}, {d1->to, 0, kSouth}}, {"South2"}});
  p.push_back(
      {"Siding1", dip(d1->from, d1->to, kSouth, -1, d1->radius, d1->apex), {"South2"}, false});
  p.push_back({"South2", {{d1->to, 0, kSouth}, {e, 0, kSouth}}, {"CornerSE"}});
  p.push_back({"CornerSE", arc({e, s}, kCorner, 90, 0), {"East"}});
  p.push_back({"East", {{kEast, 0, s}, {kEast, 0, n}}, {"CornerNE"}});
  p.push_back({"CornerNE", arc({e, n}, kCorner, 0, -90), {"North0"}});
  // North side, westwards: sectors 2 (east half) and 3 (west half).
  p.push_back({"North0", {{e, 0, kNorth}, {d2->from, 0, kNorth}}, {"Loop2", "Siding2"}});
  p.push_back({"Loop2", {{d2->from, 0, kNorth}, {d2->to, 0, kNorth}}, {"North1"}});
  p.push_back(
      {"Siding2", dip(d2->from, d2->to, kNorth, 1, d2->radius, d2->apex), {"North1"}, false});
  p.push_back({"North1", {{d2->to, 0, kNorth}, {d3->from, 0, kNorth}}, {"Loop3", "Siding3"}});
  p.push_back({"Loop3", {{d3->from, 0, kNorth}, {d3->to, 0, kNorth}}, {"North2"}});
  p.push_back(
      {"Siding3", dip(d3->from, d3->to, kNorth, 1, d3->radius, d3->apex), {"North2"}, false});
  p.push_back({"North2", {{d3->to, 0, kNorth}, {w, 0, kNorth}}, {"CornerNW"}});
  p.push_back({"CornerNW", arc({w, n}, kCorner, -90, -180), {"West"}});
  p.push_back({"West", {{kWest, 0, n}, {kWest, 0, s}}, {"CornerSW"}});
  p.push_back({"CornerSW", arc({w, s}, kCorner, 180, 90), {"South0"}});
  return p;
}

// Makes a scene object with a box mesh. yaw is in degrees about the vertical axis.
json box(const std::string& name, glm::vec3 at, glm::vec3 scale, const std::string& material,
         float yaw = 0) {
  json o = {{"name", name}, {"position", vec(at)}};
  // A yaw of 0 leaves the rotation key out altogether.
  if (yaw != 0) o["rotation"] = vec({0, yaw, 0});
  o["scale"] = vec(scale);
  // The array is spelled out because nlohmann json turns a brace list of string-keyed pairs into
  // an object, while components must stay a list even with one entry. The same applies to the
  // other json::array calls in this tool.
  o["components"] =
      json::array({{{"class", "MeshRenderer"}, {"mesh", "box"}, {"material", material}}});
  return o;
}

// Ballast and two rails along a piece: one length for a straight, short ones round a curve.
json rails_of(ny::TrackPiece& piece, const Piece& p) {
  // The piece must already hold the points of p, since its length and positions are asked of the
  // engine's curve and not worked out here. That keeps the drawn rails on the line the engine
  // itself computes.
  json group = {{"name", p.name}, {"children", json::array()}};
  const float len = piece.length();
  const bool straight = p.points.size() == 2;
  // A curve is cut into spans of roughly 3 units, and at least 2. A corner of radius 12 is about
  // 18.85 long, and 18.85 / 3 rounds to 6 spans.
  const int spans = straight ? 1 : std::max(2, static_cast<int>(std::round(len / 3.0f)));
  for (int i = 0; i < spans; ++i) {
    // Distances are fractions of the whole length, so the end of one span is the start of the next
    // and the chords join up.
    const glm::vec3 a = piece.point_at(len * float(i) / float(spans));
    const glm::vec3 b = piece.point_at(len * float(i + 1) / float(spans));
    // The two ends must differ: a piece of zero length would make this a division by zero and fill
    // the positions with NaN.
    const glm::vec3 d = glm::normalize(b - a);
    // The yaw that turns a box's -z axis to point along the track. Heading east, d is (1, 0, 0)
    // and the yaw comes out as -90; heading north, d is (0, 0, -1) and it is 0.
    const float yaw = glm::degrees(std::atan2(-d.x, -d.z));
    // The horizontal direction to the right of travel: going east it is (0, 0, 1), which is south.
    // RailL is therefore on the left as the train runs, and RailR on the right.
    const glm::vec3 side = glm::normalize(glm::cross(d, glm::vec3(0, 1, 0)));
    // On a curve neighbouring boxes meet at an angle and leave a wedge open on the outer side. The
    // extra 0.15, half at each end, narrows it; a straight has one box and needs none.
    const float l = glm::length(b - a) + (straight ? 0.0f : 0.15f);
    const glm::vec3 mid = (a + b) * 0.5f;
    // The ballast is 0.04 high and centred at 0.02, so it lies on the ground from 0 to 0.04.
    group["children"].push_back(
        box("Ballast" + str(i), mid + glm::vec3(0, 0.02f, 0), {2.8f, 0.04f, l}, "ballast", yaw));
    // A rail 0.14 high centred at 0.1 reaches from 0.03 to 0.17, so its foot is sunk 0.01 into the
    // ballast and no gap shows. The offsets of 0.72 put the rail centres 1.44 apart.
    group["children"].push_back(box("RailL" + str(i), mid - side * 0.72f + glm::vec3(0, 0.1f, 0),
                                    {0.08f, 0.14f, l}, "rail", yaw));
    group["children"].push_back(box("RailR" + str(i), mid + side * 0.72f + glm::vec3(0, 0.1f, 0),
                                    {0.08f, 0.14f, l}, "rail", yaw));
  }
  return group;
}

// ---------------------------------------------------------------- the trains

constexpr int kTrainLayer = 8;  // the trains' cars: their own rays pass through them
// The shed doors' leaves (templates/Door.json): the monster runs through a leaf as it swings
// open in front of it, rather than being pushed aside by it and stuck behind it.
constexpr int kDoorLeafLayer = 9;

// Like box, but without a yaw and with a choice of mesh shape; callers that need a rotation add it
// to the returned object.
json mesh(const std::string& name, glm::vec3 at, glm::vec3 scale, const std::string& material,
          const char* shape = "box") {
  return {{"name", name},
          {"position", vec(at)},
          {"scale", vec(scale)},
          {"components",
           json::array({{{"class", "MeshRenderer"}, {"mesh", shape}, {"material", material}}})}};
}

// Particles: sparks, bits and dust (the engine's ParticleEmitter).
json particles(const std::string& name, glm::vec3 at, json fields) {
  // fields is passed by value, so the class is added to this function's own copy.
  fields["class"] = "ParticleEmitter";
  return {{"name", name}, {"position", vec(at)}, {"components", json::array({fields})}};
}

// Builds one whole train, with -z as its front. start is the name of a track piece and at the
// distance along it: 30 along East, which runs from z 26 to -26, is z -4, and 30 along West is z
// 4.
json train(const std::string& name, const std::string& tag, const std::string& start, float at) {
  // The components find the rays, wagons and sounds by full scene path, so this prefix must match
  // the Trains group that main puts the train into.
  const std::string path = "Trains/" + name;
  json children = json::array({model_object("Model", "locomotive")});
  // Sparks where the wheels grind the rails.
  for (float z : {-3.9f, 3.9f})
    children.push_back(particles(std::string("Sparks") + (z < 0 ? "Front" : "Back"),
                                 {0.75f, 0.15f, z},
                                 {{"rate", 14},
                                  {"lifetime", 0.35f},
                                  {"speed_min", 1.5f},
                                  {"speed_max", 3.5f},
                                  {"spread", 60},
                                  {"size_start", 0.035f},
                                  {"size_end", 0.01f},
                                  {"color_start", {1.0f, 0.85f, 0.45f, 1}},
                                  {"color_end", {0.8f, 0.25f, 0.05f, 1}},
                                  {"max_particles", 24}}));
  // The collider is 11.8 long, so its front face is at z -5.9; the lamp sits 0.1 ahead of it.
  children.push_back({{"name", "Headlight"},
                      {"position", vec({0, 2.0f, -6.0f})},
                      {"components", json::array({{{"class", "Light"},
                                                   {"kind", "spot"},
                                                   {"color", vec({1.0f, 0.92f, 0.7f})},
                                                   {"intensity", 4},
                                                   {"range", 50},
                                                   {"spot_angle", 50},
                                                   {"spot_softness", 0.5f},
                                                   {"shadows", true}}})}});
  // Written looping at volume 0, so it is silent until its volume is raised. The Locomotive
  // component below is given this object's path, so the name must not change on its own. The same
  // goes for Horn.
  children.push_back({{"name", "Rumble"},
                      {"components", json::array({{{"class", "AudioSource"},
                                                   {"clip", "train_rumble"},
                                                   {"loop", true},
                                                   {"volume", 0},
                                                   {"spatial", true},
                                                   {"min_distance", 4},
                                                   {"max_distance", 70}}})}});
  children.push_back({{"name", "Horn"},
                      {"components", json::array({{{"class", "AudioSource"},
                                                   {"clip", "train_horn"},
                                                   {"spatial", true},
                                                   {"min_distance", 8},
                                                   {"max_distance", 120}}})}});
  // The eyes: a fan of rays ahead and to the sides of the cab, at a standing player's chest.
  json rays = json::array();
  // Degrees from straight ahead, positive to the right. The loop below counts to 7, so the two
  // must change together.
  const float fan[] = {-60, -35, -15, 0, 15, 35, 60};
  for (int i = 0; i < 7; ++i) {
    // The origins are spread across the cab front as well as turned: at 35 degrees x is 0.8 *
    // sin(35), about 0.46. The rotation takes the opposite sign because a positive yaw turns -z
    // towards -x, which is left.
    children.push_back({{"name", "Ray" + str(i)},
                        {"position", vec({0.8f * std::sin(glm::radians(fan[i])), 1.3f, -5.2f})},
                        {"rotation", vec({0, -fan[i], 0})}});
    // Scene paths from the root are used here, unlike the spider template, which names its Eye by
    // the bare child name.
    rays.push_back(path + "/Ray" + str(i));
  }
  json wagons = json::array();
  for (int k = 1; k <= 2; ++k) {
    wagons.push_back(path + "/Wagon" + str(k));
    // The layer is set on the wagon as well as on the engine because each has its own collider,
    // and EnemyVision ignores colliders by layer. No position is written for a wagon; the
    // Locomotive gets the list of them. The second wagon is a flatcar on both trains, while the
    // first depends on the tag.
    children.push_back(
        {{"name", "Wagon" + str(k)},
         {"layer", kTrainLayer},
         {"components", json::array({{{"class", "BoxCollider"},
                                      {"size", vec({2.8f, 3.6f, 11.8f})},
                                      {"centre", vec({0, 1.9f, 0})}},
                                     {{"class", "Rigidbody"}, {"is_kinematic", true}}})},
         {"children",
          json::array({model_object(
              "Model", k == 1 ? (tag == "Train" ? "boxcar" : "tankcar") : "flatcar")})}});
  }
  // The engine's collider matches the wagons': 3.6 high and centred at 1.9, it spans 0.1 to 3.7.
  // The bodies are kinematic, so physics forces do not move them. Spider, TransformVFX and
  // BackPoint are the names of templates that main writes, and must stay equal to them.
  json comps = json::array({{{"class", "BoxCollider"},
                             {"size", vec({2.8f, 3.6f, 11.8f})},
                             {"centre", vec({0, 1.9f, 0})}},
                            {{"class", "Rigidbody"}, {"is_kinematic", true}},
                            {{"class", "Locomotive"},
                             {"max_speed", 8},
                             {"track", "Track/" + start},
                             {"distance", at},
                             {"wagons", wagons},
                             {"coupling_distance", 12.4f},
                             {"rumble", path + "/Rumble"},
                             {"horn", path + "/Horn"}},
                            {{"class", "EnemyVision"},
                             {"IgnoreRaycast", json::array({kTrainLayer})},
                             {"Range", 32},
                             {"AgrOnShootRadius", 40},
                             {"Rays", rays},
                             {"Train", path},
                             {"Spider", "Spider"},
                             {"TransformVFX", "TransformVFX"},
                             {"BackPoint", "BackPoint"}}});
  return {{"name", name},
          {"tag", tag},
          {"layer", kTrainLayer},
          {"components", comps},
          {"children", children}};
}

// ---------------------------------------------------------------- zones and webs

json trigger(const std::string& name, glm::vec3 at, glm::vec3 size, json comps,
             const std::string& tag = "") {
  // The collider comes first and the caller's components follow. Passing an empty array gives a
  // bare volume that can be told apart by its tag, as the speed limiters are; an empty tag leaves
  // the key out.
  json c = json::array({{{"class", "BoxCollider"}, {"size", vec(size)}, {"is_trigger", true}}});
  for (auto& x : comps) c.push_back(x);
  json o = {{"name", name}};
  if (!tag.empty()) o["tag"] = tag;
  o["position"] = vec(at);
  o["components"] = c;
  return o;
}

// A web: its threads one model (data/models/web.glb) about the hub, painted with the web's
// material, which WebVisible fades.
json strands() {
  return {
      {"name", "Strands"},
      {"position", vec({0.1f, 1.45f, 0})},
      {"components",
       json::array({{{"class", "MeshRenderer"}, {"model", "models/web.glb"}, {"material", "web"}},
                    {{"class", "WebVisible"},
                     {"MaxDistance", 14},
                     {"MinDistance", 3},
                     {"MinOpacity", 0.08f},
                     {"MaxOpacity", 0.85f}}})}};
}

json web(const std::string& name, glm::vec3 at, float yaw, bool any_way) {
  // The part that catches the player. The collider is 2.6 high and centred at 1.3, so it stands on
  // the ground. Neither animator state has a clip, and once the Webbed trigger has led to Caught
  // no transition leads back. BrokeEffect must name the WebBroken template that main writes.
  json w = {
      {"name", "Web"},
      {"active", any_way},
      {"components",
       json::array(
           {{{"class", "BoxCollider"},
             {"size", vec({3.2f, 2.6f, 0.8f})},
             {"centre", vec({0, 1.3f, 0})},
             {"is_trigger", true}},
            {{"class", "Animator"},
             {"machine",
              {{"parameters", {{"Webbed", "trigger"}}},
               {"layers",
                json::array({{{"name", "Base"},
                              {"states", json::array({{{"name", "Still"}}, {{"name", "Caught"}}})},
                              {"transitions", json::array({{{"from", "Still"},
                                                            {"to", "Caught"},
                                                            {"when", {{"Webbed", true}}}}})}}})}}}},
            {{"class", "Web"},
             {"SlowSpeed", 0.8f},
             {"SlowTime", 6},
             {"BrokeEffect", "WebBroken"}}})},
      {"children", json::array({strands()})}};
  // The randomiser sits on the outer object, which is written without an active flag, and holds
  // the path of the inner Web, which may be written inactive. any_way sets both that flag and
  // SpawnAnyWay, so the two agree. The yaw is here too, so the collider and the threads turn
  // together.
  json r = {{"name", name},
            {"position", vec(at)},
            {"rotation", vec({0, yaw, 0})},
            {"components", json::array({{{"class", "WebRandomiser"},
                                         {"SpawnAnyWay", any_way},
                                         {"Web", "Webs/" + name + "/Web"}}})},
            {"children", json::array({w})}};
  return r;
}

// ---------------------------------------------------------------- templates

json sound(const std::string& name, const std::string& clip, bool loop, bool shown, float volume) {
  // play_on_awake is set on each source made here, so shown decides whether it sounds at once. One
  // written hidden stays quiet until something activates it, as the Cry clip does with Screech.
  return {{"name", name},
          {"active", shown},
          {"components", json::array({{{"class", "AudioSource"},
                                       {"clip", clip},
                                       {"loop", loop},
                                       {"volume", volume},
                                       {"play_on_awake", true},
                                       {"spatial", true},
                                       {"min_distance", 3},
                                       {"max_distance", 40}}})}};
}

json spider() {
  json legs = json::array();
  for (int side : {-1, 1})
    for (int i = 0; i < 4; ++i) {
      const float z = -0.55f + 0.37f * float(i);
      const float splay = (float(i) - 1.5f) * 22.0f;
      json upper = model_object("Upper", "monster_leg_upper", {0.55f * float(side), 0.25f, 0});
      upper["rotation"] = vec({0, 0, -35.0f * float(side)});
      json lower = model_object("Lower", "monster_leg_lower", {1.15f * float(side), -0.3f, 0});
      lower["rotation"] = vec({0, 0, 12.0f * float(side)});
      legs.push_back({{"name", std::string(side < 0 ? "LegL" : "LegR") + str(i)},
                      {"position", vec({0.3f * float(side), 0.75f, z})},
                      {"rotation", vec({0, splay * float(side), 0})},
                      {"children", json::array({upper, lower})}});
    }
  json body = json::array(
      {model_object("Abdomen", "monster_abdomen", {0, 0.95f, 0.55f}),
       model_object("Thorax", "monster_thorax", {0, 0.85f, -0.35f}),
       mesh("EyeL", {-0.16f, 0.98f, -0.72f}, {0.13f, 0.13f, 0.13f}, "spider_eye", "sphere"),
       mesh("EyeR", {0.16f, 0.98f, -0.72f}, {0.13f, 0.13f, 0.13f}, "spider_eye", "sphere"),
       mesh("EyeL2", {-0.3f, 1.05f, -0.62f}, {0.08f, 0.08f, 0.08f}, "spider_eye", "sphere"),
       mesh("EyeR2", {0.3f, 1.05f, -0.62f}, {0.08f, 0.08f, 0.08f}, "spider_eye", "sphere"),
       {{"name", "Glow"},
        {"position", vec({0, 1.0f, -0.9f})},
        {"components", json::array({{{"class", "Light"},
                                     {"kind", "point"},
                                     {"color", vec({1, 0.15f, 0.1f})},
                                     {"intensity", 1.2f},
                                     {"range", 4}}})}},
       {{"name", "Eye"}, {"position", vec({0, 1.0f, -0.8f})}},
       // Its sounds: the hiss as it appears, its feet while it lives, the screech each hit
       // shows.
       sound("Hiss", "spider_hiss", false, true, 0.9f),
       sound("Steps", "spider_steps", true, true, 0.6f),
       // Dust kicked up by its feet.
       particles("Dust", {0, 0.1f, 0},
                 {{"rate", 16},
                  {"lifetime", 0.9f},
                  {"speed_min", 0.3f},
                  {"speed_max", 1.0f},
                  {"spread", 85},
                  {"gravity", 0.6f},
                  {"size_start", 0.05f},
                  {"size_end", 0.12f},
                  {"color_start", {0.16f, 0.15f, 0.13f, 1}},
                  {"color_end", {0.04f, 0.04f, 0.035f, 1}},
                  {"max_particles", 24}}),
       sound("Screech", "spider_screech", false, false, 1.0f)});
  for (auto& l : legs) body.push_back(l);
  // The gait: the legs swing forward and back in two alternating sets of four, lifting as they
  // swing, once every 0.6 s at full pace (the "Forward" the character feeds scales it).
  json tracks = json::array();
  for (int side : {-1, 1})
    for (int i = 0; i < 4; ++i) {
      const float splay = (float(i) - 1.5f) * 22.0f * float(side);
      const float phase = ((i + (side > 0 ? 1 : 0)) % 2 == 0) ? 1.0f : -1.0f;
      json keys = json::array();
      for (int k = 0; k <= 4; ++k) {
        const float t = 0.15f * float(k);
        const float swing = 14.0f * phase * std::cos(glm::radians(90.0f * float(k)));
        const float lift = 8.0f * std::max(0.0f, phase * std::sin(glm::radians(90.0f * float(k))));
        keys.push_back(json::array({t, 0, splay + swing, -lift * float(side)}));
      }
      tracks.push_back(
          {{"path", std::string(side < 0 ? "LegL" : "LegR") + str(i)}, {"rotation", keys}});
    }
  json cry = json::array(
      {{{"path", "Screech"},
        {"active", json::array({json::array({0, true}), json::array({0.28f, false})})}}});
  json states = json::array(
      {{{"name", "Run"}, {"loop", true}, {"speed_parameter", "Forward"}, {"clip", "Gait"}}});
  // A hit: the screech sounds (its source plays when it is shown).
  for (int i = 1; i <= 6; ++i)
    states.push_back({{"name", "Hit" + str(i)}, {"length", 0.3f}, {"clip", "Cry"}});
  states.push_back({{"name", "Stun"}, {"loop", true}});
  states.push_back({{"name", "UnStun"}, {"length", 0.6f}});
  json transitions = json::array();
  for (int i = 1; i <= 6; ++i)
    transitions.push_back({{"from", "Hit" + str(i)}, {"to", "Run"}, {"exit_time", 1}});
  transitions.push_back({{"from", "UnStun"}, {"to", "Run"}, {"exit_time", 1}});
  return {
      {"name", "Spider"},
      {"tag", "Enemy"},
      {"comment", "Written by tools/gen_yard_pursuers.cpp."},
      {"components",
       json::array(
           {{{"class", "CharacterController"},
             // No wider than the navigation mesh keeps from walls (its agent radius, 0.4 m):
             // a wider body snags on the corners the mesh's paths hug.
             {"radius", 0.4f},
             {"height", 1.6f},
             {"centre", vec({0, 0.8f, 0})},
             {"step_offset", 0.4f},
             {"passes_through", json::array({kDoorLeafLayer})}},
            {{"class", "Rigidbody"}, {"is_kinematic", true}},
            {{"class", "SphereCollider"},
             {"radius", 1.2f},
             {"centre", vec({0, 0.8f, 0})},
             {"is_trigger", true}},
            {{"class", "NavMeshAgent"},
             {"speed", 5.8f},
             {"acceleration", 14},
             {"radius", 0.6f},
             {"height", 1.2f},
             {"stopping_distance", 0.4f}},
            {{"class", "ThirdPersonCharacter"}, {"max_speed", 5.8f}, {"moving_turn_speed", 540}},
            {{"class", "AICharacterControl"}},
            {{"class", "EnemyVision"},
             {"ThisIsSpider", true},
             {"IgnoreRaycast", json::array({kTrainLayer})},
             {"Range", 25},
             {"Rays", json::array({"Eye"})}},
            {{"class", "Stalker"},
             {"stalkingTime", 15},
             {"WalkSpeed", 3},
             {"FastWalkSpeed", 5.8f},
             {"TransformVFX", "TransformVFX"},
             {"SpiderDeath", "SpiderDeath"}},
            {{"class", "Animator"},
             {"machine",
              {{"clips", {{"Gait", {{"tracks", tracks}}}, {"Cry", {{"tracks", cry}}}}},
               {"layers", json::array({{{"name", "Base"},
                                        {"default", "Run"},
                                        {"states", states},
                                        {"transitions", transitions}}})}}}}})},
      {"children", body}};
}

// The catch scene left where the monster was: it rears up and lunges at the player with a
// screech; the caught player turns to the marker on its body.
json spider_death() {
  json body = json::array(
      {model_object("Abdomen", "monster_abdomen", {0, 0.95f, 0.55f}),
       model_object("Thorax", "monster_thorax", {0, 0.85f, -0.35f}),
       mesh("EyeL", {-0.16f, 0.98f, -0.72f}, {0.13f, 0.13f, 0.13f}, "spider_eye", "sphere"),
       mesh("EyeR", {0.16f, 0.98f, -0.72f}, {0.13f, 0.13f, 0.13f}, "spider_eye", "sphere"),
       mesh("EyeL2", {-0.3f, 1.05f, -0.62f}, {0.08f, 0.08f, 0.08f}, "spider_eye", "sphere"),
       mesh("EyeR2", {0.3f, 1.05f, -0.62f}, {0.08f, 0.08f, 0.08f}, "spider_eye", "sphere")});
  for (int side : {-1, 1})
    for (int i = 0; i < 2; ++i) {
      json leg = mesh(std::string(side < 0 ? "FangL" : "FangR") + str(i),
                      {0.35f * float(side), 1.1f, -0.7f - 0.1f * float(i)}, {0.08f, 0.9f, 0.08f},
                      "spider_body");
      leg["rotation"] = vec({-40.0f - 15.0f * float(i), 0, -20.0f * float(side)});
      body.push_back(leg);
    }
  // The fangs spread as it rears and snap in at the strike.
  json tracks = json::array();
  for (int side : {-1, 1})
    for (int i = 0; i < 2; ++i) {
      const float x = -40.0f - 15.0f * float(i), z = -20.0f * float(side);
      const float open = 38.0f * float(side);
      tracks.push_back(
          {{"path", std::string("Body/") + (side < 0 ? "FangL" : "FangR") + str(i)},
           {"rotation",
            json::array({json::array({0, x, 0, z}), json::array({0.3f, x - 25, 0, z - open}),
                         json::array({0.5f, x + 10, 0, z + open * 0.2f}),
                         json::array({0.8f, x - 15, 0, z - open * 0.6f})})}});
    }
  json clip = {
      {"tracks",
       json::array({{{"path", "Body"},
                     {"rotation",
                      json::array({json::array({0, 0, 0, 0}), json::array({0.25f, -30, 0, 0}),
                                   json::array({0.45f, 10, 0, 0}), json::array({0.8f, 4, 0, 0})})},
                     {"position",
                      json::array({json::array({0, 0, 0, 0}), json::array({0.25f, 0, 0.2f, 0.2f}),
                                   json::array({0.45f, 0, 0, -0.7f}),
                                   json::array({0.8f, 0, 0, -0.6f})})}}})}};
  for (auto& t : tracks) clip["tracks"].push_back(t);
  return {{"name", "SpiderDeath"},
          {"comment", "Written by tools/gen_yard_pursuers.cpp: the catch scene."},
          {"components",
           json::array(
               {{{"class", "Animator"},
                 {"machine",
                  {{"clips", {{"Lunge", clip}}},
                   {"layers",
                    json::array({{{"name", "Base"},
                                  {"states", json::array({{{"name", "Lunge"}, {"clip", "Lunge"}},
                                                          {{"name", "Hold"}, {"loop", true}}})},
                                  {"transitions", json::array({{{"from", "Lunge"},
                                                                {"to", "Hold"},
                                                                {"exit_time", 1}}})}}})}}}}})},
          {"children", json::array({{{"name", "Body"}, {"children", body}},
                                    {{"name", "ViewDirectionMarker"},
                                     {"tag", "ViewDirectionMarker"},
                                     {"position", vec({0, 1.0f, -0.75f})}},
                                    sound("Screech", "spider_screech", false, true, 1.0f)})}};
}

// A burst: a flash that swells and fades, a light that dies away, a sound, and sparks thrown
// out and falling, all played once by the object's animator when it appears.
json flash(const std::string& name, glm::vec3 colour, float intensity, const std::string& clip) {
  // The names Burst, Light and Sound must stay unique among the children, as the tracks find their
  // targets by name. colour tints the light and the embers; the sphere and the sparks take theirs
  // from the shared flash material.
  json children = json::array({mesh("Burst", {0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, "flash", "sphere"),
                               {{"name", "Light"},
                                {"position", vec({0, 2, 0})},
                                {"components", json::array({{{"class", "Light"},
                                                             {"kind", "point"},
                                                             {"color", vec(colour)},
                                                             {"intensity", intensity},
                                                             {"range", 14}}})}},
                               {{"name", "Sound"},
                                {"components", json::array({{{"class", "AudioSource"},
                                                             {"clip", clip},
                                                             {"play_on_awake", true},
                                                             {"spatial", true},
                                                             {"min_distance", 5}}})}}});
  // The sphere swells from 0.5 to 3.2 in a quarter of a second and shrinks to 0.01 by 0.9 s. The
  // light is not dimmed by the clip but switched off at 1.2 s, when the sparks reach their last
  // key.
  json tracks = json::array(
      {{{"path", "Burst"},
        {"scale",
         json::array({json::array({0, 0.5f, 0.5f, 0.5f}), json::array({0.25f, 3.2f, 3.2f, 3.2f}),
                      json::array({0.9f, 0.01f, 0.01f, 0.01f})})}},
       {{"path", "Light"},
        {"active", json::array({json::array({0, true}), json::array({1.2f, false})})}}});
  constexpr int kSparks = 14;
  for (int i = 0; i < kSparks; ++i) {
    // Even steps of about 25.7 degrees, nudged by 0, 11 or 22 so the ring looks uneven: sparks 1,
    // 2 and 3 leave at about 36.7, 73.4 and 77.1 degrees. The spread comes from the index and not
    // from random numbers, so a new run writes the same file.
    const float a = glm::radians(360.0f * float(i) / kSparks + 11.0f * float(i % 3));
    // Cycles through 2, 2.5, 3 and 3.5, while out below cycles through 3, 4 and 5. The periods 4
    // and 3 share no factor, so a pair first repeats after 12 sparks.
    const float up = 2.0f + 1.5f * float(i % 4) / 3.0f;
    const float out = 3.0f + float(i % 3);
    const std::string n = "Spark" + str(i);
    children.push_back(mesh(n, {0, 1.5f, 0}, {0.12f, 0.12f, 0.12f}, "flash", "sphere"));
    json path = json::array();
    for (int k = 0; k <= 4; ++k) {
      const float t = 0.3f * float(k);
      // The fraction of the flight, 0 to 1 over 1.2 s. Height is 1.5 + up * f - 3.2 * f * f, so a
      // spark with up 2 ends at 0.3 and one with up 3.5 at 1.8: both stay above the ground at 0.
      const float f = float(k) / 4.0f;
      path.push_back(json::array(
          {t, std::cos(a) * out * f, 1.5f + up * f - 3.2f * f * f, std::sin(a) * out * f}));
    }
    // The scale keys take over from the 0.12 written on the mesh, starting at 0.14 and shrinking
    // to 0.02 over the flight.
    tracks.push_back({{"path", n},
                      {"position", path},
                      {"scale", json::array({json::array({0, 0.14f, 0.14f, 0.14f}),
                                             json::array({1.2f, 0.02f, 0.02f, 0.02f})})}});
  }
  // And a shower of embers that fall and fade.
  children.push_back(
      particles("Embers", {0, 1.5f, 0},
                {{"burst", 48},
                 {"lifetime", 1.1f},
                 {"speed_min", 2},
                 {"speed_max", 6},
                 {"spread", 80},
                 {"gravity", 6},
                 {"size_start", 0.06f},
                 {"size_end", 0.01f},
                 {"color_start", {colour.x, colour.y, colour.z, 1}},
                 {"color_end", {colour.x * 0.3f, colour.y * 0.3f, colour.z * 0.3f, 1}},
                 {"max_particles", 48}}));
  return {{"name", name},
          {"comment", "Written by tools/gen_yard_pursuers.cpp."},
          {"components",
           json::array(
               {{{"class", "Animator"},
                 {"machine",
                  {{"clips", {{"Burst", {{"tracks", tracks}}}}},
                   {"layers",
                    json::array({{{"name", "Base"},
                                  {"states", json::array({{{"name", "Burst"}, {"clip", "Burst"}},
                                                          {{"name", "Done"}}})},
                                  {"transitions", json::array({{{"from", "Burst"},
                                                                {"to", "Done"},
                                                                {"exit_time", 1}}})}}})}}}}})},
          {"children", children}};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the railway and the pursuers into GameScene 1."};
  std::string data;
  app.add_option("data", data, "The level data folder")->required();
  CLI11_PARSE(app, argc, argv);
  const std::string scene_path = data + "/scenes/GameScene 1.json";
  json scene = read(scene_path);
  json& objects = scene["objects"];

  // Track pieces, and the rails drawn along them by the engine's own curves.
  ny::Engine engine;
  const std::vector<Piece> pieces = track();
  json track_group = {{"name", "Track"}, {"children", json::array()}};
  json rails = json::array();
  for (const Piece& p : pieces) {
    json next = json::array();
    for (const auto& n : p.next) next.push_back("Track/" + n);
    json pts = json::array();
    for (glm::vec3 v : p.points) pts.push_back(vec(v));
    track_group["children"].push_back(
        {{"name", p.name},
         {"active", p.shown},
         {"components",
          json::array({{{"class", "TrackPiece"}, {"points", pts}, {"next", next}}})}});
    auto& piece = engine.world().create_object(p.name).add_component<ny::TrackPiece>();
    piece.points = p.points;
    rails.push_back(rails_of(piece, p));
  }
  for (auto& o : objects)
    if (o["name"] == "Yard")
      for (auto& g : o["children"]) {
        if (g["name"] == "Railway") g["children"] = rails;
        // The crates by the south-west corner stand clear of the curve.
        if (g["name"] == "Crates")
          for (auto& c : g["children"]) {
            if (c["name"] == "LooseCrate") c["position"] = vec({-63, 0.5f, 32});
            if (c["name"] == "KinematicCrate") c["position"] = vec({-61, 0.5f, 32.5f});
          }
      }
  replace_named(objects, track_group);

  // The trains: the routed one starts on the east side, the circle one on the west.
  replace_named(objects,
                {{"name", "Trains"},
                 {"tag", "TrainsParent"},
                 {"children", json::array({train("Train", "Train", "East", 30),
                                           train("TrainCircle", "TrainCircle", "West", 30)})}});
  replace_named(
      objects,
      {{"name", "SpeedController"},
       {"components",
        json::array({{{"class", "SpeedController"},
                      {"TravelSpeed", 8},
                      {"Trains", json::array({"Trains/Train", "Trains/TrainCircle"})}}})}});

  // The switch board and a switch before each siding's junction, on the loop.
  const glm::vec3 switch_at[4] = {{kDips[0].from - 8, 1.5f, kSouth},
                                  {kDips[1].from - 8, 1.5f, kSouth},
                                  {kDips[2].from + 8, 1.5f, kNorth},
                                  {kDips[3].from + 8, 1.5f, kNorth}};
  json switches = {{"name", "Switches"}, {"children", json::array()}};
  json list = json::array();
  for (int i = 0; i < 4; ++i) {
    list.push_back("Switches/Switch" + str(i));
    switches["children"].push_back(
        {{"name", "Switch" + str(i)},
         {"position", vec(switch_at[i])},
         {"components", json::array({{{"class", "BoxCollider"},
                                      {"size", vec({3, 3, 3})},
                                      {"is_trigger", true},
                                      {"enabled", false}},
                                     {{"class", "TrainSwitcher"},
                                      {"TrainOff", "Track/Siding" + str(i)},
                                      {"TrainOn", "Track/Loop" + str(i)}}})}});
  }
  // The points 6 m ahead of each switch: a train reaching a switch that is not armed keeps to
  // the loop (a siding taken once is not the way for good).
  for (int i = 0; i < 4; ++i) {
    const float back = i < 2 ? -6.0f : 6.0f;  // against the way the trains run on that side
    switches["children"].push_back(
        {{"name", "Points" + str(i)},
         {"position", vec(switch_at[i] + glm::vec3(back, 0, 0))},
         {"components",
          json::array({{{"class", "BoxCollider"}, {"size", vec({3, 3, 3})}, {"is_trigger", true}},
                       {{"class", "SwitchPoints"}, {"Switch", "Switches/Switch" + str(i)}}})}});
  }
  replace_named(objects, switches);
  replace_named(objects, {{"name", "TrainSwitchers"},
                          {"tag", "TrainSwitcher"},
                          {"components",
                           json::array({{{"class", "TrainSwitcher"}, {"RoutSwitcher", list}}})}});

  // Sectors: the tracker and a zone for each quarter of the yard (0 south-west, 1 south-east,
  // 2 north-east, 3 north-west).
  replace_named(objects, {{"name", "Sectors"},
                          {"components", json::array({{{"class", "Sectors"}, {"Sector", 0}}})}});
  json zones = {{"name", "SectorZones"}, {"children", json::array()}};
  const glm::vec2 centre[4] = {{-40, 25}, {40, 25}, {40, -25}, {-40, -25}};
  for (int i = 0; i < 4; ++i)
    zones["children"].push_back(
        trigger("Sector" + str(i), {centre[i].x, 1.5f, centre[i].y}, {80, 3, 50},
                json::array({{{"class", "Sectors"}, {"Sector", i}, {"ParentSector", "Sectors"}}})));
  replace_named(objects, zones);
  replace_named(objects, trigger("StartZone", {-75, 1.5f, 46}, {10, 3, 8},
                                 json::array({{{"class", "StartRailRoad"}}})));

  // Narrow passages: by the west shed and between the north-east shed and its containers.
  json limiters = {{"name", "SpeedLimiters"}, {"children", json::array()}};
  limiters["children"].push_back(
      trigger("PassageWestShed", {-36, 1.5f, 4}, {5, 3, 14}, json::array(), "TrainSpeedLimiter"));
  limiters["children"].push_back(
      trigger("PassageNorthEast", {52, 1.5f, -4}, {5, 3, 16}, json::array(), "TrainSpeedLimiter"));
  limiters["children"].push_back(trigger("PassageContainers", {-22, 1.5f, -24}, {8, 3, 5},
                                         json::array(), "TrainSpeedLimiter"));
  replace_named(objects, limiters);

  json webs = {{"name", "Webs"}, {"children", json::array()}};
  webs["children"].push_back(web("WebWestShed", {-44, 0, 1}, 0, true));
  webs["children"].push_back(web("WebNorthEastShed", {46, 0, -5}, 0, false));
  webs["children"].push_back(web("WebSouthEastShed", {34, 0, 26}, 0, false));
  webs["children"].push_back(web("WebContainers", {-17, 0, -8}, 90, false));
  replace_named(objects, webs);

  for (auto& o : objects)
    if (o["name"] == "Canvas")
      replace_named(
          o["children"],
          {{"name", "WebScreen"},
           {"components",
            json::array(
                {{{"class", "RectTransform"},
                  {"anchor_min", {0, 0}},
                  {"anchor_max", {1, 1}},
                  {"size_delta", {0, 0}}},
                 {{"class", "Image"}, {"enabled", false}, {"color", {0.85, 0.85, 0.8, 0.35}}}})}});
  write(scene_path, scene);

  write(data + "/templates/Spider.json", spider());
  write(data + "/templates/BackPoint.json",
        {{"name", "BackPoint"},
         {"tag", "BackPoint"},
         {"comment", "Written by tools/gen_yard_pursuers.cpp."},
         {"components", json::array({{{"class", "SphereCollider"},
                                      {"radius", 1.5f},
                                      {"centre", vec({0, 1, 0})},
                                      {"is_trigger", true}}})}});
  write(data + "/templates/TransformVFX.json",
        flash("TransformVFX", {0.6f, 1.0f, 0.5f}, 6, "spider_hiss"));
  write(data + "/templates/WebBroken.json", flash("WebBroken", {0.9f, 0.9f, 0.8f}, 1.5f, "web"));
  write(data + "/templates/SpiderDeath.json", spider_death());
  std::printf("wrote %s and the pursuers' templates\n", scene_path.c_str());
  return 0;
}
