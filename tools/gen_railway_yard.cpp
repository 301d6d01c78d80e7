// gen_railway_yard: writes the small test yard of the navigation and railway pieces,
// data/scenes/Railway Yard.json. A walker goes round a shed to a target over the navigation
// mesh, and a train of a locomotive and two wagons runs an oval with a junction at the end of
// its south side: the siding or the east curve, whichever is shown. A script throws it:
//
//   call South TrackPiece SwitchNext
//
// The rails and sleepers are laid along the same curves the train runs on. Run it after
// changing the layout, then bake the navigation mesh again:
//
//   gen_railway_yard data/scenes/"Railway Yard.json" && nightyard --bake-navmesh
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/core/world.h"
#include "platform/railway/track_piece.h"

namespace {

using json = nlohmann::ordered_json;

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

// Spaces n points evenly in angle, both ends included, hence the n - 1; n must be at least 2, as a
// single point would divide zero by zero. Angles run from +x towards +z, in degrees. The east
// curve, -90 to 90 with 13 points, steps by 15: point 0 is about (14, 0, -14), point 6 is (28, 0,
// 0) and point 12 is about (14, 0, 14).
json arc(glm::vec2 centre, float radius, float from_deg, float to_deg, int n) {
  json pts = json::array();
  for (int i = 0; i < n; ++i) {
    const float a = glm::radians(from_deg + (to_deg - from_deg) * float(i) / float(n - 1));
    pts.push_back(vec({centre.x + radius * std::cos(a), 0, centre.y + radius * std::sin(a)}));
  }
  return pts;
}

// One stretch of track, used twice by main: first for the TrackPiece written to the scene, then to
// sample where rails and sleepers go. Its last point has to meet the first point of every piece in
// `next`, as South's (14, 0, -14) does for both East and Siding.
struct Piece {
  std::string name;
  json points;
  // Bare piece names; main puts "Track/" before each to make the scene path.
  std::vector<std::string> next;
  // Becomes the object's "active" flag. A hidden piece still gets rails and sleepers, so the
  // siding can be seen while it is not in use.
  bool shown = true;
};

// A box: solid ones carry a collider of that size and their unit-box mesh in a child scaled to
// it; the others (rails, sleepers) are the mesh, scaled.
json box(const std::string& name, glm::vec3 at, glm::vec3 size, const std::string& material,
         bool solid, float yaw = 0) {
  json o = {{"name", name}, {"position", vec(at)}};
  // Degrees about the vertical axis; left out when zero to keep the scene file short.
  if (yaw != 0) o["rotation"] = vec({0, yaw, 0});
  const json mesh = {{"class", "MeshRenderer"}, {"mesh", "box"}, {"material", material}};
  if (solid) {
    o["components"] = json::array({{{"class", "BoxCollider"}, {"size", vec(size)}}});
    // The scale sits on the child, so the parent stays unscaled and its collider keeps the size
    // given above. The explicit json::array matters here: a bare braced list of pairs that start
    // with a string would turn into an object.
    o["children"] = json::array(
        {{{"name", "Mesh"}, {"scale", vec(size)}, {"components", json::array({mesh})}}});
  } else {
    o["scale"] = vec(size);
    o["components"] = json::array({mesh});
  }
  return o;
}

// A car: a kinematic body tagged "Train" with its box, windows that glow, and (for the
// locomotive) its headlight, rumble and horn.
json car(const std::string& name, bool locomotive, const json& loco_fields) {
  // The collider's centre is half its height, so it spans 0 to 3.6 above the car's origin, which
  // is at track level.
  json comps = json::array(
      {{{"class", "BoxCollider"}, {"size", vec({2.8f, 3.6f, 12})}, {"centre", vec({0, 1.8f, 0})}},
       {{"class", "Rigidbody"}, {"is_kinematic", true}}});
  json children = json::array();
  children.push_back(
      {{"name", "Body"},
       {"position", vec({0, 1.9f, 0})},
       {"scale", vec({2.8f, 3.2f, 12})},
       {"components",
        json::array({{{"class", "MeshRenderer"}, {"mesh", "box"}, {"material", "wagon"}}})}});
  // The body is 2.8 wide, so its sides are at 1.4. A strip 0.05 thick centred on 1.41 stands
  // slightly proud of them instead of being buried in the wall.
  for (int side : {-1, 1})
    children.push_back({{"name", side < 0 ? "WindowsLeft" : "WindowsRight"},
                        {"position", vec({1.41f * float(side), 2.4f, 0})},
                        {"scale", vec({0.05f, 0.7f, 9})},
                        {"components", json::array({{{"class", "MeshRenderer"},
                                                     {"mesh", "box"},
                                                     {"material", "lamp_glass"}}})}});
  if (locomotive) {
    // The body ends at z = -6, so the lamp sits just outside it, at the -z end that the cars treat
    // as the front.
    children.push_back({{"name", "Headlight"},
                        {"position", vec({0, 2.2f, -6.1f})},
                        {"components", json::array({{{"class", "Light"},
                                                     {"kind", "spot"},
                                                     {"color", vec({1, 0.93f, 0.75f})},
                                                     {"intensity", 3},
                                                     {"range", 45},
                                                     {"spot_angle", 40}}})}});
    // Starts silent but looping. The Locomotive fields refer to this object and to the horn by
    // path, so renaming either means changing those paths too.
    children.push_back({{"name", "Rumble"},
                        {"components", json::array({{{"class", "AudioSource"},
                                                     {"clip", "train_rumble"},
                                                     {"loop", true},
                                                     {"volume", 0},
                                                     {"spatial", true}}})}});
    children.push_back(
        {{"name", "Horn"},
         {"components",
          json::array({{{"class", "AudioSource"}, {"clip", "train_horn"}, {"spatial", true}}})}});
    // Read for the locomotive only; the wagons pass an empty value.
    comps.push_back(loco_fields);
  }
  return {{"name", name}, {"tag", "Train"}, {"components", comps}, {"children", children}};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the railway and navigation test yard."};
  std::string out;
  app.add_option("out", out, "The scene file to write")->required();
  // Returns from main on bad arguments or a help request, so `out` is set from here on.
  CLI11_PARSE(app, argc, argv);

  // The oval: straights along z = -14 (south, eastwards) and z = 14, half circles of radius 14
  // about x = +-14; at the south side's end the siding cuts inside the east curve.
  const std::vector<Piece> pieces = {
      {"South", json::array({vec({-14, 0, -14}), vec({14, 0, -14})}), {"East", "Siding"}},
      {"East", arc({14, 0}, 14, -90, 90, 13), {"North"}},
      {"Siding",
       json::array({vec({14, 0, -14}), vec({20, 0, -9}), vec({21.5f, 0, 0}), vec({20, 0, 9}),
                    vec({14, 0, 14})}),
       {"North"},
       false},
      {"North", json::array({vec({14, 0, 14}), vec({-14, 0, 14})}), {"West"}},
      {"West", arc({-14, 0}, 14, 90, 270, 13), {"South"}},
  };

  json objects = json::array();
  objects.push_back(
      {{"name", "Environment"},
       {"components", json::array({{{"class", "RenderSettings"},
                                    {"fog_mode", "linear"},
                                    {"fog_color", vec({0.03f, 0.04f, 0.065f})},
                                    {"fog_start", 40},
                                    {"fog_end", 120},
                                    {"ambient_sky", vec({0.25f, 0.27f, 0.35f})},
                                    {"ambient_ground", vec({0.08f, 0.08f, 0.09f})},
                                    {"clear_color", vec({0.03f, 0.04f, 0.065f})}}})}});
  objects.push_back({{"name", "Moon"},
                     {"rotation", vec({55, 30, 0})},
                     {"components", json::array({{{"class", "Light"},
                                                  {"kind", "directional"},
                                                  {"color", vec({0.6f, 0.7f, 0.9f})},
                                                  {"intensity", 0.5f}}})}});
  // 34 up and 44 back from the yard's centre gives a downward angle of atan(34 / 44), about 38
  // degrees; change the pitch along with the position.
  objects.push_back({{"name", "Camera"},
                     {"tag", "MainCamera"},
                     {"position", vec({0, 34, 44})},
                     {"rotation", vec({-38, 0, 0})},
                     {"components", json::array({{{"class", "Camera"}, {"field_of_view", 60}}})}});
  // Centred 0.2 below zero and 0.4 thick, so its top is at y = 0, the level on which everything
  // else is placed.
  objects.push_back(box("Ground", {0, -0.2f, 0}, {70, 0.4f, 60}, "gravel", true));
  // Stands across the straight line from the walker at z = -6 to the goal at z = 6, which forces a
  // detour.
  objects.push_back(box("Shed", {0, 1.5f, 0}, {8, 3, 2}, "shed_wall", true));
  // Has no components; it is only a position, found by the name given as the walker's target.
  objects.push_back({{"name", "Goal"}, {"position", vec({0, 0, 6})}});
  // The 0.4 radius appears in the controller, the agent and the NavMeshSettings below, and the 2.5
  // speed in both the agent and the character. Change each set together, or the path planned and
  // the body that follows it no longer agree.
  objects.push_back(
      {{"name", "Walker"},
       {"position", vec({0, 0, -6})},
       {"components", json::array({{{"class", "CharacterController"},
                                    {"radius", 0.4f},
                                    {"height", 1.8f},
                                    {"centre", vec({0, 0.9f, 0})}},
                                   {{"class", "NavMeshAgent"},
                                    {"speed", 2.5f},
                                    {"radius", 0.4f},
                                    {"stopping_distance", 1}},
                                   {{"class", "ThirdPersonCharacter"}, {"max_speed", 2.5f}},
                                   {{"class", "AICharacterControl"}, {"target", "Goal"}}})},
       {"children",
        json::array({{{"name", "Mesh"},
                      {"position", vec({0, 0.9f, 0})},
                      {"scale", vec({0.8f, 0.45f, 0.8f})},
                      {"components", json::array({{{"class", "MeshRenderer"},
                                                   {"mesh", "capsule"},
                                                   {"material", "container_red"}}})}}})}});

  json track = {{"name", "Track"}, {"children", json::array()}};
  for (const Piece& p : pieces) {
    json next = json::array();
    for (const auto& n : p.next) next.push_back("Track/" + n);
    track["children"].push_back(
        {{"name", p.name},
         {"active", p.shown},
         {"components",
          json::array({{{"class", "TrackPiece"}, {"points", p.points}, {"next", next}}})}});
  }
  // Pushes a copy, so the children have to be complete by now; the same holds for the rails
  // further down.
  objects.push_back(track);

  // Rails and sleepers along the same curves, sampled by the engine's own track pieces.
  ny::Engine engine;
  json rails = {{"name", "Rails"}, {"children", json::array()}};
  // Shared by rails and sleepers across all pieces, so no two names repeat: Rail0, Rail1,
  // Sleeper2, Sleeper3, Rail4 and so on.
  int n = 0;
  for (const Piece& p : pieces) {
    // These pieces live only in this program's world, to measure the curves; the scene file gets
    // its own from the JSON above.
    auto& piece = engine.world().create_object(p.name).add_component<ny::TrackPiece>();
    for (const auto& v : p.points) piece.points.push_back({v[0], v[1], v[2]});
    const float len = piece.length();
    // Spans of about 2 units, and at least one so that the divisions below hold. A length of 28
    // gives 14 spans.
    const int spans = std::max(1, static_cast<int>(std::round(len / 2.0f)));
    for (int i = 0; i < spans; ++i) {
      // One span's end is computed just as the next one's start, so neighbouring rails meet at the
      // same point.
      const float s0 = len * float(i) / float(spans), s1 = len * float(i + 1) / float(spans);
      const glm::vec3 a = piece.point_at(s0), b = piece.point_at(s1);
      const glm::vec3 d = glm::normalize(b - a);
      // Turns a box's -z axis onto the direction of travel, so its length lies along the track.
      // Heading along +x gives atan2(-1, 0), that is -90 degrees.
      const float yaw = glm::degrees(std::atan2(-d.x, -d.z));
      // Level and to the right of travel: heading along +x it is +z.
      const glm::vec3 side = glm::normalize(glm::cross(d, glm::vec3(0, 1, 0)));
      // Each rail is a straight box between the span's ends. The extra 0.02 of length makes
      // neighbours overlap and hides the joints, which would otherwise open on the curves.
      for (float off : {-0.72f, 0.72f})
        rails["children"].push_back(
            box("Rail" + std::to_string(n++), (a + b) * 0.5f + side * off + glm::vec3(0, 0.12f, 0),
                {0.08f, 0.12f, glm::length(b - a) + 0.02f}, "steel", false, yaw));
      // Quarter and three-quarter marks keep the spacing even across span ends: with spans of 2,
      // sleepers fall at 0.5, 1.5, 2.5 and so on.
      for (float t : {0.25f, 0.75f})
        rails["children"].push_back(box("Sleeper" + std::to_string(n++),
                                        a + (b - a) * t + glm::vec3(0, 0.04f, 0),
                                        {2.4f, 0.08f, 0.25f}, "wood", false, yaw));
    }
  }
  objects.push_back(rails);

  // The paths must match the names given to the cars below and to their children in car(). The
  // coupling distance is half a unit more than a car's length of 12, so lengthening the cars means
  // raising it.
  json loco = {{"class", "Locomotive"},
               {"max_speed", 7},
               {"track", "Track/South"},
               {"distance", 26},
               {"wagons", json::array({"Train/Wagon1", "Train/Wagon2"})},
               {"coupling_distance", 12.5f},
               {"rumble", "Train/Loco/Rumble"},
               {"horn", "Train/Loco/Horn"}};
  objects.push_back({{"name", "Train"},
                     {"children", json::array({car("Loco", true, loco), car("Wagon1", false, {}),
                                               car("Wagon2", false, {})})}});
  objects.push_back(
      {{"name", "Navigation"},
       {"components", json::array({{{"class", "NavMeshSettings"}, {"agent_radius", 0.4f}}})}});

  json scene = {{"scene", "Railway Yard"},
                {"comment", "Written by tools/gen_railway_yard.cpp; change that, not this."},
                {"objects", objects}};
  std::ofstream f(out, std::ios::trunc);
  f << scene.dump(1) << "\n";
  // Tested after writing, so a file that could not be opened is reported here as well.
  if (!f) {
    std::fprintf(stderr, "gen_railway_yard: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
