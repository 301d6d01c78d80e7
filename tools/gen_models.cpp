// gen_models: builds the yard's rolling stock and fittings as binary glTF files in data/models
// from the engine's own shapes, each part a named node with its own material, and the surface
// textures of data/textures laid on in metres: the locomotive, the box car, the tank car, the
// flat car with containers, the lamp post. An artist can replace any of them with a file of the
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
                                                           {"lamp_post", lamp_post()}};
  for (const auto& [name, parts] : all)
    if (!write_glb(data + "/models/" + name + ".glb", parts)) return 1;
  std::printf("wrote %zu models into %s/models\n", std::size(all), data.c_str());
  return 0;
}
