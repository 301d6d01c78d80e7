// Static scenery: the shapes below it merged into one piece per material and square, the
// moving ones (bodies, animated) left to draw themselves.
#include "platform/render/static_scenery.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace ny {
namespace {

TEST(StaticScenery, ShapesBelowItAreMergedByMaterialAndSquareAndMovingOnesAreLeftAlone) {
  Engine engine;
  World& w = engine.world();
  w.create_object("Camera").add_component<Camera>();
  GameObject& yard = w.create_object("Yard");
  auto grey = std::make_shared<Material>();
  auto red = std::make_shared<Material>();
  red->color = {1, 0, 0, 1};
  const auto shape = [&](const char* name, glm::vec3 at, MaterialPtr m, GameObject* parent) {
    GameObject& o = w.create_object(name, parent);
    o.transform().set_local_position(at);
    auto& r = o.add_component<MeshRenderer>();
    r.shared_material = std::move(m);
    return &o;
  };
  shape("A", {1, 0, -5}, grey, &yard);
  shape("B", {3, 0, -5}, grey, &yard);   // same material and square as A
  shape("C", {2, 0, -5}, red, &yard);    // another material
  shape("D", {40, 0, -5}, grey, &yard);  // another square
  GameObject* crate = shape("Crate", {0, 0, -4}, grey, &yard);
  crate->add_component<Rigidbody>();
  shape("Outside", {0, 0, -6}, grey, nullptr);
  auto& scenery = yard.add_component<StaticScenery>();
  scenery.cell = 24;
  engine.frame(1.0f / 60.0f);

  EXPECT_EQ(scenery.merged(), 4);
  ASSERT_EQ(scenery.batches().size(), 3u);
  std::size_t vertices = 0;
  for (const auto& b : scenery.batches()) vertices += b.mesh->vertices.size();
  EXPECT_EQ(vertices, 4 * build_mesh(MeshKind::Box).vertices.size());
  EXPECT_FALSE(crate->require_component<MeshRenderer>().batched()) << "a body can move";

  RenderFrame f;
  build_frame(w, {320, 180}, f);
  EXPECT_EQ(f.items.size(), 3u + 2u) << "three pieces, the crate and the shape outside";

  yard.require_component<StaticScenery>().set_enabled(false);
  build_frame(w, {320, 180}, f);
  EXPECT_EQ(f.items.size(), 6u) << "switched off, every shape draws itself again";
}

// Models merge too: parts whose materials draw alike share a piece whichever model or copy they
// come from, each vertex where the model's node and the object put it; a model with a blended
// part, or painted with a level material, draws itself.
TEST(StaticScenery, ModelPartsAreMergedByWhatTheirMaterialsHoldAndPlacedByTheirNodes) {
  Engine engine;
  World& w = engine.world();
  w.create_object("Camera").add_component<Camera>();
  GameObject& yard = w.create_object("Yard");
  auto cube = std::make_shared<MeshData>(build_mesh(MeshKind::Box));
  const auto part = [&](glm::vec3 at, glm::vec4 colour, const char* picture,
                        const char* relief = nullptr) {
    ModelPart p;
    p.transform = glm::translate(glm::mat4(1.f), at);
    p.mesh = cube;
    p.material.color = colour;
    if (picture) p.material.texture = std::make_shared<TextureSource>(TextureSource{"t", picture});
    if (relief) p.material.normal_map = std::make_shared<TextureSource>(TextureSource{"n", relief});
    p.radius = 0.87f;
    return p;
  };
  auto crate = std::make_shared<Model>();
  crate->parts = {part({0, 1, 0}, {1, 1, 1, 1}, "textures/wood.png"),
                  part({0, 3, 0}, {1, 1, 1, 1}, "textures/wood.png"),  // as the first
                  part({0, 0, 0}, {0.2f, 0.2f, 0.2f, 1}, nullptr),
                  // The same look with a relief of its own: a piece of its own.
                  part({0, 5, 0}, {1, 1, 1, 1}, "textures/wood.png", "textures/wood_n.png")};
  auto glass = std::make_shared<Model>();
  glass->parts = {part({0, 0, 0}, {1, 1, 1, 0.4f}, nullptr)};
  const auto place = [&](const char* name, glm::vec3 at, ModelPtr model) -> MeshRenderer& {
    GameObject& o = w.create_object(name, &yard);
    o.transform().set_local_position(at);
    auto& r = o.add_component<MeshRenderer>();
    r.model = std::move(model);
    return r;
  };
  place("CrateA", {2, 0, -5}, crate);
  place("CrateB", {6, 0, -5}, crate);
  MeshRenderer& pane = place("Pane", {4, 0, -5}, glass);
  MeshRenderer& painted = place("Painted", {8, 0, -5}, crate);
  painted.shared_material = std::make_shared<Material>();
  auto& scenery = yard.add_component<StaticScenery>();
  engine.frame(1.0f / 60.0f);

  EXPECT_EQ(scenery.merged(), 2);
  EXPECT_FALSE(pane.batched()) << "blended";
  EXPECT_FALSE(painted.batched()) << "one level material over every part";
  ASSERT_EQ(scenery.batches().size(), 3u)
      << "the wood parts of both crates, their dark parts, their wood in relief";
  const std::size_t box = cube->vertices.size();
  const StaticScenery::Batch* wood = nullptr;
  for (const auto& b : scenery.batches())
    if (b.material.texture && !b.material.normal_map) wood = &b;
  ASSERT_NE(wood, nullptr);
  ASSERT_EQ(wood->mesh->vertices.size(), 4 * box);
  // The first crate's second part: node (0, 3, 0) on the object at (2, 0, -5).
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (std::size_t i = box; i < 2 * box; ++i) {
    lo = glm::min(lo, wood->mesh->vertices[i].position);
    hi = glm::max(hi, wood->mesh->vertices[i].position);
  }
  EXPECT_NEAR(lo.x, 1.5f, 1e-5f);
  EXPECT_NEAR(hi.y, 3.5f, 1e-5f);
  EXPECT_NEAR(lo.z, -5.5f, 1e-5f);

  RenderFrame f;
  build_frame(w, {320, 180}, f);
  EXPECT_EQ(f.items.size(), 3u + 1u + 4u) << "three pieces, the pane, the painted crate's parts";
}

}  // namespace
}  // namespace ny
