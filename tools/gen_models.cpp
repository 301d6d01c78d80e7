// gen_models: builds the yard's rolling stock and fittings as binary glTF files in data/models
// from the engine's own shapes, each part a named node with its own material, and the surface
// textures of data/textures laid on in metres: the locomotive, the box car, the tank car, the
// flat car with containers, the lamp post, the player's five guns. An artist can replace any of them with a file of the
// same name. Run it by hand after changing a model, and commit the files:
//
//   gen_models data
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace {

using json = nlohmann::ordered_json;

struct Look {
  glm::vec3 colour{1.f};  // display colour, as in materials.json
  glm::vec3 glow{0.f};
  std::string texture;  // under data/textures, "" for none
  float tile = 1.f;     // metres per repeat
  float roughness = 0.8f;
};

struct Part {
  std::string name;
  ny::MeshKind shape = ny::MeshKind::Box;
  glm::vec3 at{0.f}, size{1.f}, turn{0.f};  // centre, full size, Euler degrees
  Look look;
};

float linear(float c) { return std::pow(std::max(c, 0.f), 2.2f); }

// One model's parts as a .glb: a node and a mesh per part, the vertices already sized (so the
// texture keeps its metres), the node carrying the place and turn.
bool write_glb(const std::string& path, const std::vector<Part>& parts) {
  std::vector<std::uint8_t> bin;
  json accessors = json::array(), views = json::array(), meshes = json::array(),
       nodes = json::array(), materials = json::array(), textures = json::array(),
       images = json::array(), roots = json::array();
  std::vector<std::string> image_uris;
  const auto add_view = [&](const void* data, std::size_t bytes, int target) {
    while (bin.size() % 4) bin.push_back(0);
    const std::size_t at = bin.size();
    bin.resize(at + bytes);
    std::memcpy(bin.data() + at, data, bytes);
    views.push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}, {"target", target}});
    return views.size() - 1;
  };
  for (const Part& p : parts) {
    const ny::MeshData shape = ny::build_mesh(p.shape);
    std::vector<float> pos, nor, uv;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const ny::MeshVertex& v : shape.vertices) {
      const glm::vec3 q = v.position * p.size;
      const glm::vec3 n = glm::normalize(v.normal / p.size);
      pos.insert(pos.end(), {q.x, q.y, q.z});
      nor.insert(nor.end(), {n.x, n.y, n.z});
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
      // The texture laid on as the engine lays it on its own shapes.
      const glm::vec2 t = ny::face_uv(v.position, v.normal, p.size, p.look.tile);
      uv.insert(uv.end(), {t.x, t.y});
    }
    const std::size_t n = shape.vertices.size();
    const std::size_t base = accessors.size();
    accessors.push_back({{"bufferView", add_view(pos.data(), pos.size() * 4, 34962)},
                         {"componentType", 5126},
                         {"count", n},
                         {"type", "VEC3"},
                         {"min", {lo.x, lo.y, lo.z}},
                         {"max", {hi.x, hi.y, hi.z}}});
    accessors.push_back({{"bufferView", add_view(nor.data(), nor.size() * 4, 34962)},
                         {"componentType", 5126},
                         {"count", n},
                         {"type", "VEC3"}});
    accessors.push_back({{"bufferView", add_view(uv.data(), uv.size() * 4, 34962)},
                         {"componentType", 5126},
                         {"count", n},
                         {"type", "VEC2"}});
    accessors.push_back(
        {{"bufferView", add_view(shape.indices.data(), shape.indices.size() * 4, 34963)},
         {"componentType", 5125},
         {"count", shape.indices.size()},
         {"type", "SCALAR"}});
    json pbr = {{"baseColorFactor",
                 {linear(p.look.colour.x), linear(p.look.colour.y), linear(p.look.colour.z), 1.0}},
                {"metallicFactor", 0.0},
                {"roughnessFactor", p.look.roughness}};
    if (!p.look.texture.empty()) {
      const std::string uri = "../textures/" + p.look.texture + ".png";
      std::size_t img = 0;
      while (img < image_uris.size() && image_uris[img] != uri) ++img;
      if (img == image_uris.size()) {
        image_uris.push_back(uri);
        images.push_back({{"uri", uri}});
        textures.push_back({{"source", img}});
      }
      pbr["baseColorTexture"] = {{"index", img}};
    }
    json mat = {{"name", p.name}, {"pbrMetallicRoughness", pbr}};
    if (p.look.glow != glm::vec3(0.f))
      mat["emissiveFactor"] = {linear(p.look.glow.x), linear(p.look.glow.y), linear(p.look.glow.z)};
    materials.push_back(mat);
    meshes.push_back(
        {{"name", p.name},
         {"primitives",
          json::array({{{"attributes",
                         {{"POSITION", base}, {"NORMAL", base + 1}, {"TEXCOORD_0", base + 2}}},
                        {"indices", base + 3},
                        {"material", materials.size() - 1}}})}});
    json node = {
        {"name", p.name}, {"mesh", meshes.size() - 1}, {"translation", {p.at.x, p.at.y, p.at.z}}};
    if (p.turn != glm::vec3(0.f)) {
      const glm::quat q = glm::quat(glm::radians(glm::vec3(0, p.turn.y, 0))) *
                          glm::quat(glm::radians(glm::vec3(p.turn.x, 0, 0))) *
                          glm::quat(glm::radians(glm::vec3(0, 0, p.turn.z)));
      node["rotation"] = {q.x, q.y, q.z, q.w};
    }
    nodes.push_back(node);
    roots.push_back(nodes.size() - 1);
  }
  while (bin.size() % 4) bin.push_back(0);
  json doc = {{"asset", {{"version", "2.0"}, {"generator", "Night Yard tools/gen_models.cpp"}}},
              {"scene", 0},
              {"scenes", json::array({{{"nodes", roots}}})},
              {"nodes", nodes},
              {"meshes", meshes},
              {"materials", materials},
              {"accessors", accessors},
              {"bufferViews", views},
              {"buffers", json::array({{{"byteLength", bin.size()}}})}};
  if (!images.empty()) {
    doc["images"] = images;
    doc["textures"] = textures;
  }
  std::string text = doc.dump();
  while (text.size() % 4) text += ' ';
  const auto u32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> file;
  u32(file, 0x46546C67u);  // "glTF"
  u32(file, 2);
  u32(file, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
  u32(file, static_cast<std::uint32_t>(text.size()));
  u32(file, 0x4E4F534Au);  // JSON
  file.insert(file.end(), text.begin(), text.end());
  u32(file, static_cast<std::uint32_t>(bin.size()));
  u32(file, 0x004E4942u);  // BIN
  file.insert(file.end(), bin.begin(), bin.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "gen_models: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

const Look kSteel{{0.52f, 0.52f, 0.54f}, {}, "rust", 2.f, 0.6f};
const Look kDarkSteel{{0.24f, 0.24f, 0.25f}, {}, "rust", 1.5f, 0.7f};
const Look kGlass{{0.3f, 0.25f, 0.1f}, {1.0f, 0.82f, 0.45f}, "", 1.f, 0.2f};
const Look kHeadlamp{{0.4f, 0.4f, 0.35f}, {1.0f, 0.95f, 0.8f}, "", 1.f, 0.1f};

// The running gear every car stands on: frame, two bogies of two axles, buffers at each end.
void running_gear(std::vector<Part>& p, float length) {
  p.push_back({"Frame", ny::MeshKind::Box, {0, 0.75f, 0}, {2.5f, 0.35f, length}, {}, kDarkSteel});
  for (float z : {-length * 0.34f, length * 0.34f}) {
    const std::string b = z < 0 ? "Front" : "Back";
    p.push_back({"Bogie" + b, ny::MeshKind::Box, {0, 0.5f, z}, {2.0f, 0.3f, 2.6f}, {}, kDarkSteel});
    for (float dz : {-0.8f, 0.8f})
      for (int side : {-1, 1})
        p.push_back({"Wheel" + b + (dz < 0 ? "A" : "B") + (side < 0 ? "L" : "R"),
                     ny::MeshKind::Cylinder,
                     {0.72f * float(side), 0.45f, z + dz},
                     {0.9f, 0.12f, 0.9f},
                     {0, 0, 90},
                     kDarkSteel});
  }
  for (float z : {-length * 0.5f - 0.15f, length * 0.5f + 0.15f})
    for (int side : {-1, 1})
      p.push_back({std::string("Buffer") + (z < 0 ? "Front" : "Back") + (side < 0 ? "L" : "R"),
                   ny::MeshKind::Cylinder,
                   {0.85f * float(side), 0.95f, z},
                   {0.3f, 0.3f, 0.3f},
                   {90, 0, 0},
                   kSteel});
}

std::vector<Part> locomotive() {
  const Look paint{{0.55f, 0.12f, 0.08f}, {}, "corrugated", 3.f, 0.6f};
  const Look stripe{{0.85f, 0.7f, 0.2f}, {}, "", 1.f, 0.5f};
  std::vector<Part> p;
  running_gear(p, 11.6f);
  p.push_back({"Hood", ny::MeshKind::Box, {0, 2.1f, 1.2f}, {2.4f, 2.4f, 8.4f}, {}, paint});
  p.push_back({"Cab", ny::MeshKind::Box, {0, 2.5f, -3.9f}, {2.8f, 3.2f, 3.0f}, {}, paint});
  p.push_back(
      {"CabRoof", ny::MeshKind::Box, {0, 4.15f, -3.9f}, {3.0f, 0.15f, 3.3f}, {}, kDarkSteel});
  p.push_back({"Stripe", ny::MeshKind::Box, {0, 1.2f, 0}, {2.86f, 0.25f, 11.0f}, {}, stripe});
  for (int side : {-1, 1}) {
    p.push_back({std::string("CabWindow") + (side < 0 ? "L" : "R"),
                 ny::MeshKind::Box,
                 {1.41f * float(side), 3.0f, -3.9f},
                 {0.04f, 0.9f, 1.8f},
                 {},
                 kGlass});
    p.push_back({std::string("Handrail") + (side < 0 ? "L" : "R"),
                 ny::MeshKind::Box,
                 {1.3f * float(side), 1.6f, 1.2f},
                 {0.05f, 0.05f, 8.0f},
                 {},
                 kSteel});
  }
  p.push_back(
      {"Windscreen", ny::MeshKind::Box, {0, 3.0f, -5.41f}, {2.2f, 0.8f, 0.04f}, {}, kGlass});
  p.push_back(
      {"Exhaust", ny::MeshKind::Cylinder, {0, 3.5f, 2.5f}, {0.4f, 0.5f, 0.4f}, {}, kDarkSteel});
  p.push_back({"Headlamp",
               ny::MeshKind::Cylinder,
               {0, 2.0f, -5.48f},
               {0.5f, 0.1f, 0.5f},
               {90, 0, 0},
               kHeadlamp});
  for (int side : {-1, 1})
    p.push_back({std::string("MarkerLamp") + (side < 0 ? "L" : "R"),
                 ny::MeshKind::Sphere,
                 {0.9f * float(side), 1.3f, -5.45f},
                 {0.18f, 0.18f, 0.18f},
                 {},
                 Look{{0.4f, 0.1f, 0.05f}, {1.0f, 0.2f, 0.1f}, "", 1.f, 0.2f}});
  return p;
}

std::vector<Part> box_car() {
  const Look boards{{0.45f, 0.28f, 0.18f}, {}, "planks", 2.4f, 0.9f};
  std::vector<Part> p;
  running_gear(p, 11.6f);
  p.push_back({"Body", ny::MeshKind::Box, {0, 2.3f, 0}, {2.8f, 2.8f, 11.4f}, {}, boards});
  p.push_back({"Roof", ny::MeshKind::Box, {0, 3.8f, 0}, {2.9f, 0.2f, 11.6f}, {}, kDarkSteel});
  for (int side : {-1, 1}) {
    p.push_back({std::string("Door") + (side < 0 ? "L" : "R"),
                 ny::MeshKind::Box,
                 {1.43f * float(side), 2.2f, 0},
                 {0.06f, 2.4f, 2.6f},
                 {},
                 kSteel});
    // A lamp left in the open hatch: the car's lit window.
    p.push_back({std::string("Hatch") + (side < 0 ? "L" : "R"),
                 ny::MeshKind::Box,
                 {1.42f * float(side), 3.0f, 3.6f},
                 {0.04f, 0.5f, 0.9f},
                 {},
                 kGlass});
  }
  return p;
}

std::vector<Part> tank_car() {
  const Look tank{{0.2f, 0.22f, 0.24f}, {}, "rust", 3.f, 0.5f};
  std::vector<Part> p;
  running_gear(p, 11.6f);
  p.push_back({"Tank", ny::MeshKind::Capsule, {0, 2.4f, 0}, {2.6f, 5.6f, 2.6f}, {90, 0, 0}, tank});
  p.push_back({"Dome", ny::MeshKind::Cylinder, {0, 3.8f, 0}, {0.9f, 0.5f, 0.9f}, {}, tank});
  p.push_back({"Walkway", ny::MeshKind::Box, {0, 1.05f, 0}, {2.9f, 0.08f, 11.0f}, {}, kSteel});
  p.push_back(
      {"WindowLamp", ny::MeshKind::Sphere, {1.2f, 1.4f, 4.8f}, {0.25f, 0.25f, 0.25f}, {}, kGlass});
  return p;
}

std::vector<Part> flat_car() {
  std::vector<Part> p;
  running_gear(p, 11.6f);
  p.push_back({"Deck",
               ny::MeshKind::Box,
               {0, 1.05f, 0},
               {2.8f, 0.2f, 11.6f},
               {},
               Look{{0.4f, 0.3f, 0.2f}, {}, "wood", 1.f, 0.9f}});
  p.push_back({"ContainerFront",
               ny::MeshKind::Box,
               {0, 2.45f, -2.95f},
               {2.44f, 2.59f, 5.6f},
               {},
               Look{{0.15f, 0.3f, 0.55f}, {}, "corrugated", 2.4f, 0.7f}});
  p.push_back({"ContainerBack",
               ny::MeshKind::Box,
               {0, 2.45f, 2.95f},
               {2.44f, 2.59f, 5.6f},
               {},
               Look{{0.6f, 0.42f, 0.12f}, {}, "corrugated", 2.4f, 0.7f}});
  p.push_back(
      {"WindowLamp", ny::MeshKind::Sphere, {1.25f, 1.4f, 0}, {0.25f, 0.25f, 0.25f}, {}, kGlass});
  return p;
}

std::vector<Part> lamp_post() {
  const Look pole{{0.3f, 0.32f, 0.3f}, {}, "rust", 2.f, 0.6f};
  std::vector<Part> p;
  p.push_back({"Foot",
               ny::MeshKind::Cylinder,
               {0, 0.25f, 0},
               {0.5f, 0.5f, 0.5f},
               {},
               Look{{0.5f, 0.5f, 0.48f}, {}, "concrete", 1.f, 0.9f}});
  p.push_back({"Pole", ny::MeshKind::Cylinder, {0, 2.6f, 0}, {0.16f, 4.8f, 0.16f}, {}, pole});
  p.push_back({"Arm", ny::MeshKind::Box, {0.45f, 4.95f, 0}, {0.9f, 0.08f, 0.08f}, {}, pole});
  p.push_back({"Hood", ny::MeshKind::Cylinder, {0.8f, 4.9f, 0}, {0.5f, 0.12f, 0.5f}, {}, pole});
  p.push_back({"Bulb",
               ny::MeshKind::Sphere,
               {0.8f, 4.8f, 0},
               {0.22f, 0.16f, 0.22f},
               {},
               Look{{0.5f, 0.4f, 0.2f}, {1.0f, 0.85f, 0.5f}, "", 1.f, 0.1f}});
  return p;
}

// ---- the player's five guns, in metres, pointing down -Z, the muzzle where the level data's
// muzzle point expects it (each gun's node is shifted so). Small parts are what make them read
// as guns at arm's length: sights, trigger guards, slide serrations, screws.

const Look kGunBlack{{0.07f, 0.07f, 0.08f}, {}, "", 1.f, 0.35f};
const Look kGunSteel{{0.42f, 0.44f, 0.47f}, {}, "", 1.f, 0.25f};
const Look kGunWorn{{0.22f, 0.22f, 0.24f}, {}, "rust", 0.4f, 0.45f};
const Look kGunWood{{0.42f, 0.22f, 0.1f}, {}, "wood", 0.25f, 0.5f};
const Look kGunRubber{{0.05f, 0.05f, 0.05f}, {}, "hide", 0.15f, 0.9f};
const Look kGunBrass{{0.7f, 0.52f, 0.2f}, {}, "", 1.f, 0.2f};
const Look kSightDot{{0.6f, 0.55f, 0.2f}, {0.5f, 0.45f, 0.1f}, "", 1.f, 0.3f};

Part box(std::string name, glm::vec3 at, glm::vec3 size, const Look& look, glm::vec3 turn = {}) {
  return {std::move(name), ny::MeshKind::Box, at, size, turn, look};
}
// A round part along the gun's length.
Part tube(std::string name, glm::vec3 at, float radius, float length, const Look& look) {
  return {std::move(name), ny::MeshKind::Cylinder, at, {radius * 2, length, radius * 2},
          {90, 0, 0},      look};
}

// A trigger and the guard round it, below a frame whose underside is at `y`, centred at `z`.
void trigger_group(std::vector<Part>& p, float y, float z, const Look& look) {
  p.push_back(box("Trigger", {0, y - 0.012f, z}, {0.006f, 0.022f, 0.008f}, kGunSteel, {-15, 0, 0}));
  p.push_back(box("GuardFront", {0, y - 0.016f, z - 0.022f}, {0.01f, 0.032f, 0.005f}, look));
  p.push_back(box("GuardBottom", {0, y - 0.031f, z + 0.002f}, {0.01f, 0.005f, 0.05f}, look));
}

std::vector<Part> pistol() {
  std::vector<Part> p;
  p.push_back(box("Slide", {0, 0.035f, -0.06f}, {0.032f, 0.034f, 0.19f}, kGunBlack));
  for (int i = 0; i < 6; ++i)  // the slide's grip serrations at the back
    p.push_back(box("Serration" + std::to_string(i), {0, 0.036f, 0.006f + 0.005f * float(i)},
                    {0.0335f, 0.028f, 0.0018f}, kGunSteel));
  p.push_back(box("EjectionPort", {0.0163f, 0.04f, -0.06f}, {0.002f, 0.012f, 0.035f}, kGunSteel));
  p.push_back(box("Frame", {0, 0.008f, -0.05f}, {0.03f, 0.022f, 0.16f}, kGunWorn));
  p.push_back(box("Rail", {0, -0.006f, -0.11f}, {0.022f, 0.008f, 0.05f}, kGunBlack));
  p.push_back(tube("Muzzle", {0, 0.037f, -0.152f}, 0.0065f, 0.006f, kGunSteel));
  p.push_back(box("FrontSight", {0, 0.056f, -0.145f}, {0.004f, 0.008f, 0.006f}, kGunBlack));
  p.push_back(box("RearSight", {0, 0.056f, 0.015f}, {0.02f, 0.008f, 0.006f}, kGunBlack));
  p.push_back(box("SightDot", {0, 0.058f, -0.1482f}, {0.0025f, 0.0025f, 0.001f}, kSightDot));
  p.push_back(box("Grip", {0, -0.05f, 0.02f}, {0.03f, 0.1f, 0.048f}, kGunRubber, {-14, 0, 0}));
  for (int side : {-1, 1})
    p.push_back(box(std::string("GripPanel") + (side < 0 ? "L" : "R"),
                    {0.0155f * float(side), -0.05f, 0.02f}, {0.002f, 0.08f, 0.036f}, kGunWorn,
                    {-14, 0, 0}));
  p.push_back(box("MagazineBase", {0, -0.102f, 0.033f}, {0.032f, 0.008f, 0.05f}, kGunBlack,
                  {-14, 0, 0}));
  p.push_back(box("Hammer", {0, 0.03f, 0.037f}, {0.008f, 0.014f, 0.01f}, kGunSteel, {20, 0, 0}));
  trigger_group(p, -0.003f, -0.02f, kGunBlack);
  return p;
}

std::vector<Part> revolver() {
  std::vector<Part> p;
  p.push_back(tube("Barrel", {0, 0.045f, -0.17f}, 0.011f, 0.24f, kGunSteel));
  p.push_back(box("BarrelRib", {0, 0.058f, -0.17f}, {0.008f, 0.006f, 0.24f}, kGunSteel));
  p.push_back(box("EjectorRod", {0, 0.03f, -0.11f}, {0.009f, 0.01f, 0.12f}, kGunSteel));
  p.push_back(tube("Drum", {0, 0.03f, -0.03f}, 0.029f, 0.06f, kGunSteel));
  for (int i = 0; i < 6; ++i) {  // the cylinder's flutes
    const float a = glm::radians(30.f + 60.f * float(i));
    p.push_back(box("Flute" + std::to_string(i),
                    {0.028f * std::cos(a), 0.03f + 0.028f * std::sin(a), -0.03f},
                    {0.006f, 0.006f, 0.045f}, kGunBlack, {0, 0, glm::degrees(a)}));
  }
  p.push_back(box("Frame", {0, 0.022f, 0.01f}, {0.028f, 0.06f, 0.07f}, kGunBlack));
  p.push_back(box("TopStrap", {0, 0.058f, -0.02f}, {0.02f, 0.01f, 0.1f}, kGunBlack));
  p.push_back(box("Hammer", {0, 0.055f, 0.045f}, {0.008f, 0.02f, 0.012f}, kGunSteel, {30, 0, 0}));
  p.push_back(box("Grip", {0, -0.055f, 0.05f}, {0.032f, 0.11f, 0.045f}, kGunWood, {-20, 0, 0}));
  p.push_back(box("GripCap", {0, -0.108f, 0.07f}, {0.034f, 0.008f, 0.046f}, kGunSteel,
                  {-20, 0, 0}));
  p.push_back(box("Sight", {0, 0.066f, -0.28f}, {0.004f, 0.012f, 0.01f}, kGunSteel));
  trigger_group(p, -0.008f, 0.018f, kGunSteel);
  return p;
}

std::vector<Part> submachine_gun() {
  std::vector<Part> p;
  p.push_back(box("Receiver", {0, 0.03f, -0.08f}, {0.05f, 0.06f, 0.3f}, kGunBlack));
  for (int i = 0; i < 8; ++i)  // the cooling holes of the barrel shroud
    p.push_back(tube("Vent" + std::to_string(i), {0.0255f, 0.035f, -0.2f + 0.014f * float(i)},
                     0.004f, 0.002f, kGunSteel));
  p.push_back(tube("Barrel", {0, 0.04f, -0.29f}, 0.011f, 0.14f, kGunSteel));
  p.push_back(tube("Compensator", {0, 0.04f, -0.365f}, 0.014f, 0.02f, kGunBlack));
  p.push_back(box("TopRail", {0, 0.064f, -0.08f}, {0.024f, 0.008f, 0.22f}, kGunWorn));
  p.push_back(box("ChargingHandle", {0.03f, 0.045f, -0.02f}, {0.012f, 0.01f, 0.02f}, kGunSteel));
  p.push_back(box("FrontSight", {0, 0.078f, -0.2f}, {0.006f, 0.02f, 0.008f}, kGunBlack));
  p.push_back(box("RearSight", {0, 0.078f, 0.04f}, {0.02f, 0.02f, 0.01f}, kGunBlack));
  p.push_back(box("Magazine", {0, -0.07f, -0.12f}, {0.028f, 0.15f, 0.04f}, kGunWorn, {8, 0, 0}));
  p.push_back(box("Grip", {0, -0.05f, 0.04f}, {0.032f, 0.1f, 0.042f}, kGunRubber, {-12, 0, 0}));
  p.push_back(box("Stock", {0, 0.02f, 0.14f}, {0.028f, 0.045f, 0.16f}, kGunBlack));
  p.push_back(box("ButtPad", {0, 0.005f, 0.225f}, {0.034f, 0.08f, 0.012f}, kGunRubber));
  trigger_group(p, 0.0f, 0.0f, kGunBlack);
  return p;
}

std::vector<Part> shotgun() {
  std::vector<Part> p;
  for (float x : {-0.014f, 0.014f})
    p.push_back(tube(x < 0 ? "BarrelL" : "BarrelR", {x, 0.05f, -0.3f}, 0.013f, 0.55f, kGunWorn));
  p.push_back(box("Rib", {0, 0.066f, -0.3f}, {0.008f, 0.004f, 0.55f}, kGunSteel));
  p.push_back(box("Bead", {0, 0.07f, -0.57f}, {0.004f, 0.004f, 0.004f}, kGunBrass));
  p.push_back(box("Receiver", {0, 0.03f, 0.0f}, {0.056f, 0.07f, 0.12f}, kGunSteel));
  for (int side : {-1, 1})  // engraved side plates
    p.push_back(box(std::string("SidePlate") + (side < 0 ? "L" : "R"),
                    {0.0285f * float(side), 0.03f, 0.0f}, {0.002f, 0.05f, 0.09f}, kGunWorn));
  p.push_back(box("Lever", {0, 0.07f, 0.045f}, {0.012f, 0.008f, 0.035f}, kGunSteel, {-10, 0, 0}));
  p.push_back(box("Forend", {0, 0.025f, -0.22f}, {0.05f, 0.035f, 0.16f}, kGunWood));
  p.push_back(box("Stock", {0, -0.01f, 0.18f}, {0.046f, 0.085f, 0.26f}, kGunWood, {-8, 0, 0}));
  p.push_back(box("ButtPlate", {0, -0.03f, 0.31f}, {0.048f, 0.1f, 0.012f}, kGunRubber, {-8, 0, 0}));
  trigger_group(p, -0.005f, 0.035f, kGunSteel);
  return p;
}

std::vector<Part> rifle() {
  std::vector<Part> p;
  p.push_back(box("Body", {0, 0.03f, -0.12f}, {0.046f, 0.06f, 0.5f}, kGunWood));
  p.push_back(tube("Barrel", {0, 0.05f, -0.48f}, 0.01f, 0.34f, kGunBlack));
  p.push_back(tube("MuzzleCrown", {0, 0.05f, -0.65f}, 0.012f, 0.012f, kGunSteel));
  p.push_back(box("Action", {0, 0.055f, -0.04f}, {0.03f, 0.03f, 0.16f}, kGunBlack));
  p.push_back(tube("BoltHandle", {0.028f, 0.058f, 0.02f}, 0.004f, 0.04f, kGunSteel));
  p.push_back({"BoltKnob", ny::MeshKind::Sphere, {0.045f, 0.058f, 0.035f}, {0.014f, 0.014f, 0.014f},
               {}, kGunSteel});
  p.push_back(tube("Scope", {0, 0.11f, -0.1f}, 0.016f, 0.26f, kGunBlack));
  p.push_back(tube("ObjectiveBell", {0, 0.11f, -0.24f}, 0.022f, 0.05f, kGunBlack));
  p.push_back(tube("EyePiece", {0, 0.11f, 0.04f}, 0.019f, 0.04f, kGunBlack));
  p.push_back(tube("Lens", {0, 0.11f, -0.266f}, 0.019f, 0.002f,
                   Look{{0.1f, 0.15f, 0.2f}, {0.05f, 0.08f, 0.12f}, "", 1.f, 0.05f}));
  p.push_back(box("Turret", {0, 0.13f, -0.1f}, {0.014f, 0.016f, 0.014f}, kGunBlack));
  for (float z : {-0.17f, -0.03f})
    p.push_back(box(z < -0.1f ? "ScopeRing1" : "ScopeRing2", {0, 0.085f, z},
                    {0.02f, 0.03f, 0.015f}, kGunBrass));
  p.push_back(box("Magazine", {0, -0.02f, -0.08f}, {0.026f, 0.04f, 0.06f}, kGunBlack));
  p.push_back(box("Stock", {0, 0.0f, 0.22f}, {0.046f, 0.095f, 0.24f}, kGunWood, {-6, 0, 0}));
  p.push_back(box("CheekRest", {0, 0.045f, 0.2f}, {0.044f, 0.015f, 0.12f}, kGunWood));
  p.push_back(box("Butt", {0, -0.01f, 0.345f}, {0.05f, 0.11f, 0.015f}, kGunBrass));
  p.push_back(box("SlingSwivel", {0, -0.015f, -0.32f}, {0.006f, 0.012f, 0.012f}, kGunSteel));
  trigger_group(p, 0.0f, 0.02f, kGunBlack);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the yard's models as binary glTF files."};
  std::string data;
  app.add_option("data", data, "The level data folder")->required();
  CLI11_PARSE(app, argc, argv);
  std::filesystem::create_directories(data + "/models");
  const std::pair<const char*, std::vector<Part>> all[] = {{"locomotive", locomotive()},
                                                           {"boxcar", box_car()},
                                                           {"tankcar", tank_car()},
                                                           {"flatcar", flat_car()},
                                                           {"lamp_post", lamp_post()},
                                                           {"gun1_pistol", pistol()},
                                                           {"gun2_revolver", revolver()},
                                                           {"gun3_smg", submachine_gun()},
                                                           {"gun4_shotgun", shotgun()},
                                                           {"gun5_rifle", rifle()}};
  for (const auto& [name, parts] : all)
    if (!write_glb(data + "/models/" + name + ".glb", parts)) return 1;
  std::printf("wrote %zu models into %s/models\n", std::size(all), data.c_str());
  return 0;
}
