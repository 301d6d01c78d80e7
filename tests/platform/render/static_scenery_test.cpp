// Static scenery: the shapes below it merged into one piece per material and square, the
// moving ones (bodies, animated) left to draw themselves.
#include "platform/render/static_scenery.h"

#include <gtest/gtest.h>

#include "platform/app/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/mesh_renderer.h"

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

}  // namespace
}  // namespace ny
