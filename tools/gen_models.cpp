// gen_models: builds the yard's rolling stock and fittings as binary glTF files in data/models
// from the engine's own shapes, each part a named node with its own material, and the surface
// textures of data/textures laid on in metres: the locomotive, the box car, the tank car, the
// flat car with containers, the lamp post, the player's five guns, the containers, crates,
// fence panels, sheds, the signal cabin, the switch stands, the key card's marks and the
// monster's body and leg segments, the web, the doors' leaves and the gate's wings. An artist
// can replace any of them with a file of the same name. Run it by hand after changing a model, and
// commit the files:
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
#include <memory>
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
  float relief = 1.f;  // how strongly the texture's normal map tilts the surface
};

struct Part {
  std::string name;
  ny::MeshKind shape = ny::MeshKind::Box;
  glm::vec3 at{0.f}, size{1.f}, turn{0.f};  // centre, full size, Euler degrees
  Look look;
  bool wedge = false;  // instead of `shape`: a ridge along x, its slopes falling to +z and -z
  std::shared_ptr<const ny::MeshData> baked =
      nullptr;  // instead of both: a mesh made here, in metres
};

// A unit prism: a flat base at y = -0.5, a ridge along x at y = 0.5 over z = 0; gables, roofs.
ny::MeshData wedge_mesh() {
  ny::MeshData m;
  const auto face = [&m](std::vector<glm::vec3> corners) {
    const glm::vec3 n =
        glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const glm::vec3& c : corners) m.vertices.push_back({c, n, {}});
    for (std::uint32_t i = 1; i + 1 < corners.size(); ++i)
      m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
  };
  const float h = 0.5f;
  face({{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}});  // base, facing down
  face({{-h, -h, h}, {h, -h, h}, {h, h, 0}, {-h, h, 0}});      // slope to +z
  face({{h, -h, -h}, {-h, -h, -h}, {-h, h, 0}, {h, h, 0}});    // slope to -z
  face({{h, -h, h}, {h, -h, -h}, {h, h, 0}});                  // gable at +x
  face({{-h, -h, -h}, {-h, -h, h}, {-h, h, 0}});               // gable at -x
  return m;
}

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
  // The texture slot of a picture beside the model, shared by every part that lays it on.
  const auto picture = [&](const std::string& uri) {
    std::size_t img = 0;
    while (img < image_uris.size() && image_uris[img] != uri) ++img;
    if (img == image_uris.size()) {
      image_uris.push_back(uri);
      images.push_back({{"uri", uri}});
      textures.push_back({{"source", img}});
    }
    return img;
  };
  for (const Part& p : parts) {
    const ny::MeshData shape = p.baked   ? *p.baked
                               : p.wedge ? wedge_mesh()
                                         : ny::build_mesh(p.shape);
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
      pbr["baseColorTexture"] = {{"index", picture("../textures/" + p.look.texture + ".png")}};
    }
    json relief;  // the picture's relief beside it, when gen_textures made one
    if (!p.look.texture.empty() &&
        std::filesystem::exists(std::filesystem::path(path).parent_path() /
                                ("../textures/" + p.look.texture + "_n.png"))) {
      relief = {{"index", picture("../textures/" + p.look.texture + "_n.png")}};
      if (p.look.relief != 1.f) relief["scale"] = p.look.relief;
    }
    json mat = {{"name", p.name}, {"pbrMetallicRoughness", pbr}};
    if (!relief.is_null()) mat["normalTexture"] = relief;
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
const Look kGunWorn{{0.22f, 0.22f, 0.24f}, {}, "rust", 0.4f, 0.45f, 0.25f};
const Look kGunWood{{0.42f, 0.22f, 0.1f}, {}, "wood", 0.25f, 0.5f, 0.25f};
const Look kGunRubber{{0.05f, 0.05f, 0.05f}, {}, "hide", 0.15f, 0.9f, 0.25f};
const Look kGunBrass{{0.7f, 0.52f, 0.2f}, {}, "", 1.f, 0.2f};
const Look kSightDot{{0.6f, 0.55f, 0.2f}, {0.5f, 0.45f, 0.1f}, "", 1.f, 0.3f};

Part box(std::string name, glm::vec3 at, glm::vec3 size, const Look& look, glm::vec3 turn = {}) {
  return {std::move(name), ny::MeshKind::Box, at, size, turn, look};
}
// A round part along the gun's length.
Part tube(std::string name, glm::vec3 at, float radius, float length, const Look& look) {
  return {std::move(name),
          ny::MeshKind::Cylinder,
          at,
          {radius * 2, length, radius * 2},
          {90, 0, 0},
          look};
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
  p.push_back(
      box("MagazineBase", {0, -0.102f, 0.033f}, {0.032f, 0.008f, 0.05f}, kGunBlack, {-14, 0, 0}));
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
  p.push_back(
      box("GripCap", {0, -0.108f, 0.07f}, {0.034f, 0.008f, 0.046f}, kGunSteel, {-20, 0, 0}));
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
  p.push_back({"BoltKnob",
               ny::MeshKind::Sphere,
               {0.045f, 0.058f, 0.035f},
               {0.014f, 0.014f, 0.014f},
               {},
               kGunSteel});
  p.push_back(tube("Scope", {0, 0.11f, -0.1f}, 0.016f, 0.26f, kGunBlack));
  p.push_back(tube("ObjectiveBell", {0, 0.11f, -0.24f}, 0.022f, 0.05f, kGunBlack));
  p.push_back(tube("EyePiece", {0, 0.11f, 0.04f}, 0.019f, 0.04f, kGunBlack));
  p.push_back(tube("Lens", {0, 0.11f, -0.266f}, 0.019f, 0.002f,
                   Look{{0.1f, 0.15f, 0.2f}, {0.05f, 0.08f, 0.12f}, "", 1.f, 0.05f}));
  p.push_back(box("Turret", {0, 0.13f, -0.1f}, {0.014f, 0.016f, 0.014f}, kGunBlack));
  for (float z : {-0.17f, -0.03f})
    p.push_back(box(z < -0.1f ? "ScopeRing1" : "ScopeRing2", {0, 0.085f, z}, {0.02f, 0.03f, 0.015f},
                    kGunBrass));
  p.push_back(box("Magazine", {0, -0.02f, -0.08f}, {0.026f, 0.04f, 0.06f}, kGunBlack));
  p.push_back(box("Stock", {0, 0.0f, 0.22f}, {0.046f, 0.095f, 0.24f}, kGunWood, {-6, 0, 0}));
  p.push_back(box("CheekRest", {0, 0.045f, 0.2f}, {0.044f, 0.015f, 0.12f}, kGunWood));
  p.push_back(box("Butt", {0, -0.01f, 0.345f}, {0.05f, 0.11f, 0.015f}, kGunBrass));
  p.push_back(box("SlingSwivel", {0, -0.015f, -0.32f}, {0.006f, 0.012f, 0.012f}, kGunSteel));
  trigger_group(p, 0.0f, 0.02f, kGunBlack);
  return p;
}

// ---- the yard's buildings and fittings. Each is laid out in the space of the level object it
// dresses (whose box stays as its collider), so that the walls stand where the player is stopped.

glm::vec3 display(float r, float g, float b) { return {r, g, b}; }

// A shipping container, 6 x 2.6 x 2.4 m about its centre, doors at the +x end.
std::vector<Part> container(glm::vec3 paint) {
  const Look body{paint, {}, "corrugated", 0.8f, 0.6f};
  const Look frame{paint * 0.6f, {}, "rust", 1.5f, 0.6f};
  const Look bar{{0.5f, 0.5f, 0.5f}, {}, "rust", 1.f, 0.4f};
  std::vector<Part> p;
  p.push_back(box("Body", {0, 0, 0}, {5.84f, 2.42f, 2.28f}, body));
  for (int sx : {-1, 1})
    for (int sz : {-1, 1})
      p.push_back(box("Post" + std::to_string(p.size()), {2.92f * float(sx), 0, 1.12f * float(sz)},
                      {0.16f, 2.6f, 0.16f}, frame));
  for (int sy : {-1, 1}) {
    for (int sz : {-1, 1})
      p.push_back(box("RailLong" + std::to_string(p.size()),
                      {0, 1.22f * float(sy), 1.13f * float(sz)}, {5.7f, 0.16f, 0.14f}, frame));
    for (int sx : {-1, 1})
      p.push_back(box("RailEnd" + std::to_string(p.size()),
                      {2.93f * float(sx), 1.22f * float(sy), 0}, {0.14f, 0.16f, 2.1f}, frame));
  }
  // The doors: two leaves, four locking bars with their handles.
  for (int sz : {-1, 1})
    p.push_back(box(sz < 0 ? "DoorL" : "DoorR", {2.93f, 0, 0.56f * float(sz)},
                    {0.05f, 2.28f, 1.08f}, body));
  for (float z : {-0.85f, -0.3f, 0.3f, 0.85f}) {
    p.push_back({"Bar" + std::to_string(p.size()),
                 ny::MeshKind::Cylinder,
                 {2.985f, 0, z},
                 {0.05f, 2.3f, 0.05f},
                 {},
                 bar});
    p.push_back(box("Handle" + std::to_string(p.size()), {3.0f, -0.2f, z + 0.08f},
                    {0.04f, 0.06f, 0.2f}, bar));
  }
  // The owner's plate, pale on the paint.
  for (int sz : {-1, 1})
    p.push_back(box("Plate" + std::to_string(p.size()), {-1.9f, 0.85f, 1.15f * float(sz)},
                    {1.2f, 0.32f, 0.02f}, Look{{0.75f, 0.74f, 0.7f}, {}, "", 1.f, 0.7f}));
  return p;
}

// A wooden crate, a unit cube (the level object scales it): boards, edge battens, braces.
std::vector<Part> crate() {
  const Look boards{{0.62f, 0.47f, 0.3f}, {}, "planks", 0.5f, 0.9f};
  const Look batten{{0.45f, 0.32f, 0.19f}, {}, "wood", 0.5f, 0.9f};
  std::vector<Part> p;
  p.push_back(box("Boards", {0, 0, 0}, {0.94f, 0.94f, 0.94f}, boards));
  const float e = 0.46f, t = 0.1f;
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      p.push_back(box("EdgeX" + std::to_string(p.size()), {0, e * float(a), e * float(b)},
                      {1.f, t, t}, batten));
      p.push_back(box("EdgeY" + std::to_string(p.size()), {e * float(a), 0, e * float(b)},
                      {t, 1.f, t}, batten));
      p.push_back(box("EdgeZ" + std::to_string(p.size()), {e * float(a), e * float(b), 0},
                      {t, t, 1.f}, batten));
    }
  for (int s : {-1, 1}) {
    p.push_back(box("BraceZ" + std::to_string(p.size()), {0, 0, 0.48f * float(s)},
                    {1.15f, 0.09f, 0.03f}, batten, {0, 0, 45}));
    p.push_back(box("BraceX" + std::to_string(p.size()), {0.48f * float(s), 0, 0},
                    {0.03f, 0.09f, 1.15f}, batten, {45, 0, 0}));
  }
  return p;
}

// A steel box, a unit cube: ribbed sides and capped corners.
std::vector<Part> steel_crate() {
  const Look body{{0.45f, 0.47f, 0.5f}, {}, "rust", 0.6f, 0.4f};
  const Look rib{{0.3f, 0.31f, 0.33f}, {}, "rust", 0.6f, 0.4f};
  std::vector<Part> p;
  p.push_back(box("Body", {0, 0, 0}, {0.96f, 0.96f, 0.96f}, body));
  for (float y : {-0.3f, 0.0f, 0.3f})
    p.push_back(box("Rib" + std::to_string(p.size()), {0, y, 0}, {1.0f, 0.05f, 1.0f}, rib));
  p.push_back(box("Lid", {0, 0.49f, 0}, {1.0f, 0.03f, 1.0f}, rib));
  for (int a : {-1, 1})
    p.push_back(box("Grip" + std::to_string(p.size()), {0.5f * float(a), 0.2f, 0},
                    {0.04f, 0.06f, 0.35f}, rib));
  return p;
}

// A fence panel 4 m long (along x) and 3 m high about its centre: a post at its -x end, a
// corrugated sheet on a concrete kerb, a top rail and three strands of barbed wire.
std::vector<Part> fence_panel() {
  const Look sheet{{0.36f, 0.39f, 0.37f}, {}, "corrugated", 0.9f, 0.6f};
  const Look post{{0.22f, 0.23f, 0.23f}, {}, "rust", 1.f, 0.5f};
  const Look kerb{{0.5f, 0.49f, 0.46f}, {}, "concrete", 1.5f, 0.9f};
  const Look wire{{0.3f, 0.3f, 0.3f}, {}, "", 1.f, 0.4f};
  std::vector<Part> p;
  p.push_back(box("Kerb", {0, -1.38f, 0}, {4.0f, 0.24f, 0.3f}, kerb));
  p.push_back(box("Sheet", {0, -0.25f, 0}, {4.0f, 2.0f, 0.05f}, sheet));
  p.push_back(box("Post", {-2.0f, 0, 0}, {0.12f, 3.0f, 0.12f}, post));
  p.push_back(box("Rail", {0, 0.8f, 0}, {4.0f, 0.08f, 0.1f}, post));
  p.push_back(box("Stay", {0, -0.25f, 0.04f}, {0.06f, 2.0f, 0.04f}, post));
  for (float y : {1.05f, 1.25f, 1.45f})
    p.push_back(box("Wire" + std::to_string(p.size()), {0, y, 0}, {4.0f, 0.015f, 0.015f}, wire));
  return p;
}

// The post that ends a run of fence panels.
std::vector<Part> fence_post() {
  const Look post{{0.22f, 0.23f, 0.23f}, {}, "rust", 1.f, 0.5f};
  return {box("Post", {0, 0, 0}, {0.12f, 3.0f, 0.12f}, post),
          box("Cap", {0, 1.52f, 0}, {0.16f, 0.04f, 0.16f}, post),
          box("Foot", {0, -1.38f, 0}, {0.4f, 0.24f, 0.4f},
              Look{{0.5f, 0.49f, 0.46f}, {}, "concrete", 1.5f, 0.9f}),
          box("Collar", {0, 0.8f, 0}, {0.15f, 0.06f, 0.15f}, post)};
}

// A shed `w` wide (x) and `d` deep (z), its floor's centre at the origin, a 2.2 m doorway in the
// +z wall: corrugated walls on a concrete plinth, corner posts, a door frame with a lamp over it,
// side windows, a pitched roof with its gables, and a shelf and a hanging lamp inside.
std::vector<Part> shed(float w, float d) {
  const Look wall{{0.49f, 0.24f, 0.18f}, {}, "corrugated", 0.9f, 0.7f};
  const Look roof{{0.27f, 0.28f, 0.31f}, {}, "corrugated", 1.2f, 0.5f};
  const Look steel{{0.2f, 0.2f, 0.21f}, {}, "rust", 1.5f, 0.5f};
  const Look plinth{{0.5f, 0.49f, 0.46f}, {}, "concrete", 1.5f, 0.9f};
  const Look shelf{{0.45f, 0.33f, 0.2f}, {}, "wood", 0.8f, 0.9f};
  const Look pane{{0.06f, 0.08f, 0.1f}, {0.02f, 0.03f, 0.05f}, "", 1.f, 0.1f};
  const Look bulb{{0.5f, 0.4f, 0.2f}, {0.9f, 0.7f, 0.35f}, "", 1.f, 0.1f};
  const float h = 4.2f, t = 0.25f, gap = 1.1f;
  const float side = (w / 2 - gap);  // each front wall's length
  std::vector<Part> p;
  p.push_back(box("Back", {0, h / 2, -d / 2}, {w, h, t}, wall));
  p.push_back(box("Left", {-w / 2, h / 2, 0}, {t, h, d}, wall));
  p.push_back(box("Right", {w / 2, h / 2, 0}, {t, h, d}, wall));
  p.push_back(box("FrontLeft", {-(gap + side / 2), h / 2, d / 2}, {side, h, t}, wall));
  p.push_back(box("FrontRight", {gap + side / 2, h / 2, d / 2}, {side, h, t}, wall));
  p.push_back(box("Lintel", {0, 3.75f, d / 2}, {2 * gap, 0.9f, t}, wall));
  // The plinth, outside and in.
  p.push_back(box("PlinthBack", {0, 0.2f, -d / 2}, {w + 0.1f, 0.4f, t + 0.1f}, plinth));
  p.push_back(box("PlinthLeft", {-w / 2, 0.2f, 0}, {t + 0.1f, 0.4f, d + 0.1f}, plinth));
  p.push_back(box("PlinthRight", {w / 2, 0.2f, 0}, {t + 0.1f, 0.4f, d + 0.1f}, plinth));
  for (int s : {-1, 1})
    p.push_back(box(s < 0 ? "PlinthFrontL" : "PlinthFrontR",
                    {float(s) * (gap + side / 2), 0.2f, d / 2}, {side, 0.4f, t + 0.1f}, plinth));
  for (int sx : {-1, 1})
    for (int sz : {-1, 1})
      p.push_back(box("Corner" + std::to_string(p.size()),
                      {float(sx) * (w / 2 + 0.02f), h / 2 + 0.05f, float(sz) * (d / 2 + 0.02f)},
                      {0.32f, h + 0.1f, 0.32f}, steel));
  // The door's frame and the lamp over it.
  for (int s : {-1, 1})
    p.push_back(box(s < 0 ? "JambL" : "JambR", {float(s) * (gap + 0.06f), 1.65f, d / 2 + 0.05f},
                    {0.12f, 3.3f, 0.36f}, steel));
  p.push_back(box("Header", {0, 3.36f, d / 2 + 0.05f}, {2 * gap + 0.24f, 0.12f, 0.36f}, steel));
  p.push_back(box("LampArm", {0, 3.75f, d / 2 + 0.3f}, {0.06f, 0.06f, 0.5f}, steel));
  p.push_back({"LampHood",
               ny::MeshKind::Cylinder,
               {0, 3.72f, d / 2 + 0.55f},
               {0.36f, 0.1f, 0.36f},
               {},
               steel});
  p.push_back({"LampBulb",
               ny::MeshKind::Sphere,
               {0, 3.64f, d / 2 + 0.55f},
               {0.14f, 0.1f, 0.14f},
               {},
               bulb});
  // Windows in the side walls, high up: dark glass in a steel frame.
  for (int s : {-1, 1})
    for (float z : {-d / 4, d / 4}) {
      const float x = float(s) * (w / 2 + t / 2 + 0.01f);
      p.push_back(
          box("Window" + std::to_string(p.size()), {x, 2.9f, z}, {0.02f, 0.8f, 1.4f}, pane));
      p.push_back(
          box("Sill" + std::to_string(p.size()), {x, 2.45f, z}, {0.1f, 0.08f, 1.6f}, steel));
      p.push_back(
          box("Mullion" + std::to_string(p.size()), {x, 2.9f, z}, {0.04f, 0.8f, 0.05f}, steel));
    }
  // The roof: two slopes over a ridge along x, overhanging the walls, gables filling the ends.
  const float rise = 0.8f, over = 0.35f;
  const float half = d / 2 + over;
  const float slope = std::atan2(rise, half);
  const float len = std::sqrt(half * half + rise * rise);
  for (int s : {-1, 1})
    p.push_back(box(s < 0 ? "RoofBack" : "RoofFront",
                    {0, h + rise / 2 + 0.05f, float(s) * half / 2}, {w + 2 * over, 0.08f, len},
                    roof, {float(s) * glm::degrees(slope), 0, 0}));
  p.push_back(Part{"Gables",
                   ny::MeshKind::Box,
                   {0, h + rise * (d / 2) / half / 2, 0},
                   {w, rise * (d / 2) / half, d},
                   {},
                   wall,
                   true});
  p.push_back(box("Ridge", {0, h + rise + 0.06f, 0}, {w + 2 * over, 0.1f, 0.2f}, steel));
  p.push_back(box("GutterFront", {0, h - 0.05f, half}, {w + 2 * over, 0.12f, 0.14f}, steel));
  p.push_back(box("GutterBack", {0, h - 0.05f, -half}, {w + 2 * over, 0.12f, 0.14f}, steel));
  // Inside: a high shelf on the back wall with a few boxes, a lamp hanging from the ridge.
  p.push_back(box("Shelf", {0, 2.3f, -d / 2 + 0.32f}, {w * 0.6f, 0.05f, 0.34f}, shelf));
  p.push_back(box("ShelfLow", {0, 1.6f, -d / 2 + 0.32f}, {w * 0.6f, 0.05f, 0.34f}, shelf));
  for (float x : {-w * 0.3f + 0.1f, w * 0.3f - 0.1f})
    p.push_back(box("Bracket" + std::to_string(p.size()), {x, 1.95f, -d / 2 + 0.3f},
                    {0.05f, 0.75f, 0.3f}, shelf));
  const float boxes[][4] = {{-1.5f, 0.32f, 0.28f, 0.3f},
                            {-1.05f, 0.22f, 0.3f, 0.26f},
                            {0.6f, 0.3f, 0.4f, 0.28f},
                            {1.3f, 0.18f, 0.2f, 0.2f},
                            {-0.4f, 0.26f, 0.3f, 0.3f}};
  for (const auto& b : boxes)
    p.push_back(box("Stored" + std::to_string(p.size()), {b[0], 2.33f + b[1] / 2, -d / 2 + 0.32f},
                    {b[2], b[1], b[3]}, Look{{0.55f, 0.45f, 0.32f}, {}, "planks", 0.5f, 0.9f}));
  p.push_back(box("LampCord", {0, h + 0.2f, 0}, {0.02f, 0.8f, 0.02f}, steel));
  p.push_back(
      {"LampShade", ny::MeshKind::Cylinder, {0, h - 0.25f, 0}, {0.45f, 0.12f, 0.45f}, {}, steel});
  p.push_back({"HangingBulb",
               ny::MeshKind::Sphere,
               {0, h - 0.33f, 0},
               {0.12f, 0.12f, 0.12f},
               {},
               Look{{0.3f, 0.28f, 0.25f}, {0.15f, 0.12f, 0.06f}, "", 1.f, 0.1f}});
  return p;
}

// The signal cabin: 4 x 4 m, 3 m high walls, the doorway in the +z wall; concrete below, boards
// above, lit windows all round, a pitched roof with a stove pipe, the cabin's name board.
std::vector<Part> signal_cabin() {
  const Look base{{0.5f, 0.49f, 0.46f}, {}, "concrete", 1.5f, 0.9f};
  const Look boards{{0.74f, 0.7f, 0.59f}, {}, "planks", 1.2f, 0.9f};
  const Look trim{{0.2f, 0.22f, 0.2f}, {}, "wood", 0.8f, 0.8f};
  const Look roof{{0.27f, 0.28f, 0.31f}, {}, "corrugated", 1.2f, 0.5f};
  const Look lit{{0.4f, 0.32f, 0.15f}, {0.95f, 0.72f, 0.35f}, "", 1.f, 0.1f};
  const float t = 0.2f, low = 1.0f, h = 3.0f;
  std::vector<Part> p;
  // Walls: the concrete course and the boarded upper part.
  const struct {
    const char* name;
    glm::vec3 at, size;
  } walls[] = {{"Back", {0, 0, -2.0f}, {4.0f, 0, t}},
               {"Left", {-2.0f, 0, 0}, {t, 0, 4.0f}},
               {"Right", {2.0f, 0, 0}, {t, 0, 4.0f}},
               {"FrontLeft", {-1.4f, 0, 2.0f}, {1.2f, 0, t}},
               {"FrontRight", {1.4f, 0, 2.0f}, {1.2f, 0, t}}};
  for (const auto& wall : walls) {
    p.push_back(box(std::string(wall.name) + "Base", wall.at + glm::vec3(0, low / 2, 0),
                    wall.size + glm::vec3(0.04f, low, 0.04f), base));
    p.push_back(box(std::string(wall.name) + "Boards",
                    wall.at + glm::vec3(0, low + (h - low) / 2, 0),
                    wall.size + glm::vec3(0, h - low, 0), boards));
  }
  p.push_back(box("OverDoor", {0, 2.6f, 2.0f}, {1.6f, 0.8f, t}, boards));
  // Windows: two in each wall but the front, lit from inside.
  const auto window = [&](glm::vec3 at, bool across) {
    const glm::vec3 pane = across ? glm::vec3(0.9f, 0.7f, 0.03f) : glm::vec3(0.03f, 0.7f, 0.9f);
    const glm::vec3 frame =
        across ? glm::vec3(1.05f, 0.85f, 0.02f) : glm::vec3(0.02f, 0.85f, 1.05f);
    const glm::vec3 out = across ? glm::vec3(0, 0, at.z > 0 ? 0.01f : -0.01f)
                                 : glm::vec3(at.x > 0 ? 0.01f : -0.01f, 0, 0);
    p.push_back(box("Frame" + std::to_string(p.size()), at - out, frame, trim));
    p.push_back(box("Window" + std::to_string(p.size()), at + out, pane, lit));
    p.push_back(box("Sill" + std::to_string(p.size()), at + glm::vec3(0, -0.45f, 0) + out * 4.f,
                    across ? glm::vec3(1.1f, 0.06f, 0.12f) : glm::vec3(0.12f, 0.06f, 1.1f), trim));
  };
  for (float z : {-0.9f, 0.9f}) {
    window({-2.1f, 1.95f, z}, false);
    window({2.1f, 1.95f, z}, false);
  }
  for (float x : {-1.2f, 1.2f}) window({x, 1.95f, -2.1f}, true);  // the lock's panel between
  // The doorway's frame and the name board over it.
  for (int s : {-1, 1})
    p.push_back(
        box(s < 0 ? "JambL" : "JambR", {0.82f * float(s), 1.1f, 2.08f}, {0.1f, 2.2f, 0.1f}, trim));
  p.push_back(box("NameBoard", {0, 2.62f, 2.13f}, {1.5f, 0.3f, 0.04f},
                  Look{{0.8f, 0.78f, 0.72f}, {}, "", 1.f, 0.8f}));
  p.push_back(box("NameBorder", {0, 2.62f, 2.115f}, {1.6f, 0.38f, 0.02f}, trim));
  // The roof.
  const float rise = 0.7f, half = 2.3f;
  const float slope = std::atan2(rise, half), len = std::sqrt(half * half + rise * rise);
  for (int s : {-1, 1})
    p.push_back(box(s < 0 ? "RoofBack" : "RoofFront",
                    {0, h + rise / 2 + 0.12f, float(s) * half / 2}, {4.6f, 0.08f, len}, roof,
                    {float(s) * glm::degrees(slope), 0, 0}));
  p.push_back(Part{"Gables",
                   ny::MeshKind::Box,
                   {0, h + 0.05f + rise * 2.0f / half / 2, 0},
                   {4.0f, rise * 2.0f / half, 4.0f},
                   {},
                   boards,
                   true});
  p.push_back(box("Eaves", {0, h + 0.05f, 0}, {4.2f, 0.1f, 4.2f}, trim));
  p.push_back({"StovePipe",
               ny::MeshKind::Cylinder,
               {1.1f, h + 0.9f, -0.9f},
               {0.18f, 1.2f, 0.18f},
               {},
               Look{{0.15f, 0.15f, 0.15f}, {}, "rust", 1.f, 0.5f}});
  p.push_back({"PipeCap",
               ny::MeshKind::Cylinder,
               {1.1f, h + 1.52f, -0.9f},
               {0.3f, 0.05f, 0.3f},
               {},
               Look{{0.15f, 0.15f, 0.15f}, {}, "rust", 1.f, 0.5f}});
  return p;
}

// A switch's lever stand, its foot at the origin: a concrete block, the lever box with its
// throw lever, and a target disc on a mast, red to the track.
std::vector<Part> switch_stand() {
  const Look iron{{0.25f, 0.26f, 0.27f}, {}, "rust", 0.8f, 0.5f};
  std::vector<Part> p;
  p.push_back(box("Block", {0, 0.12f, 0}, {0.8f, 0.24f, 0.6f},
                  Look{{0.5f, 0.49f, 0.46f}, {}, "concrete", 1.f, 0.9f}));
  p.push_back(box("Housing", {0, 0.5f, 0}, {0.35f, 0.52f, 0.3f}, iron));
  p.push_back(tube("Lever", {0.25f, 0.95f, 0}, 0.03f, 1.0f, iron));
  p.back().turn = {0, 90, 35};
  p.push_back({"Grip",
               ny::MeshKind::Sphere,
               {0.62f, 1.22f, 0},
               {0.09f, 0.09f, 0.09f},
               {},
               Look{{0.6f, 0.1f, 0.08f}, {}, "", 1.f, 0.5f}});
  p.push_back(tube("Mast", {-0.1f, 1.1f, 0}, 0.035f, 1.2f, iron));
  p.back().turn = {90, 0, 0};
  p.push_back({"Target",
               ny::MeshKind::Cylinder,
               {-0.1f, 1.75f, 0},
               {0.4f, 0.03f, 0.4f},
               {90, 0, 0},
               Look{{0.7f, 0.1f, 0.06f}, {0.12f, 0.01f, 0.0f}, "", 1.f, 0.4f}});
  p.push_back({"TargetRim",
               ny::MeshKind::Cylinder,
               {-0.1f, 1.75f, 0},
               {0.46f, 0.02f, 0.46f},
               {90, 0, 0},
               Look{{0.8f, 0.8f, 0.75f}, {}, "", 1.f, 0.4f}});
  return p;
}

// What is printed and set on a key card, in the space of the card (a unit box the level object
// flattens): a magnetic stripe across the back, a gold chip and a clip hole on the front.
std::vector<Part> key_card_marks() {
  std::vector<Part> p;
  p.push_back(box("Stripe", {0, 0.22f, -0.02f}, {1.0f, 0.22f, 1.02f},
                  Look{{0.12f, 0.1f, 0.09f}, {}, "hide", 0.05f, 0.3f}));
  p.push_back(box("Chip", {-0.28f, -0.12f, 0.02f}, {0.2f, 0.26f, 1.04f},
                  Look{{0.8f, 0.62f, 0.25f}, {0.08f, 0.06f, 0.02f}, "", 1.f, 0.2f}));
  p.push_back(box("Band", {0.2f, -0.3f, 0.02f}, {0.5f, 0.08f, 1.03f},
                  Look{{0.9f, 0.9f, 0.88f}, {}, "", 1.f, 0.5f}));
  p.push_back(box("Hole", {0.4f, 0.36f, 0}, {0.1f, 0.14f, 1.06f},
                  Look{{0.02f, 0.02f, 0.02f}, {}, "", 1.f, 0.9f}));
  return p;
}

// ---- the monster: its body parts and leg segments, each about its own centre as the level
// data places it (the legs' joints are turned by the monster's animation).

const Look kHide{{0.16f, 0.13f, 0.12f}, {}, "hide", 0.45f, 0.35f};
const Look kHideDark{{0.08f, 0.06f, 0.06f}, {}, "hide", 0.3f, 0.3f};
const Look kMarking{{0.55f, 0.06f, 0.04f}, {0.22f, 0.02f, 0.01f}, "", 1.f, 0.4f};
const Look kSmallEye{{0.6f, 0.05f, 0.03f}, {0.9f, 0.1f, 0.05f}, "", 1.f, 0.1f};

// The abdomen: 1.1 x 0.9 x 1.4 m, the rear to +z; ridged, marked in red on the back, bristling,
// the spinnerets at the tail.
std::vector<Part> monster_abdomen() {
  std::vector<Part> p;
  p.push_back({"Hide", ny::MeshKind::Sphere, {0, 0, 0}, {1.1f, 0.9f, 1.4f}, {}, kHide});
  for (float z : {-0.32f, 0.02f, 0.36f}) {
    const float k = std::sqrt(std::max(0.f, 1.f - (z / 0.7f) * (z / 0.7f)));
    p.push_back({"Ridge" + std::to_string(p.size()),
                 ny::MeshKind::Sphere,
                 {0, 0.01f, z},
                 {1.12f * k, 0.92f * k, 0.07f},
                 {},
                 kHideDark});
  }
  // The mark: two red diamonds, one behind the other, on the back.
  p.push_back(box("MarkFront", {0, 0.43f, -0.08f}, {0.22f, 0.06f, 0.22f}, kMarking, {0, 45, 0}));
  p.push_back(box("MarkBack", {0, 0.4f, 0.26f}, {0.28f, 0.06f, 0.28f}, kMarking, {-12, 45, 0}));
  p.push_back(box("MarkWaist", {0, 0.425f, 0.09f}, {0.05f, 0.05f, 0.2f}, kMarking, {-6, 0, 0}));
  // Bristles standing out of the hide.
  const float bristles[][5] = {{0.3f, 0.35f, -0.3f, 30, -25},   {-0.3f, 0.35f, -0.3f, 30, 25},
                               {0.42f, 0.2f, 0.1f, 0, -55},     {-0.42f, 0.2f, 0.1f, 0, 55},
                               {0.25f, 0.38f, 0.35f, -30, -20}, {-0.25f, 0.38f, 0.35f, -30, 20},
                               {0.0f, 0.42f, 0.45f, -40, 0},    {0.48f, -0.05f, -0.2f, 0, -80},
                               {-0.48f, -0.05f, -0.2f, 0, 80},  {0.0f, 0.3f, -0.52f, 50, 0}};
  for (const auto& b : bristles)
    p.push_back(box("Bristle" + std::to_string(p.size()), {b[0], b[1], b[2]},
                    {0.018f, 0.28f, 0.018f}, kHideDark, {b[3], 0, b[4]}));
  for (int s : {-1, 1})
    p.push_back({s < 0 ? "SpinneretL" : "SpinneretR",
                 ny::MeshKind::Cylinder,
                 {0.06f * float(s), -0.12f, 0.68f},
                 {0.07f, 0.14f, 0.07f},
                 {70, 0, 0},
                 kHideDark});
  return p;
}

// The head and chest: 0.8 x 0.6 x 0.8 m, the front to -z; a raised head, fangs with red tips,
// the feelers, a cluster of small eyes above the big ones the level data sets.
std::vector<Part> monster_thorax() {
  std::vector<Part> p;
  p.push_back({"Carapace", ny::MeshKind::Sphere, {0, 0, 0}, {0.8f, 0.6f, 0.8f}, {}, kHide});
  p.push_back({"Head", ny::MeshKind::Sphere, {0, 0.1f, -0.28f}, {0.52f, 0.42f, 0.46f}, {}, kHide});
  p.push_back(box("Groove", {0, 0.3f, 0.05f}, {0.04f, 0.02f, 0.5f}, kHideDark));
  for (int s : {-1, 1}) {
    const std::string side = s < 0 ? "L" : "R";
    p.push_back(box("Chelicera" + side, {0.1f * float(s), -0.14f, -0.47f}, {0.11f, 0.3f, 0.12f},
                    kHideDark, {-25, 0, 8.f * float(s)}));
    p.push_back(box("Fang" + side, {0.12f * float(s), -0.32f, -0.5f}, {0.04f, 0.16f, 0.04f},
                    kMarking, {30, 0, -15.f * float(s)}));
    p.push_back(box("Feeler" + side, {0.24f * float(s), -0.1f, -0.5f}, {0.06f, 0.06f, 0.34f}, kHide,
                    {20, -20.f * float(s), 0}));
    for (int i = 0; i < 2; ++i)
      p.push_back({"SmallEye" + side + std::to_string(i),
                   ny::MeshKind::Sphere,
                   {(0.07f + 0.1f * float(i)) * float(s), 0.28f - 0.03f * float(i),
                    -0.4f + 0.05f * float(i)},
                   {0.045f, 0.045f, 0.045f},
                   {},
                   kSmallEye});
  }
  return p;
}

// A leg's upper segment: 1.1 m along x, a knobbed joint at each end, spines along its top.
std::vector<Part> monster_leg_upper() {
  std::vector<Part> p;
  p.push_back(
      {"Segment", ny::MeshKind::Cylinder, {0, 0, 0}, {0.12f, 1.1f, 0.12f}, {0, 0, 90}, kHide});
  for (int s : {-1, 1})
    p.push_back({s < 0 ? "JointIn" : "JointOut",
                 ny::MeshKind::Sphere,
                 {0.55f * float(s), 0, 0},
                 {0.17f, 0.16f, 0.17f},
                 {},
                 kHideDark});
  for (float x : {-0.25f, 0.05f, 0.3f})
    p.push_back(box("Spine" + std::to_string(p.size()), {x, 0.09f, 0}, {0.015f, 0.16f, 0.015f},
                    kHideDark, {0, 0, 25}));
  return p;
}

// A leg's lower segment: 0.9 m along y, thinning to a hooked red claw at the bottom.
std::vector<Part> monster_leg_lower() {
  std::vector<Part> p;
  p.push_back({"Shin", ny::MeshKind::Cylinder, {0, 0.2f, 0}, {0.1f, 0.5f, 0.1f}, {}, kHide});
  p.push_back({"Foot", ny::MeshKind::Cylinder, {0, -0.22f, 0}, {0.065f, 0.4f, 0.065f}, {}, kHide});
  p.push_back(box("Claw", {0, -0.45f, -0.02f}, {0.035f, 0.1f, 0.05f}, kMarking, {25, 0, 0}));
  for (float y : {0.3f, 0.1f, -0.1f})
    p.push_back(box("Spine" + std::to_string(p.size()), {0.05f, y, 0}, {0.12f, 0.012f, 0.012f},
                    kHideDark, {0, 0, -30}));
  return p;
}

// ---- the web: one mesh of threads (a single part, so that it is one draw however many threads
// it has), spokes from a hub and a sagging spiral round it in the XY plane, about the hub, with
// mooring threads out to the corners of the opening it spans. The level data paints it with the
// web's material, whose opacity the game fades.
std::vector<Part> web() {
  auto mesh = std::make_shared<ny::MeshData>();
  const ny::MeshData unit = ny::build_mesh(ny::MeshKind::Box);
  const auto thread = [&](glm::vec2 a, glm::vec2 b, float thick) {
    const glm::vec2 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return;
    const glm::vec2 m = (a + b) * 0.5f;
    const float turn = std::atan2(d.y, d.x);
    const glm::mat4 place =
        glm::rotate(glm::translate(glm::mat4(1.f), glm::vec3(m, 0)), turn, glm::vec3(0, 0, 1));
    const glm::vec3 size(len + thick, thick, thick);
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const ny::MeshVertex& v : unit.vertices) {
      ny::MeshVertex w;
      w.position = glm::vec3(place * glm::vec4(v.position * size, 1.f));
      w.normal = glm::normalize(glm::mat3(place) * (v.normal / size));
      mesh->vertices.push_back(w);
    }
    for (std::uint32_t i : unit.indices) mesh->indices.push_back(base + i);
  };
  constexpr int kSpokes = 12;
  float reach[kSpokes];
  glm::vec2 dir[kSpokes];
  for (int i = 0; i < kSpokes; ++i) {
    const float a = glm::radians(360.0f * float(i) / kSpokes + 6.0f * float(i % 3) - 4.f);
    dir[i] = {std::cos(a), std::sin(a)};
    reach[i] = 1.3f + 0.1f * float((i * 7) % 4);
    thread({0, 0}, dir[i] * reach[i], 0.016f);
  }
  // The spiral: from the hub outwards, each turn a little wider, the threads between spokes
  // sagging towards the hub.
  const int turns = 5;
  glm::vec2 last = dir[0] * 0.16f;
  for (int k = 1; k <= turns * kSpokes; ++k) {
    const int i = k % kSpokes;
    const float r = 0.16f + 1.05f * float(k) / float(turns * kSpokes);
    const glm::vec2 next = dir[i] * std::min(r, reach[i] - 0.05f);
    const glm::vec2 mid = (last + next) * 0.5f * 0.93f;  // the sag
    thread(last, mid, 0.011f);
    thread(mid, next, 0.011f);
    last = next;
  }
  // The hub's knot, and the mooring threads to the frame.
  thread({-0.05f, -0.05f}, {0.05f, 0.05f}, 0.05f);
  for (const glm::vec2 corner : {glm::vec2(-1.55f, 1.3f), glm::vec2(1.55f, 1.3f),
                                 glm::vec2(-1.55f, -1.3f), glm::vec2(1.55f, -1.3f)}) {
    int best = 0;
    for (int i = 1; i < kSpokes; ++i)
      if (glm::dot(dir[i], glm::normalize(corner)) > glm::dot(dir[best], glm::normalize(corner)))
        best = i;
    thread(dir[best] * reach[best], corner, 0.012f);
  }
  Part p{"Web",     ny::MeshKind::Box,
         {0, 0, 0}, {1, 1, 1},
         {},        Look{{0.9f, 0.9f, 0.88f}, {}, "", 1.f, 0.3f}};
  p.baked = mesh;
  return {p};
}

// ---- doors, about the leaf's centre as the level data sizes it.

// A shed door: 1.2 x 2.2 m of vertical boards on three ledges and two braces, strap hinges on
// the -x edge, a latch and handle on the +x edge, on both faces.
std::vector<Part> door_leaf() {
  const Look board{{0.5f, 0.37f, 0.24f}, {}, "planks", 0.6f, 0.9f};
  const Look ledge{{0.4f, 0.29f, 0.18f}, {}, "wood", 0.6f, 0.9f};
  const Look iron{{0.12f, 0.12f, 0.13f}, {}, "rust", 0.4f, 0.5f};
  std::vector<Part> p;
  p.push_back(
      box("Backing", {0, 0, 0}, {1.18f, 2.18f, 0.03f}, Look{{0.1f, 0.08f, 0.06f}, {}, "", 1, 1}));
  for (int i = 0; i < 5; ++i)
    p.push_back(box("Board" + std::to_string(i), {-0.48f + 0.24f * float(i), 0, 0},
                    {0.225f, 2.2f, 0.05f}, board));
  for (int face : {-1, 1}) {
    const float z = 0.04f * float(face);
    const std::string f = face < 0 ? "In" : "Out";
    for (float y : {-0.8f, 0.0f, 0.8f})
      p.push_back(
          box("Ledge" + f + std::to_string(p.size()), {0, y, z}, {1.1f, 0.13f, 0.03f}, ledge));
    for (float y : {-0.4f, 0.4f})
      p.push_back(box("Brace" + f + std::to_string(p.size()), {0, y, z}, {0.13f, 0.98f, 0.028f},
                      ledge, {0, 0, -52}));
    for (float y : {-0.8f, 0.8f})
      p.push_back(box("Strap" + f + std::to_string(p.size()), {-0.33f, y, z * 1.35f},
                      {0.55f, 0.06f, 0.012f}, iron));
    p.push_back(box("Latch" + f, {0.42f, 0.05f, z * 1.4f}, {0.2f, 0.05f, 0.015f}, iron));
    p.push_back({"Handle" + f,
                 ny::MeshKind::Cylinder,
                 {0.47f, -0.1f, z * 1.9f},
                 {0.03f, 0.22f, 0.03f},
                 {},
                 iron});
  }
  return p;
}

// A gate wing: 2 x 2.2 m, a steel frame of tubes with a brace, bars between, a plate across.
std::vector<Part> gate_wing() {
  const Look tube_look{{0.3f, 0.32f, 0.3f}, {}, "rust", 0.8f, 0.5f};
  const Look plate{{0.7f, 0.62f, 0.12f}, {}, "rust", 1.f, 0.6f};
  std::vector<Part> p;
  for (int s : {-1, 1}) {
    p.push_back(box(s < 0 ? "RailBottom" : "RailTop", {0, 1.05f * float(s), 0},
                    {2.0f, 0.09f, 0.07f}, tube_look));
    p.push_back(box(s < 0 ? "StileHinge" : "StileLatch", {0.96f * float(s), 0, 0},
                    {0.09f, 2.2f, 0.07f}, tube_look));
  }
  p.push_back(box("RailMiddle", {0, 0.1f, 0}, {2.0f, 0.07f, 0.06f}, tube_look));
  p.push_back(box("Brace", {0, -0.5f, 0}, {0.06f, 2.05f, 0.05f}, tube_look, {0, 0, 62}));
  for (int i = 0; i < 11; ++i)
    p.push_back(box("Bar" + std::to_string(i), {-0.8f + 0.16f * float(i), 0, 0},
                    {0.025f, 2.1f, 0.025f}, tube_look));
  for (int i = 0; i < 11; ++i)
    p.push_back(box("Spike" + std::to_string(i), {-0.8f + 0.16f * float(i), 1.15f, 0},
                    {0.03f, 0.12f, 0.03f}, tube_look, {0, 45, 0}));
  p.push_back(box("Plate", {0, 0.42f, 0.04f}, {0.8f, 0.3f, 0.01f}, plate));
  p.push_back(box("PlateStripe", {0, 0.42f, 0.046f}, {0.7f, 0.06f, 0.005f},
                  Look{{0.08f, 0.08f, 0.08f}, {}, "", 1.f, 0.6f}));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the yard's models as binary glTF files."};
  std::string data;
  app.add_option("data", data, "The level data folder")->required();
  CLI11_PARSE(app, argc, argv);
  std::filesystem::create_directories(data + "/models");
  const std::pair<const char*, std::vector<Part>> all[] = {
      {"locomotive", locomotive()},
      {"boxcar", box_car()},
      {"tankcar", tank_car()},
      {"flatcar", flat_car()},
      {"lamp_post", lamp_post()},
      {"gun1_pistol", pistol()},
      {"gun2_revolver", revolver()},
      {"gun3_smg", submachine_gun()},
      {"gun4_shotgun", shotgun()},
      {"gun5_rifle", rifle()},
      {"container_blue", container(display(0.162f, 0.297f, 0.513f))},
      {"container_red", container(display(0.567f, 0.162f, 0.121f))},
      {"container_green", container(display(0.189f, 0.405f, 0.243f))},
      {"crate", crate()},
      {"crate_steel", steel_crate()},
      {"fence_panel", fence_panel()},
      {"fence_post", fence_post()},
      {"shed_large", shed(10.f, 7.f)},
      {"shed_small", shed(8.f, 6.f)},
      {"signal_cabin", signal_cabin()},
      {"switch_stand", switch_stand()},
      {"key_card_marks", key_card_marks()},
      {"monster_abdomen", monster_abdomen()},
      {"monster_thorax", monster_thorax()},
      {"monster_leg_upper", monster_leg_upper()},
      {"monster_leg_lower", monster_leg_lower()},
      {"web", web()},
      {"door_leaf", door_leaf()},
      {"gate_wing", gate_wing()}};
  for (const auto& [name, parts] : all)
    if (!write_glb(data + "/models/" + name + ".glb", parts)) return 1;
  std::printf("wrote %zu models into %s/models\n", std::size(all), data.c_str());
  return 0;
}
