// gen_yard_ends: writes the ends of a night into the level data: on the player the five guns,
// the aim, the muzzle, the caught view and the catch and gun components; the muzzle flash and
// dry click templates; in "GameScene 1" the bullet counter, the fire and upgrade controls, the
// pause menu's upgrade with its previews, the intro flight with its skip button, the night
// announcement, the exit with the win panel, the caught player's ways on, the touch PAUSE, the
// models that dress the yard's boxes (fences, containers, crates, sheds, the signal cabin,
// switch stands); in "Menu" the weapon panel. Everything else stays as it is, and running it
// twice gives the same files. Run it after changing any of these:
//
//   gen_yard_ends data
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level_json.h"
#include "platform/core/transform.h"

namespace {

using namespace level_json;

// Channels are red, green, blue and alpha in that order, written as given with no clamping. Every
// colour in the tool is in the range 0 to 1.
json rgba(float r, float g, float b, float a) { return json::array({r, g, b, a}); }

// Returns the first match, or null when there is none. The pointer leads into the list itself, so
// adding to or erasing from that list can leave it dangling. Callers finish with it, or look it up
// again, before they change the list. Changing the found entry's own children is fine.
json* find_named(json& list, const std::string& name) {
  for (auto& e : list)
    if (e.value("name", "") == name) return &e;
  return nullptr;
}

// A drawn box or other simple shape with one material and no collider. Pieces that must stop the
// player get their collider afterwards, as the road out does in write_scene.
json part(const std::string& name, glm::vec3 at, glm::vec3 scale, const std::string& material,
          const char* shape = "box", glm::vec3 euler = {0, 0, 0}) {
  json o = {{"name", name}, {"position", vec(at)}};
  // Only a turned part carries a rotation, which keeps the written data short.
  if (euler != glm::vec3(0)) o["rotation"] = vec(euler);
  o["scale"] = vec(scale);
  o["components"] =
      json::array({{{"class", "MeshRenderer"}, {"mesh", shape}, {"material", material}}});
  return o;
}

// A part held in view, drawn in front of the world.
json view_part(json o) {
  o["components"][0]["view_model"] = true;
  return o;
}

// ---------------------------------------------------------------- UI pieces

json rect(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 at, glm::vec2 size) {
  // Both anchors are the same point, so the size stays as given however large the parent is. The y
  // axis runs downwards: anchor {1, 0} is the top right corner and {1, 1} the bottom right. A
  // control at the bottom therefore takes a negative y offset to move up into view.
  return {{"class", "RectTransform"},           {"anchor_min", {anchor.x, anchor.y}},
          {"anchor_max", {anchor.x, anchor.y}}, {"pivot", {pivot.x, pivot.y}},
          {"anchored_position", {at.x, at.y}},  {"size_delta", {size.x, size.y}}};
}
// Leaves the anchors and the pivot out, so the defaults place it about the parent's middle.
// Negative y is above the middle, positive y below it.
json centred(glm::vec2 at, glm::vec2 size) {
  return {{"class", "RectTransform"},
          {"anchored_position", {at.x, at.y}},
          {"size_delta", {size.x, size.y}}};
}
// Anchored to opposite corners with nothing added to the size, so it covers its parent at any
// screen size.
json fill_rect() {
  return {{"class", "RectTransform"},
          {"anchor_min", {0, 0}},
          {"anchor_max", {1, 1}},
          {"size_delta", {0, 0}}};
}
// Wrapping is off, so a caption stays on one line even when it is longer than its rectangle. Sizes
// given by the callers have to leave room for the longest text.
json text(const std::string& s, float size, json colour, const char* align = "centre") {
  return {{"class", "Text"}, {"text", s},          {"font_size", size}, {"color", colour},
          {"align", align},  {"valign", "middle"}, {"wrap", false}};
}
// Text colours shared by the pieces below: paper for button captions and the win panel's night
// line, amber for the bullet count and the night's title, grey for secondary lines.
const json kPaper = rgba(0.93f, 0.91f, 0.86f, 1);
const json kAmber = rgba(0.96f, 0.66f, 0.22f, 1);
const json kGrey = rgba(0.66f, 0.68f, 0.72f, 1);

// The rectangle comes first and the text second. write_menu counts on the same order when it
// reaches into the Offer by index.
json label(const std::string& name, json rect_c, const std::string& s, float size, json colour,
           const char* align = "centre") {
  return {{"name", name}, {"components", json::array({rect_c, text(s, size, colour, align)})}};
}

// A click is stored as three strings: the path of an object, the class of a component on it and
// the operation to call. This tool does not check them against anything, so renaming an object or
// an operation means changing its bindings here as well.
json binding(const std::string& target, const std::string& component, const std::string& op) {
  return {{"target", target}, {"component", component}, {"operation", op}};
}

// An instance of the MenuButton template, not a whole object: "set" lists just the values that
// differ from the template. A key such as "Label/Text" reaches the Text component of the child
// named Label. Anything that later moves such a button has to go through "set" too, as write_scene
// does for the pause menu.
json menu_button(const std::string& name, glm::vec2 at, const std::string& caption, json click,
                 glm::vec2 size = {360, 58}) {
  return {
      {"template", "MenuButton"},
      {"name", name},
      {"set",
       {{"RectTransform", {{"anchored_position", {at.x, at.y}}, {"size_delta", {size.x, size.y}}}},
        {"Label/Text", {{"text", caption}}},
        {"Button", {{"on_click", json::array({click})}}}}}};
}

// A round touch control with a caption, at the bottom right.
json touch_button(const std::string& name, glm::vec2 anchor, glm::vec2 at, glm::vec2 size,
                  json colour, const std::string& caption, json click) {
  // The anchor serves as the pivot too, so the offset runs from the screen's corner to the same
  // corner of the button. The corner radius is half the shorter side: a 110 by 110 button becomes
  // a circle with radius 55, and a 170 by 54 one a pill with radius 27.
  return {{"name", name},
          {"components", json::array({rect(anchor, anchor, at, size),
                                      {{"class", "Image"},
                                       {"color", colour},
                                       {"corner_radius", std::min(size.x, size.y) / 2}},
                                      {{"class", "Button"}, {"on_click", json::array({click})}}})},
          {"children", json::array({label("Label", centred({0, 0}, size), caption, 18, kPaper)})}};
}

// ---------------------------------------------------------------- the weapons

// Names and looks of the five weapon levels; each is bigger and heavier than the last.
const char* const kWeaponNames[5] = {"PISTOL", "REVOLVER", "SUBMACHINE GUN", "SHOTGUN",
                                     "HUNTING RIFLE"};

// The five weapon levels' models (tools/gen_models), each bigger and heavier than the last.
const char* const kGunModels[5] = {"gun1_pistol", "gun2_revolver", "gun3_smg", "gun4_shotgun",
                                   "gun5_rifle"};

json gun_model(int level) {
  json model = model_object("Model", kGunModels[level - 1]);
  model["components"][0]["view_model"] = true;
  json parts = json::array({model});
  // Each model sits so that its barrel ends at the one muzzle point (0.33 m ahead of the guns'
  // node): the pistol's crown, the revolver's barrel, the compensator, the shotgun's barrels and
  // the rifle's crown end 0.155, 0.29, 0.375, 0.575 and 0.656 m ahead of their grips.
  const float shift[5] = {-0.175f, -0.04f, 0.045f, 0.245f, 0.326f};
  return {{"name", "Gun" + str(level)},
          {"active", level == 1},
          {"position", vec({0, 0, shift[level - 1]})},
          {"comment", std::string("Weapon level ") + str(level) + ": " + kWeaponNames[level - 1]},
          {"children", parts}};
}

// Where the guns rest relative to the camera: to the right, low and ahead. write_player places the
// Guns object here, and both clips begin and end here. With separate values the guns would jump
// whenever a shot started or settled.
constexpr glm::vec3 kGunsRest{0.17f, -0.17f, -0.42f};

// No transition leads into GunShoot or BlankShot, so something outside the layer has to start them
// by name. Each plays its clip once and falls back to Ready when it ends. Ready has no clip and
// leaves the guns where the last key put them. The clip names must match those in gun_clips.
json gun_layer() {
  return {
      {"name", "Gun"},
      {"comment", "The shot: the guns kick up and back and settle; a dry shot only twitches."},
      {"default", "Ready"},
      {"states", json::array({{{"name", "Ready"}, {"loop", true}, {"length", 1}},
                              {{"name", "GunShoot"}, {"clip", "Recoil"}},
                              {{"name", "BlankShot"}, {"clip", "Dry"}}})},
      {"transitions", json::array({{{"from", "GunShoot"}, {"to", "Ready"}, {"exit_time", 1}},
                                   {{"from", "BlankShot"}, {"to", "Ready"}, {"exit_time", 1}}})}};
}

// The keys hold absolute local positions, not offsets, which is why they are all built from the
// resting place. At its peak the live shot has the guns at (0.17, -0.145, -0.35), pitched up by 14
// degrees, after 0.04 s, and takes the remaining 0.26 s to settle.
json gun_clips() {
  const glm::vec3 r = kGunsRest;
  // A key is one flat array: the time in seconds first, then the three values.
  auto key = [](float t, glm::vec3 v) { return json::array({t, v.x, v.y, v.z}); };
  json recoil = {
      {"tracks",
       json::array(
           {{{"path", "FirstPersonCharacter/Guns"},
             {"position",
              json::array({key(0, r), key(0.04f, r + glm::vec3(0, 0.025f, 0.07f)), key(0.3f, r)})},
             {"rotation",
              json::array({key(0, {0, 0, 0}), key(0.04f, {14, 0, 0}), key(0.3f, {0, 0, 0})})}}})}};
  // The same shape as the recoil but far smaller: a centimetre back and 2.5 degrees up, over in
  // 0.2 s, so an empty gun can be told from a live shot at a glance.
  json dry = {
      {"tracks",
       json::array({{{"path", "FirstPersonCharacter/Guns"},
                     {"position", json::array({key(0, r), key(0.05f, r + glm::vec3(0, 0, 0.01f)),
                                               key(0.2f, r)})},
                     {"rotation", json::array({key(0, {0, 0, 0}), key(0.05f, {2.5f, 0, 0}),
                                               key(0.2f, {0, 0, 0})})}}})}};
  return {{"Recoil", recoil}, {"Dry", dry}};
}

// The caught view: a camera at the player's eyes that shakes as the monster lunges, then drops
// and rolls to the ground and stays there.
json caught_view() {
  // The camera steps back and down from the player's eyes as the monster rears, so that its
  // head and opening fangs fill the frame instead of the inside of its body; a shake as it
  // strikes, then the view sinks and tips, still on the monster.
  const float jitter[][2] = {{0, 0},          {0.03f, -0.02f},  {-0.04f, 0.02f},
                             {0.05f, 0.03f},  {-0.03f, -0.04f}, {0.04f, 0.01f},
                             {-0.05f, 0.03f}, {0.02f, -0.03f},  {0, 0}};
  json fall_pos = json::array({json::array({0, 0, 0, 0}), json::array({0.3f, 0, -0.55f, 1.1f})});
  for (int i = 1; i < 9; ++i)
    fall_pos.push_back(
        json::array({0.3f + 0.07f * float(i), jitter[i][0], -0.55f + jitter[i][1], 1.1f}));
  fall_pos.push_back(json::array({1.25f, 0.05f, -0.8f, 1.3f}));
  fall_pos.push_back(json::array({1.6f, 0.1f, -1.05f, 1.45f}));
  json fall_rot = json::array({json::array({0, 0, 0, 0}), json::array({0.3f, 14, 0, 0}),
                               json::array({0.9f, 12, 0, 4}), json::array({1.25f, 16, 4, 14}),
                               json::array({1.6f, 18, 4, 22})});
  json machine = {
      {"clips",
       {{"Lunge",
         {{"tracks",
           json::array({{{"path", "Camera"}, {"position", fall_pos}, {"rotation", fall_rot}}})}}}}},
      {"layers",
       json::array({{{"name", "Base"},
                     {"default", "Lunge"},
                     {"states", json::array({{{"name", "Lunge"}, {"clip", "Lunge"}},
                                             {{"name", "Down"}, {"loop", true}}})},
                     {"transitions",
                      json::array({{{"from", "Lunge"}, {"to", "Down"}, {"exit_time", 1}}})}}})}};
  return {
      {"name", "PlayerCatched"},
      {"active", false},
      {"position", vec({0, 0.8f, 0})},
      {"comment", "The caught view: shown by the catch, while the player's own camera hides."},
      {"components", json::array({{{"class", "Animator"}, {"machine", machine}}})},
      {"children",
       json::array({{{"name", "Camera"},
                     {"tag", "MainCamera"},
                     {"components", json::array({{{"class", "Camera"},
                                                  {"field_of_view", 72},
                                                  {"near_plane", 0.05f},
                                                  {"far_plane", 300}},
                                                 {{"class", "AudioListener"}}})},
                     {"children",
                      json::array({{{"name", "Glow"},
                                    {"position", vec({0, 0.3f, -0.4f})},
                                    {"components", json::array({{{"class", "Light"},
                                                                 {"kind", "point"},
                                                                 {"color", vec({1, 0.45f, 0.35f})},
                                                                 {"intensity", 2.4f},
                                                                 {"range", 6}}})}}})}}})}};
}

// Changes the existing template in place rather than building it, so the capsule, the movement and
// the other parts it already holds survive. It needs a child named FirstPersonCharacter, from
// which the guns and the aim hang.
void write_player(const std::string& path) {
  json p = read(path);
  json& comps = p["components"];
  for (auto& c : comps)
    if (c["class"] == "Animator") {
      json& machine = c["machine"];
      // The clips are replaced as a whole, while the layers are replaced by name and the other
      // layers stay. A clip for another layer of this Animator therefore has to be added to
      // gun_clips, or the next run drops it.
      machine["clips"] = gun_clips();
      replace_named(machine["layers"], gun_layer());
    }
  json current = json::array(), next = json::array();
  // The paths stand in level order, so the first entry is level 1. They repeat the names given by
  // gun_model and the place of Guns under the camera holder.
  for (int i = 1; i <= 5; ++i) current.push_back("FirstPersonCharacter/Guns/Gun" + str(i));
  // The previews live on the scene's canvas, which a template cannot point at, so NextGun is
  // filled in by write_scene on the scene's own Player entry.
  replace_component(comps, {{"class", "GunEquip"},
                            {"comment", "NextGun: the scene points it at its previews."},
                            {"CurrentGun", current}});
  // MuzzleFlash and DryClick are the templates main writes next to this one. The five bullets of
  // level one appear again in the counter's starting text, in the i * 5 of the pause menu's
  // previews and in LevelOneBullets of the menu's shop. Change them together.
  replace_component(comps, {{"class", "Gun"},
                            {"ShootEffect", "MuzzleFlash"},
                            {"ShootEffectPosition", "FirstPersonCharacter/Guns/Muzzle"},
                            {"ClickSound", "DryClick"},
                            {"Bullets", 5},
                            {"Range", 20},
                            {"ShootDelayTime", 0.5f},
                            {"Ray", "FirstPersonCharacter/AimRay"}});
  // The lamp is the camera holder itself, because the flashlight's Light component sits on it. The
  // loop below finds that same component to turn its shadows on.
  replace_component(
      comps,
      {{"class", "Flashlight"}, {"Lamp", "FirstPersonCharacter"}, {"Click", "button_click"}});
  replace_component(comps, {{"class", "LosePlayer"},
                            {"PlayerCatched", "PlayerCatched"},
                            {"PlayerCam", "FirstPersonCharacter"},
                            {"Guns", "FirstPersonCharacter/Guns"}});
  json& children = p["children"];
  // The pointer leads into children. Everything that goes under the camera holder is added through
  // it first, and children itself is changed only afterwards.
  json* cam = find_named(children, "FirstPersonCharacter");
  // The flashlight casts the shadows of the "high" quality.
  for (auto& c : (*cam)["components"])
    if (c["class"] == "Light") c["shadows"] = true;
  // Built afresh on each run and swapped in by name, so guns from an earlier run do not pile up.
  json guns = {{"name", "Guns"}, {"position", vec(kGunsRest)}, {"children", json::array()}};
  for (int i = 1; i <= 5; ++i) guns["children"].push_back(gun_model(i));
  // The muzzle belongs to Guns and not to one of the five models, so a change of gun leaves it in
  // place, and it kicks with the recoil. The shifts in gun_model bring each barrel's end to this
  // point.
  guns["children"].push_back({{"name", "Muzzle"}, {"position", vec({0, 0.045f, -0.33f})}});
  // The holder may have had no children before the first run.
  if (!cam->contains("children")) (*cam)["children"] = json::array();
  replace_named((*cam)["children"], guns);
  replace_named((*cam)["children"], {{"name", "AimRay"}, {"position", vec({0, 0, 0})}});
  // Has to come after the last use of cam: adding an entry to children can move the others in
  // memory.
  replace_named(children, caught_view());
  p["comment"] =
      "The player: a 1.8 m capsule whose object position is the capsule's centre, the camera "
      "holder "
      "with the main camera, the flashlight, the guns and the aim, the caught view, the floor "
      "scanner at the feet and the body that marks reach. The scene gives it a place, sets "
      "PcControls (false for the touch controls), points GunEquip.NextGun at its previews and "
      "provides the sprint bar (tag SprintBar, with a Scrollbar), the text named BulletCounter "
      "and, on touch, the DinamicJoystick and Rotation_Panel under Controls. Guns, aim and caught "
      "view are written by tools/gen_yard_ends.cpp.";
  write(path, p, 2);
}

// The muzzle flash: a hot flash that is gone in a blink, a light that dies with it, the shot.
json muzzle_flash() {
  json clip = {
      {"tracks",
       json::array(
           {{{"path", "Flash"},
             {"scale", json::array({json::array({0, 0.05f, 0.05f, 0.05f}),
                                    json::array({0.03f, 0.1f, 0.1f, 0.14f}),
                                    json::array({0.08f, 0.0f, 0.0f, 0.0f})})},
             {"active", json::array({json::array({0, true}), json::array({0.08f, false})})}},
            {{"path", "Light"},
             {"active", json::array({json::array({0, true}), json::array({0.07f, false})})}}})}};
  return {{"name", "MuzzleFlash"},
          {"comment", "Written by tools/gen_yard_ends.cpp: made at the muzzle by every live shot."},
          {"components",
           json::array(
               {{{"class", "AudioSource"},
                 {"clip", "gunshot"},
                 {"play_on_awake", true},
                 {"spatial", false},
                 {"volume", 0.9f}},
                {{"class", "Animator"},
                 {"machine",
                  {{"clips", {{"Burst", clip}}},
                   {"layers",
                    json::array({{{"name", "Base"},
                                  {"states", json::array({{{"name", "Burst"}, {"clip", "Burst"}},
                                                          {{"name", "Gone"}, {"loop", true}}})},
                                  {"transitions", json::array({{{"from", "Burst"},
                                                                {"to", "Gone"},
                                                                {"exit_time", 1}}})}}})}}}}})},
          {"children",
           json::array({{{"name", "Sparks"},
                         {"components", json::array({{{"class", "ParticleEmitter"},
                                                      {"burst", 14},
                                                      {"along_forward", true},
                                                      {"lifetime", 0.22f},
                                                      {"speed_min", 4},
                                                      {"speed_max", 9},
                                                      {"spread", 22},
                                                      {"gravity", 3},
                                                      {"size_start", 0.012f},
                                                      {"size_end", 0.003f},
                                                      {"color_start", {1.0f, 0.9f, 0.55f, 1}},
                                                      {"color_end", {0.9f, 0.35f, 0.05f, 1}},
                                                      {"max_particles", 14}}})}},
                        view_part(part("Flash", {0, 0, 0}, {0.05f, 0.05f, 0.05f}, "muzzle_flash",
                                       "sphere")),
                        {{"name", "Light"},
                         {"components", json::array({{{"class", "Light"},
                                                      {"kind", "point"},
                                                      {"color", vec({1, 0.78f, 0.4f})},
                                                      {"intensity", 4},
                                                      {"range", 9}}})}}})}};
}

// Works like the muzzle flash: making the object plays the sound, with no further call. It has no
// picture, as the twitch of the guns comes from the Dry clip.
json dry_click() {
  return {{"name", "DryClick"},
          {"comment", "Written by tools/gen_yard_ends.cpp: the trigger of an empty gun."},
          {"components", json::array({{{"class", "AudioSource"},
                                       {"clip", "dry_click"},
                                       {"play_on_awake", true},
                                       {"spatial", false},
                                       {"volume", 0.8f}}})}};
}

// ---------------------------------------------------------------- the intro flight

struct Shot {
  // Seconds on the clock of the whole flight, not of one clip. The shots in a list must have
  // strictly rising times, because flight divides by the gap between two of them.
  float t;
  glm::vec3 eye;
  // A point in the yard to look at, not a direction. It must differ from the eye, since flight
  // normalises the difference. The blended points and curves between two shots must not meet
  // either.
  glm::vec3 look;
};

// A Catmull-Rom curve: it passes through p1 at u = 0 and p2 at u = 1, while p0 and p3 merely shape
// the bend. The slope at p1 is half of p2 - p0, so neighbouring pieces join without a kink. With
// 0, 1, 2, 3 along one axis, u = 0.5 gives 1.5.
glm::vec3 catmull(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// Keys every 0.25 s along a smooth curve through the shots; the Euler angles are kept
// continuous so that the keys blend the short way round.
json flight(const std::vector<Shot>& shots) {
  // Needs at least two shots. Each key gets its eye from the curve and its angles from the line
  // between the eye and the look point at that moment, so the turn follows the real path of the
  // camera.
  json pos = json::array(), rot = json::array();
  glm::vec3 last_euler{0};
  bool first = true;
  const float t0 = shots.front().t, t1 = shots.back().t;
  // The small margin keeps rounding from losing the last key. A list's length should be a multiple
  // of 0.25 s, so that its last shot gets a key of its own: the first half covers 10 s in 41 keys,
  // the second 9.5 s in 39.
  for (float t = t0; t <= t1 + 1e-4f; t += 0.25f) {
    // Finds the shot that the time lies after. Stopping at the last but one keeps shots[i + 1]
    // valid, so at the very end the last piece is used with u = 1 rather than a piece beyond it.
    std::size_t i = 0;
    while (i + 2 < shots.size() && shots[i + 1].t <= t) ++i;
    const Shot& a = shots[i];
    const Shot& b = shots[i + 1];
    // The curve needs a neighbour on either side. At the two ends there is none, so the end shot
    // stands in for its own neighbour.
    const Shot& pa = shots[i > 0 ? i - 1 : i];
    const Shot& nb = shots[std::min(i + 2, shots.size() - 1)];
    // The share of the way from a to b: at 4.75 s, between shots at 3 s and 6.5 s, it is 1.75 /
    // 3.5 = 0.5. The clamp catches the loop's small overshoot at the end.
    const float u = std::clamp((t - a.t) / (b.t - a.t), 0.0f, 1.0f);
    const float s = u * u * (3 - 2 * u);  // ease in and out of each shot
    const glm::vec3 eye = catmull(pa.eye, a.eye, b.eye, nb.eye, u);
    // The look point uses the eased share while the eye uses the plain one. The camera thus keeps
    // flying through a shot, but its aim settles there. A quarter of the way along, the look point
    // has gone 0.0625 * 2.5 = 0.156 of its path.
    const glm::vec3 look = glm::mix(a.look, b.look, s);
    glm::vec3 e = ny::euler_deg_from_quat(ny::look_rotation(glm::normalize(look - eye)));
    // The same direction can be written as angles 360 degrees apart. If the last key was 170 and
    // this one comes out as -175, blending would swing 345 degrees backwards, so it becomes 185, a
    // step of 15. The first key has nothing to be compared with and stays as it is.
    if (!first)
      for (int k = 0; k < 3; ++k) {
        while (e[k] - last_euler[k] > 180) e[k] -= 360;
        while (e[k] - last_euler[k] < -180) e[k] += 360;
      }
    first = false;
    last_euler = e;
    // Clip time starts at zero, so the second half's shots, which begin at 10 s, are shifted back
    // by 10.
    pos.push_back(json::array({t - t0, eye.x, eye.y, eye.z}));
    rot.push_back(json::array({t - t0, e.x, e.y, e.z}));
  }
  return {{"tracks",
           json::array({{{"path", "CutsceneCamera"}, {"position", pos}, {"rotation", rot}}})}};
}

json cutscene(glm::vec3 player_eye) {
  // First half: outside the gate, over it and across the yard to the wagons parked in the east,
  // round past the ones in the west (the trains themselves wait until the player leaves the
  // start). Second half: the lock by the signal cabin,
  // then down to the player's eyes in the fenced start, looking where the player will look.
  const std::vector<Shot> part1 = {{0, {0, 3, -64}, {0, 2, -50}},
                                   {3, {0, 7, -50}, {0, 1, -36}},
                                   {6.5f, {28, 9, -2}, {46, 1.5f, 20}},
                                   {10, {-30, 10, -5}, {-55, 1.5f, -20}}};
  const std::vector<Shot> part2 = {{10, {-30, 10, -5}, {-55, 1.5f, -20}},
                                   {13, {-6, 3.5f, 8}, {0, 1.2f, 0.3f}},
                                   {16.5f, {-50, 10, 40}, {-75, 1, 46}},
                                   {19.5f, player_eye, player_eye + glm::vec3(0, 0, -5)}};
  json machine = {
      {"clips", {{"Flight1", flight(part1)}, {"Flight2", flight(part2)}}},
      {"layers",
       json::array({{{"name", "Base"},
                     {"default", "Do"},
                     {"states", json::array({{{"name", "Do"}, {"clip", "Flight1"}},
                                             {{"name", "Do1"}, {"clip", "Flight2"}},
                                             {{"name", "End"}, {"length", 0.5f}},
                                             {{"name", "End1"}, {"loop", true}}})},
                     {"transitions",
                      json::array({{{"from", "Do"}, {"to", "Do1"}, {"exit_time", 1}},
                                   {{"from", "Do1"}, {"to", "End"}, {"exit_time", 1}},
                                   {{"from", "End"}, {"to", "End1"}, {"exit_time", 1}}})}}})}};
  return {
      {"name", "Cutscene"},
      {"comment",
       "Written by tools/gen_yard_ends.cpp: the first night's flight over the yard, about 20 s; "
       "its camera shows while the player is hidden."},
      {"components", json::array({{{"class", "Cutscenes"},
                                   {"SkipButton", "Canvas/SkipButton"},
                                   {"SkipHint", "Canvas/SkipHint"}},
                                  {{"class", "Animator"}, {"machine", machine}}})},
      {"children", json::array({{{"name", "CutsceneCamera"},
                                 {"position", vec({0, 3, -64})},
                                 {"components", json::array({{{"class", "Camera"},
                                                              {"field_of_view", 55},
                                                              {"near_plane", 0.1f},
                                                              {"far_plane", 300}},
                                                             {{"class", "AudioListener"}}})}}})}};
}

// ---------------------------------------------------------------- the scene's UI

json bullet_counter() {
  // The player template relies on a text named BulletCounter, so that name has to stay. The 5 is
  // what level one starts with.
  return {
      {"name", "Ammo"},
      {"components", json::array({rect({1, 0}, {1, 0}, {-24, 14}, {210, 56}),
                                  {{"class", "Image"},
                                   {"color", rgba(0.05f, 0.06f, 0.08f, 0.55f)},
                                   {"corner_radius", 10}}})},
      {"children",
       json::array({label("Caption", rect({0, 0.5f}, {0, 0.5f}, {14, 0}, {90, 40}), "BULLETS", 16,
                          kGrey, "left"),
                    {{"name", "BulletCounter"},
                     {"components", json::array({rect({1, 0.5f}, {1, 0.5f}, {-14, 0}, {100, 48}),
                                                 text("5", 36, kAmber, "right")})}}})}};
}

json pause_upgrade_previews() {
  // The strip lies under the Upgrade button in the pause menu: the button, centred at 195 and 58
  // high, ends at 224, and the strip, centred at 243 and 30 high, begins at 228.
  json previews = {{"name", "UpgradePreview"},
                   {"components", json::array({centred({0, 243}, {480, 30})})},
                   {"children", json::array()}};
  // All five fill the same strip, so one at a time may be active. The second is on at the start,
  // as the player holds the first gun. The third reads "NEXT: SUBMACHINE GUN, 15 BULLETS A NIGHT".
  // The first is kept so that the list lines up with the five levels.
  for (int i = 1; i <= 5; ++i)
    previews["children"].push_back(
        {{"name", "Next" + str(i)},
         {"active", i == 2},
         {"components",
          json::array({fill_rect(), text(i == 1 ? "NEXT: PISTOL"
                                                : std::string("NEXT: ") + kWeaponNames[i - 1] +
                                                      ", " + str(i * 5) + " BULLETS A NIGHT",
                                         17, kGrey)})}});
  return previews;
}

// The longest the end panels' summary gets, so the layout check measures it; the game writes the
// night's own when a panel shows.
const char* const kSummarySample =
    "NIGHT 5  \u00b7  59:59 IN THE YARD  \u00b7  8 OF 8 CARDS  \u00b7  25 SHOTS";

// A hidden panel over the whole screen, dark and nearly opaque, holding `children`.
json screen_panel(const std::string& name, json children) {
  return {{"name", name},
          {"active", false},
          {"components",
           json::array(
               {fill_rect(), {{"class", "Image"}, {"color", rgba(0.02f, 0.04f, 0.05f, 0.9f)}}})},
          {"children", std::move(children)}};
}

json win_panel() {
  return screen_panel(
      "WinPan",
      json::array(
          {label("Title", centred({0, -150}, {900, 90}), "YOU ESCAPED", 64,
                 rgba(0.55f, 0.85f, 0.5f, 1)),
           {{"name", "Nights"},
            {"components",
             json::array({centred({0, -78}, {900, 40}),
                          text("", 24, kPaper),
                          {{"class", "NightCountText"},
                           {"Format", "You got out of the yard on night {night} of 5."}}})}},
           label("Body", centred({0, -40}, {900, 36}),
                 "The gate closes behind you. The trains run on without you.", 20, kGrey),
           label("Summary", centred({0, 2}, {1000, 30}), kSummarySample, 18, kAmber),
           menu_button("PlayAgain", {0, 58}, "PLAY AGAIN",
                       binding("GameManager", "GameManager", "TryAgainClick")),
           menu_button("ToMenu", {0, 130}, "BACK TO MENU",
                       binding("GameManager", "GameManager", "ToMenu"))}));
}

// The caught player's ways on when no video granted the next night (the day counter shows it
// once the ad controller's panels are gone): a video again, a new run, or the menu.
json caught_panel() {
  return screen_panel(
      "CaughtPanel",
      json::array(
          {label("Title", centred({0, -190}, {900, 90}), "CAUGHT", 64, rgba(0.85f, 0.3f, 0.25f, 1)),
           label("Body", centred({0, -118}, {900, 36}),
                 "A video takes you on to the next night, with your cards kept.", 22, kPaper),
           label("Status", centred({0, -78}, {900, 32}), "", 20, kAmber),
           menu_button("WatchVideo", {0, -10}, "WATCH A VIDEO TO GO ON",
                       binding("GameManager", "DaySwitcher", "WatchVideoToGoOn"), {420, 58}),
           menu_button("TryAgain", {0, 62}, "TRY AGAIN",
                       binding("GameManager", "GameManager", "TryAgainClick")),
           menu_button("ToMenu", {0, 134}, "BACK TO MENU",
                       binding("GameManager", "GameManager", "ToMenu"))}));
}

json day_announce() {
  // The clip switches off the child named Screen and not the root, so the Animator that plays it
  // stays active and can pass on to Cleared.
  json clip = {{"tracks", json::array({{{"path", "Screen"},
                                        {"active", json::array({json::array({0, true}),
                                                                json::array({3.0f, false})})}}})}};
  return {
      {"name", "DayAnnounceBlackScreen"},
      {"comment",
       "The black screen a later night opens on; it clears itself after 3 s, and on the first "
       "night the intro hides it at once."},
      {"components",
       json::array(
           {fill_rect(),
            {{"class", "Animator"},
             {"machine",
              {{"clips", {{"Clear", clip}}},
               {"layers",
                json::array({{{"name", "Base"},
                              {"states", json::array({{{"name", "Clear"}, {"clip", "Clear"}},
                                                      {{"name", "Cleared"}, {"loop", true}}})},
                              {"transitions", json::array({{{"from", "Clear"},
                                                            {"to", "Cleared"},
                                                            {"exit_time", 1}}})}}})}}}}})},
      {"children",
       json::array(
           {{{"name", "Screen"},
             {"components",
              json::array({fill_rect(), {{"class", "Image"}, {"color", rgba(0, 0, 0, 1)}}})},
             {"children",
              json::array(
                  {{{"name", "Title"},
                    {"components",
                     json::array({centred({0, -30}, {900, 80}),
                                  text("", 56, kAmber),
                                  {{"class", "NightCountText"}, {"Format", "NIGHT {night}"}}})}},
                   label("Body", centred({0, 36}, {900, 36}),
                         "You wake in the yard again. The cards you left are where they were.", 20,
                         kGrey)})}}})}};
}

// The picture quality in a settings panel, the button and the option behind it; beside it the
// way to every other option, on a page of its own over the whole screen.
void add_quality(json& ui) {
  json* settings = find_named(ui, "Settings");
  if (!settings) return;
  replace_named(
      (*settings)["children"],
      menu_button("QualityButton", {-140, 94}, "QUALITY",
                  binding("Canvas/Settings/Quality", "QualityOption", "Toggle"), {260, 44}));
  replace_named(
      (*settings)["children"],
      {{"name", "Quality"},
       {"components", json::array({centred({0, 100}, {1, 1}),
                                   {{"class", "QualityOption"},
                                    {"Label", "Canvas/Settings/QualityButton/Label"}}})}});
  replace_named((*settings)["children"],
                menu_button("OptionsButton", {140, 94}, "MORE OPTIONS",
                            binding("Canvas/Settings/Options", "OptionsPanel", "Open"), {260, 44}));
  replace_named(
      (*settings)["children"],
      {{"name", "Options"},
       {"components", json::array({centred({0, 100}, {1, 1}),
                                   {{"class", "OptionsPanel"}, {"Page", "Canvas/OptionsPage"}}})}});
  // BACK stands apart from the row of two above it.
  for (auto& c : (*settings)["children"])
    if (c.value("name", "") == "Back") c["set"]["RectTransform"]["anchored_position"] = {0, 170};
  // Last of the canvas, so that it is drawn over everything else; its rows are made when it
  // first opens, from the options the program knows.
  replace_named(
      ui, {{"name", "OptionsPage"},
           {"active", false},
           {"components",
            json::array(
                {fill_rect(), {{"class", "Image"}, {"color", rgba(0.03f, 0.035f, 0.05f, 1)}}})}});
}

// The options page goes over everything else on the canvas: it is drawn last.
void keep_options_page_last(json& objects) {
  // Needed because add_quality runs early in write_scene, and pieces added later, such as the win
  // panel and the skip button, can end up behind the page in the list and so be drawn over it.
  for (auto& o : objects) {
    if (o["name"] != "Canvas") continue;
    json& ui = o["children"];
    for (auto it = ui.begin(); it != ui.end(); ++it)
      if ((*it)["name"] == "OptionsPage") {
        // Taken out before the erase destroys it. Erasing and appending both invalidate the
        // iterator, so the loop has to end right after.
        json page = *it;
        ui.erase(it);
        ui.push_back(std::move(page));
        break;
      }
  }
}

// Every canvas keeps the whole 1280 x 720 layout on screen, however wide (a phone) or square (a
// tablet) the screen is: panels laid out for it never reach past an edge.
void expand_canvases(json& objects) {
  for (auto& o : objects) {
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("class", "") == "Canvas") c["expand"] = true;
    if (o.contains("children")) expand_canvases(o["children"]);
  }
}

// The ad controller's panels cover the screen; the one after a video says what comes next
// rather than "paused", since the player paused nothing.
void cover_ad_panels(json& objects) {
  for (auto& o : objects) {
    if (o.value("name", "") != "AdsController") continue;
    json* canvas = find_named(o["children"], "Canvas");
    if (!canvas) continue;
    for (const char* name : {"PanelPause", "PanelAdsNotLoaded"})
      if (json* panel = find_named((*canvas)["children"], name)) {
        replace_component((*panel)["components"], {{"class", "ScreenCover"}});
        if (json* box = find_named((*panel)["children"], "Box");
            box && std::string(name) == "PanelPause")
          if (json* title = find_named((*box)["children"], "Title"))
            for (auto& c : (*title)["components"])
              if (c["class"] == "Text") c["text"] = "READY WHEN YOU ARE";
      }
  }
}

// The game canvas's one stacking order, bottom to top: the web over the view, the HUD, the
// touch controls, the covers of the intro and the caught view (which hide all of that), the
// captions, the skip offer, the night's black screen, then the panels a player opens. Each
// panel covers what is under it.
void stack_game_canvas(json& objects) {
  const char* order[] = {"WebScreen",   "DayLabel",
                         "Ammo",        "KeyMark",
                         "SprintBar",   "Hints",
                         "Crosshair",   "ColourNames",
                         "Controls",    "IntroCover",
                         "CaughtCover", "Captions",
                         "SkipButton",  "DayAnnounceBlackScreen",
                         "WinPan",      "LoseScreen",
                         "Pause",       "Settings",
                         "OptionsPage"};
  for (auto& o : objects) {
    if (o["name"] != "Canvas") continue;
    json& ui = o["children"];
    replace_named(
        ui,
        {{"name", "IntroCover"},
         {"comment", "Hides the HUD while the intro flies over the yard."},
         {"components",
          json::array({fill_rect(),
                       {{"class", "ScreenCover"}, {"while_shown", json::array({"Cutscene"})}}})}});
    replace_named(ui, {{"name", "CaughtCover"},
                       {"comment", "Hides the HUD while the caught view plays."},
                       {"components",
                        json::array({fill_rect(),
                                     {{"class", "ScreenCover"},
                                      {"while_shown", json::array({"Player/PlayerCatched"})}}})}});
    // The lock's count, shown on each delivery: a copy of its no-key hint.
    if (json* hints = find_named(ui, "Hints"))
      if (json* no_key = find_named((*hints)["children"], "NoKeyHint")) {
        json count = *no_key;
        count["name"] = "CountHint";
        count["components"][0]["anchored_position"] = {0, 130};
        for (auto& c : count["children"][0]["components"])
          if (c["class"] == "Text")
            c["text"] = "8 of 8 cards in: the gate in the north fence opens";
        replace_named((*hints)["children"], count);
      }
    // The web's strands over the view, and the hint the first time a web holds the player.
    if (json* hints = find_named(ui, "Hints"))
      if (json* no_key = find_named((*hints)["children"], "NoKeyHint")) {
        json hint = *no_key;
        hint["name"] = "WebHint";
        hint["components"][0]["anchored_position"] = {0, -200};
        for (auto& c : hint["children"][0]["components"])
          if (c["class"] == "Text") c["text"] = "Caught in a web";
        replace_named((*hints)["children"], hint);
      }
    if (json* web = find_named(ui, "WebScreen")) {
      json strands = json::array(), paths = json::array();
      for (int i = 0; i < 3; ++i) {
        const std::string name = "Strands" + str(i);
        strands.push_back(
            {{"name", name},
             {"components",
              json::array({fill_rect(),
                           {{"class", "Image"},
                            {"enabled", false},
                            {"raycast_target", false},
                            {"texture", "textures/web_strands_" + str(i) + ".png"}}})}});
        paths.push_back("Canvas/WebScreen/" + name);
      }
      (*web)["children"] = strands;
      for (auto& c : (*web)["components"])
        if (c["class"] == "Image") c["color"] = rgba(0.82f, 0.82f, 0.78f, 0.18f);
      replace_component(
          (*web)["components"],
          {{"class", "WebOverlay"}, {"Strands", paths}, {"Hint", "Canvas/Hints/WebHint"}});
    }
    replace_named(ui, {{"name", "SkipHint"},
                       {"active", false},
                       {"components", json::array({rect({0.5f, 0}, {0.5f, 0}, {0, 24}, {600, 34}),
                                                   text("Click to skip the flight", 20, kGrey)})}});
    json sorted = json::array();
    for (const char* name : order)
      if (json* e = find_named(ui, name)) sorted.push_back(*e);
    for (auto& e : ui)
      if (!find_named(sorted, e.value("name", ""))) sorted.push_back(e);
    ui = std::move(sorted);
    // The lose screen's summary of the last night, under its body; the buttons make room.
    if (json* lose = find_named(ui, "LoseScreen")) {
      json& items = (*lose)["children"];
      replace_named(items,
                    label("Summary", centred({0, -20}, {1000, 30}), kSummarySample, 18, kAmber));
      for (auto& c : items) {
        if (c.value("name", "") == "TryAgain")
          c["set"]["RectTransform"]["anchored_position"] = {0, 40};
        if (c.value("name", "") == "ToMenu")
          c["set"]["RectTransform"]["anchored_position"] = {0, 112};
      }
    }
    replace_component(
        o["components"],
        {{"class", "NightSummary"},
         {"Labels", json::array({"Canvas/WinPan/Summary", "Canvas/LoseScreen/Summary"})}});
    for (const char* name : {"WinPan", "LoseScreen", "Pause", "Settings", "OptionsPage"})
      if (json* panel = find_named(ui, name))
        replace_component((*panel)["components"], {{"class", "ScreenCover"}});
    if (json* night = find_named(ui, "DayAnnounceBlackScreen"))
      if (json* screen = find_named((*night)["children"], "Screen"))
        replace_component((*screen)["components"], {{"class", "ScreenCover"}});
  }
}

// ---------------------------------------------------------------- the yard's models

// The object's box is drawn by its model from now on: its renderer stays in the data, switched
// off, so the model can be laid out again from it. Returns the box's material.
std::string retire_box(json& o) {
  // Just the enabled flag changes, so a second run still reads the same material and picks the
  // same model. Without a MeshRenderer the result is empty and nothing is switched off.
  std::string material;
  for (auto& c : o["components"])
    if (c["class"] == "MeshRenderer") {
      material = c.value("material", "");
      c["enabled"] = false;
    }
  return material;
}

// The level data gives a scale in three ways: not at all, meaning 1, as one number for all axes,
// or as three numbers.
glm::vec3 scale_of(const json& o) {
  if (!o.contains("scale")) return glm::vec3(1);
  if (o["scale"].is_number()) return glm::vec3(o["scale"].get<float>());
  return {o["scale"][0].get<float>(), o["scale"][1].get<float>(), o["scale"][2].get<float>()};
}

// A run of fence (a long box) drawn as 4 m panels of its height, a post at the far end.
void dress_fence(json& o) {
  retire_box(o);
  const glm::vec3 s = scale_of(o);
  // The longer horizontal side is taken as the direction of the fence; a square box counts as
  // running along x.
  const bool along_x = s.x >= s.z;
  const float length = along_x ? s.x : s.z;
  // The panels are stretched or squeezed to fill the run exactly, so there is no gap or overlap. A
  // run of 22 m gives 5.5, rounded to 6 panels of 3.67 m. Anything under 2 m would round to none,
  // hence the minimum of one.
  const int panels = std::max(1, int(std::lround(length / 4.f)));
  const float each = length / float(panels), up = s.y / 3.f;
  json children = json::array();
  // One step more than there are panels: the last is the post. For a 12 m run the panels' centres
  // fall at -4, 0 and 4 m, which are -0.333, 0 and 0.333 in the box's units, and the post goes to
  // the end at 0.5.
  for (int i = 0; i <= panels; ++i) {
    // Along the run in the box's own units; the child's scale undoes the box's.
    const float t = (-length / 2 + float(i) * each + (i < panels ? each / 2 : 0.f)) / length;
    const bool post = i == panels;
    // A panel is stretched from its 4 m to the width worked out above; a post keeps its natural
    // width.
    const float along = post ? 1.f : each / 4.f;
    const std::string name = post ? "EndPost" : "Panel" + str(i);
    // The box's scale passes down to its children, so each axis is divided by it. A box of 12 by 3
    // by 0.2 gives a panel the scale 1/12, 1/3 and 5, which comes out as full size in the yard. No
    // side of the box may be zero.
    if (along_x)
      children.push_back(model_object(name, post ? "fence_post" : "fence_panel", {t, 0, 0},
                                      {along / s.x, up / s.y, 1 / s.z}));
    else  // turned a quarter: the child's x runs along the box's z
      children.push_back(model_object(name, post ? "fence_post" : "fence_panel", {0, 0, t},
                                      {along / s.z, up / s.y, 1 / s.x}, {0, 90, 0}));
  }
  // Replaces whatever was there, so a run whose length has changed does not keep panels from
  // before.
  o["children"] = children;
}

// A building of boxes (walls, roof) drawn by one model in its own space: every piece's box
// retired, the model added beside them.
void dress_building(json& building, const std::string& file) {
  json kept = json::array();
  for (auto& piece : building["children"]) {
    // The model from an earlier run is left out here and added again below. The other pieces keep
    // their order, including the Echo zone, which has no box to retire.
    if (piece["name"] == "Model") continue;
    if (piece.contains("components")) retire_box(piece);
    kept.push_back(piece);
  }
  kept.push_back(model_object("Model", file));
  building["children"] = kept;
}

void dress_scenery(json& objects) {
  json* yard = find_named(objects, "Yard");
  if (!yard) return;
  for (auto& group : (*yard)["children"]) {
    const std::string g = group["name"];
    if (g == "Fence" || g == "StartArea")
      for (auto& run : group["children"]) {
        const std::string n = run["name"];
        if (n.rfind("GatePost", 0) != 0) dress_fence(run);
      }
    if (g == "Cover")
      for (auto& c : group["children"]) {
        if (std::string(c["name"]).rfind("Container", 0) != 0) continue;
        const std::string material = retire_box(c);  // "container_blue" and so on
        const glm::vec3 s = scale_of(c);
        c["children"] = json::array({model_object("Model", material, {}, 1.f / s)});
      }
    if (g == "Crates")
      for (auto& c : group["children"]) {
        const std::string material = retire_box(c);
        c["children"] =
            json::array({model_object("Model", material == "steel" ? "crate_steel" : "crate")});
      }
    if (g == "Sheds")
      for (auto& shed : group["children"])
        dress_building(shed, shed["name"] == "ShedSouthEast" ? "shed_small" : "shed_large");
    if (g == "SignalCabin") dress_building(group, "signal_cabin");
  }
  // A lever stand beside each junction, on the loop's inner side.
  json stands = {{"name", "SwitchStands"},
                 {"comment", "The switches' lever stands, beside the junctions."},
                 {"children", json::array()}};
  // 2 m before the junctions gen_yard_pursuers lays (x -50, 6, 50 and -24).
  const glm::vec3 at[4] = {{-52, 0, 35.4f}, {4, 0, 35.4f}, {52, 0, -35.4f}, {-22, 0, -35.4f}};
  for (int i = 0; i < 4; ++i)
    stands["children"].push_back(model_object("Stand" + str(i), "switch_stand", at[i], {1, 1, 1},
                                              {0, i < 2 ? 0.f : 180.f, 0}));
  replace_named((*yard)["children"], stands);
}

void write_scene(const std::string& path) {
  json scene = read(path);
  json& objects = scene["objects"];
  glm::vec3 player_at{-75, 1, 46.5f};
  for (auto& o : objects) {
    if (o["name"] == "GameManager")
      for (auto& c : o["components"])
        if (c["class"] == "DaySwitcher") {
          c["WayOnPanel"] = "Canvas/CaughtPanel";
          c["WayOnStatus"] = "Canvas/CaughtPanel/Status";
        }
    if (o["name"] == "Player") {
      player_at = {o["position"][0].get<float>(), o["position"][1].get<float>(),
                   o["position"][2].get<float>()};
      json next = json::array();
      for (int i = 1; i <= 5; ++i) next.push_back("Canvas/Pause/UpgradePreview/Next" + str(i));
      o["set"]["GunEquip"] = {{"NextGun", next}};
    }
    if (o["name"] != "Canvas") continue;
    json& ui = o["children"];
    add_quality(ui);
    // The screen's edge is the scene's vignette now (see the Environment below).
    for (auto it = ui.begin(); it != ui.end(); ++it)
      if ((*it)["name"] == "Vignette") {
        ui.erase(it);
        break;
      }
    // Captions for the sounds that matter (the player's option; the table is data/captions.json).
    replace_named(ui, {{"name", "Captions"},
                       {"components", json::array({fill_rect(), {{"class", "Captions"}}})}});
    // The colours' names for those who cannot tell them apart (the player's option).
    replace_named(ui, {{"name", "ColourNames"},
                       {"components", json::array({fill_rect(), {{"class", "ColourNames"}}})}});
    replace_named(ui, {{"name", "Crosshair"},
                       {"components", json::array({centred({0, 0}, {6, 6}),
                                                   {{"class", "Image"},
                                                    {"color", rgba(1, 1, 1, 0.6f)},
                                                    {"corner_radius", 3},
                                                    {"raycast_target", false}}})}});
    replace_named(ui, bullet_counter());
    // The carried card's mark sits under the bullets (both at the top right), not over them.
    if (json* mark = find_named(ui, "KeyMark"))
      (*mark)["components"][0]["anchored_position"] = {-24, 78};
    if (json* controls = find_named(ui, "Controls")) {
      replace_named((*controls)["children"],
                    touch_button("FireButton", {1, 1}, {-40, -170}, {110, 110},
                                 rgba(0.85f, 0.25f, 0.18f, 0.45f), "FIRE",
                                 binding("Player", "Gun", "Shoot")));
      replace_named((*controls)["children"],
                    touch_button("LightButton", {1, 1}, {-170, -200}, {90, 90},
                                 rgba(0.9f, 0.85f, 0.5f, 0.35f), "LIGHT",
                                 binding("Player", "Flashlight", "Toggle")));
      replace_named((*controls)["children"],
                    touch_button("UpgradeButton", {1, 0}, {-24, 164}, {170, 54},
                                 rgba(0.3f, 0.5f, 0.75f, 0.45f), "UPGRADE GUN",
                                 binding("Player", "GunEquip", "Upgrade")));
      // The touch player's Escape: at the top between the stick's half and the look's, over
      // both (it comes after them) and far from FIRE at the right.
      replace_named(
          (*controls)["children"],
          touch_button("PauseButton", {0.5f, 0}, {0, 24}, {120, 54}, rgba(0.8f, 0.8f, 0.8f, 0.35f),
                       "PAUSE", binding("GameManager", "GameManager", "Pause")));
    }
    if (json* pause = find_named(ui, "Pause")) {
      (*pause)["components"][0]["size_delta"] = {520, 580};
      json& items = (*pause)["children"];
      const char* order[] = {"Resume", "SettingsButton", "Restart", "TryAgain", "ToMenu"};
      for (auto& c : items) {
        if (c["name"] == "Title") c["components"][0]["anchored_position"] = {0, -240};
        for (int i = 0; i < 5; ++i)
          if (c["name"] == order[i])
            c["set"]["RectTransform"]["anchored_position"] = {0, -170 + 70 * i};
      }
      replace_named(items, menu_button("Upgrade", {0, 195}, "UPGRADE GUN (WATCH A VIDEO)",
                                       binding("Player", "GunEquip", "Upgrade"), {420, 58}));
      replace_named(items, pause_upgrade_previews());
    }
    replace_named(ui, win_panel());
    replace_named(ui, caught_panel());
    replace_named(ui, day_announce());
    replace_named(
        ui, {{"name", "SkipButton"},
             {"active", false},
             {"components", json::array({rect({0.5f, 1}, {0.5f, 1}, {0, -84}, {170, 62}),
                                         {{"class", "Image"},
                                          {"color", rgba(0.1f, 0.11f, 0.14f, 0.85f)},
                                          {"corner_radius", 10}},
                                         {{"class", "Button"},
                                          {"on_click", json::array({binding("Cutscene", "Cutscenes",
                                                                            "SkipCutscene")})}}})},
             {"children",
              json::array({label("Label", centred({0, 0}, {170, 62}), "SKIP", 26, kPaper)})}});
  }
  // The yard's lamp posts wear the lamp post model; the pole keeps its collider and the bulb its
  // light.
  for (auto& yard : objects)
    if (yard["name"] == "Yard")
      for (auto& group : yard["children"])
        if (group["name"] == "Lamps")
          for (auto& lamp : group["children"]) {
            json kept = json::array();
            for (auto& c : lamp["children"]) {
              if (c["name"] == "Arm") continue;
              if (c["name"] == "Pole" || c["name"] == "Bulb") {
                json comps = json::array();
                for (auto& k : c["components"])
                  if (k["class"] != "MeshRenderer" && k["class"] != "AudioSource") {
                    // The lamps never move: their light is baked (nightyard --bake-light).
                    if (k["class"] == "Light") k["baked"] = true;
                    comps.push_back(k);
                  }
                // The bulb hums, heard only close by.
                if (c["name"] == "Bulb")
                  comps.push_back({{"class", "AudioSource"},
                                   {"clip", "lamp_hum"},
                                   {"loop", true},
                                   {"play_on_awake", true},
                                   {"spatial", true},
                                   {"volume", 0.35f},
                                   {"min_distance", 1.5f},
                                   {"max_distance", 9}});
                c["components"] = comps;
              }
              if (c["name"] != "Model") kept.push_back(c);
            }
            kept.push_back(model_object("Model", "lamp_post"));
            lamp["children"] = kept;
          }

  // The night: dark, but the moon and the sky's glow keep the yard's shapes readable away from
  // the lamps; a faint haze swallows the far yard.
  for (auto& o : objects) {
    if (o["name"] == "Environment")
      o["components"] = json::array({{{"class", "RenderSettings"},
                                      {"fog_mode", "linear"},
                                      {"fog_color", vec({0.045f, 0.055f, 0.085f})},
                                      {"fog_start", 22},
                                      {"fog_end", 85},
                                      {"ambient_sky", vec({0.24f, 0.27f, 0.36f})},
                                      {"ambient_ground", vec({0.1f, 0.1f, 0.11f})},
                                      {"clear_color", vec({0.045f, 0.055f, 0.085f})}},
                                     // Dark at the screen's edge, and red as the monster nears.
                                     {{"class", "DreadVignette"},
                                      {"Calm", {0, 0, 0, 0.5f}},
                                      {"Alarm", {0.55f, 0, 0, 0.85f}}}});
    if (o["name"] == "Moon")
      for (auto& c : o["components"])
        if (c["class"] == "Light") c["intensity"] = 0.32f;
  }

  // The yard's scenery never moves: drawn as a few merged pieces.
  for (auto& o : objects)
    if (o["name"] == "Yard") {
      if (!o.contains("components")) o["components"] = json::array();
      replace_component(o["components"], {{"class", "StaticScenery"}, {"cell", 12}});
    }

  // The sheds and the signal cabin echo while the player is inside.
  const auto echo = [](glm::vec3 size, float amount) {
    return json{{"name", "Echo"},
                {"position", vec({0, size.y / 2, 0})},
                {"components",
                 json::array({{{"class", "BoxCollider"}, {"size", vec(size)}, {"is_trigger", true}},
                              {{"class", "ReverbZone"}, {"Reverb", amount}}})}};
  };
  for (auto& yard : objects)
    if (yard["name"] == "Yard")
      for (auto& group : yard["children"]) {
        if (group["name"] == "Sheds")
          for (auto& shed : group["children"]) {
            const bool small = shed["name"] == "ShedSouthEast";
            replace_named(shed["children"],
                          echo(small ? glm::vec3(7.6f, 4, 5.6f) : glm::vec3(9.6f, 4, 6.6f), 0.75f));
          }
        if (group["name"] == "SignalCabin")
          replace_named(group["children"], echo({3.6f, 3, 3.6f}, 0.55f));
      }

  // Beyond the gate: a fenced road out, so a player who walks on after the win stays on firm
  // ground; the exit's volume lies across it just past the gate.
  replace_named(
      objects,
      {{"name", "RoadOut"},
       {"comment",
        "Beyond the gate: the road out of the yard, between low rails, running off into the dark "
        "for 150 m; the yard's lamps stay behind it."},
       {"children",
        json::array({part("Surface", {0, 0.0f, -125}, {10, 0.02f, 150}, "concrete"),
                     part("FenceWest", {-5.3f, 0.5f, -125}, {0.15f, 1, 150}, "steel"),
                     part("FenceEast", {5.3f, 0.5f, -125}, {0.15f, 1, 150}, "steel"),
                     part("Barrier", {0, 0.6f, -199.5f}, {10, 1.2f, 0.4f}, "steel")})}});
  for (auto& road : objects)
    if (road["name"] == "RoadOut")
      for (auto& c : road["children"]) {
        const std::string n = c["name"];
        json collider = {{"class", "BoxCollider"}};
        if (n == "Surface") {
          c["tag"] = "Floor";
          collider["size"] = vec({1, 20, 1});
          collider["centre"] = vec({0, -10, 0});
        }
        c["components"].push_back(collider);
      }
  // The intro, and the exit just beyond the gate in the north fence.
  replace_named(objects, cutscene(player_at + glm::vec3(0, 0.8f, 0)));
  replace_named(
      objects,
      {{"name", "Exit"},
       {"position", vec({0, 1.5f, -53})},
       {"comment", "Beyond the gate: walking in here wins the run."},
       {"components",
        json::array({{{"class", "BoxCollider"}, {"size", vec({9, 3, 3})}, {"is_trigger", true}},
                     {{"class", "WinCollider"}, {"WinPan", "Canvas/WinPan"}}})}});
  dress_scenery(objects);
  keep_options_page_last(objects);
  stack_game_canvas(objects);
  for (auto& o : objects)
    if (o.value("name", "") == "Lock") o["set"]["Lock"]["CountHint"] = "Canvas/Hints/CountHint";
  cover_ad_panels(objects);
  expand_canvases(objects);
  write(path, scene);
}

void write_menu(const std::string& path) {
  json scene = read(path);
  for (auto& o : scene["objects"])
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("class", "") == "GameManager") c["MoreGames"] = "Canvas/MenuScreen/MoreGames";

  for (auto& o : scene["objects"]) {
    if (o["name"] != "Canvas") continue;
    add_quality(o["children"]);
    json* shop = find_named(o["children"], "Shop");
    if (!shop) continue;
    json& items = (*shop)["children"];
    json rows = json::array(), names = json::array();
    json list = {{"name", "Weapons"},
                 {"components", json::array({centred({0, -10}, {560, 220})})},
                 {"children", json::array()}};
    for (int i = 1; i <= 5; ++i) {
      names.push_back(kWeaponNames[i - 1]);
      rows.push_back("Canvas/Shop/Weapons/Level" + str(i));
      list["children"].push_back(label("Level" + str(i),
                                       rect({0, 0}, {0, 0}, {10, float(i - 1) * 42}, {540, 38}),
                                       str(i) + ". " + kWeaponNames[i - 1], 22, kGrey, "left"));
    }
    replace_named(items, list);
    for (auto& c : items)
      if (c["name"] == "Offer") {
        c["components"][0] = centred({0, 114}, {560, 46});
        c["components"][1]["font_size"] = 16;
        c["components"][1]["wrap"] = true;
      }
    // BACK sits clear of the two lines above it.
    for (auto& c : items)
      if (c.value("name", "") == "Back") c["set"]["RectTransform"]["anchored_position"] = {0, 176};
    replace_component((*shop)["components"], {{"class", "WeaponShop"},
                                              {"Names", names},
                                              {"Rows", rows},
                                              {"Current", "Canvas/Shop/Offer"},
                                              {"LevelOneBullets", 5}});
  }
  expand_canvases(scene["objects"]);
  cover_ad_panels(scene["objects"]);
  for (auto& o : scene["objects"])
    if (o["name"] == "Canvas")
      if (json* page = find_named(o["children"], "OptionsPage"))
        replace_component((*page)["components"], {{"class", "ScreenCover"}});
  write(path, scene);
}

}  // namespace

// The player template and the two scenes must already exist, as they are read, changed and written
// back; the two gun templates are written from nothing. The files go out one after another, so a
// stop midway leaves the earlier ones changed, and running the tool again brings them all into
// line.
int main(int argc, char** argv) {
  CLI::App app{"Writes the guns, the catch, the intro and the exit into the level data."};
  std::string data;
  app.add_option("data", data, "The level data folder")->required();
  // On bad arguments or a request for help this returns from main at once, before any file is
  // touched.
  CLI11_PARSE(app, argc, argv);
  write_player(data + "/templates/Player.json");
  write(data + "/templates/MuzzleFlash.json", muzzle_flash());
  write(data + "/templates/DryClick.json", dry_click());
  write_scene(data + "/scenes/GameScene 1.json");
  write_menu(data + "/scenes/Menu.json");
  std::printf("wrote the player, the gun's templates, GameScene 1 and Menu\n");
  return 0;
}
