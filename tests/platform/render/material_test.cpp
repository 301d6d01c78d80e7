/*
 * Checks materials from the property names that game code uses, through the shared and private
 * copies a renderer holds, to the JSON they are read from. The first tests change a Material
 * directly. The MaterialInstances tests build a small world and look at what reaches a collected
 * frame, where a change made through one renderer must not show on another. The last ones read
 * material sets and level fields: sound entries are kept, faulty ones are left out, and the faults
 * are told with a pointer into the JSON.
 */
#include "platform/render/material.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/level/fields/render.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/null_renderer.h"

namespace ny {
namespace {

TEST(Material, ColoursAreReadAndSetByTheGamesPropertyNames) {
  Material m;
  // The channels are byte values divided by 255, and the comparisons below are exact, so no
  // rounding or colour conversion is allowed on the way in or out.
  const glm::vec4 yellow{1.f, 235.f / 255.f, 4.f / 255.f, 1.f};
  m.set_color("_EmissionColor", yellow);
  m.set_color("_Color", {0.2f, 0.3f, 0.4f, 0.5f});
  EXPECT_EQ(m.get_color("_EmissionColor"), yellow);  // exactly what was set
  EXPECT_EQ(m.emission, yellow);
  EXPECT_EQ(m.get_color("_Color"), glm::vec4(0.2f, 0.3f, 0.4f, 0.5f));
  EXPECT_EQ(m.color, glm::vec4(0.2f, 0.3f, 0.4f, 0.5f));
  const RenderMaterial r = m.to_render();
  EXPECT_EQ(r.emission, glm::vec3(yellow));
  EXPECT_EQ(r.color.w, 0.5f);
  EXPECT_TRUE(Material::has_property("_Color"));
  EXPECT_FALSE(Material::has_property("_EmissionColour"));
}

TEST(Material, AMisspelledPropertyChangesNothingAndIsToldOnce) {
  Material m;
  const Material before = m;
  LogCapture log;
  // Set twice under one wrong name but warned of once; the other wrong name, read further down,
  // gets a warning of its own. Reading an unknown name gives all zeros, alpha included.
  m.set_color("_EmisionColor", {1, 0, 0, 1});
  m.set_color("_EmisionColor", {1, 0, 0, 1});
  EXPECT_EQ(m.emission, before.emission);
  EXPECT_EQ(m.color, before.color);
  EXPECT_EQ(m.get_color("_TintColour"), glm::vec4(0.f));
  EXPECT_EQ(log.count(LogLevel::Warning, "\"_EmisionColor\""), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"_TintColour\""), 1);
}

// Two lamps side by side, both given the same shared material, so that a test can change one and
// see what is drawn for the other. SetUp has to fill shared before it calls add_lamp, which hands
// it to the renderer.
class MaterialInstances : public testing::Test {
 protected:
  void SetUp() override {
    Material lamp;
    lamp.name = "door_lamp";
    lamp.color = {0.1f, 0.1f, 0.1f, 1};
    shared = set.add(lamp);
    world.create_object("Camera").add_component<Camera>();
    red = &add_lamp("RedLamp", -0.2f);
    blue = &add_lamp("BlueLamp", 0.2f);
  }
  MeshRenderer& add_lamp(const std::string& name, float x) {
    GameObject& o = world.create_object(name);
    o.transform().set_local_position({x, 0, -3});
    MeshRenderer& r = o.add_component<MeshRenderer>();
    r.mesh = MeshKind::Sphere;
    r.shared_material = shared;
    return r;
  }
  // Builds a fresh frame at each call and finds the lamp by its x. The exact comparison works
  // because the same float went in as the position and nothing moves the object afterwards. With
  // no match the test fails and -1 comes back, which no lamp here emits.
  glm::vec3 drawn_emission(float x) {
    RenderFrame f;
    build_frame(world, {64, 64}, f);
    for (const DrawItem& item : f.items)
      if (item.model[3].x == x) return item.material.emission;
    ADD_FAILURE() << "no item at x " << x;
    return glm::vec3(-1.f);
  }

  MaterialSet set;
  MaterialPtr shared;
  Engine world_engine;
  // Taken from world_engine, so it must stay declared after it: members are initialised in the
  // order they are declared.
  World& world = world_engine.world();
  MeshRenderer* red = nullptr;
  MeshRenderer* blue = nullptr;
};

TEST_F(MaterialInstances, LightingOneLampLeavesTheOthersOfTheSameMaterialDark) {
  EXPECT_EQ(red->shared_material, blue->shared_material);
  // The first call to material() gives the renderer its copy and later calls hand back the same
  // one, so the colour set here is still there when the frame is built.
  red->material()->set_color("_EmissionColor", {1, 0, 0, 1});
  EXPECT_EQ(drawn_emission(-0.2f), glm::vec3(1, 0, 0));
  EXPECT_EQ(drawn_emission(0.2f), glm::vec3(0.f));
  EXPECT_EQ(shared->emission, glm::vec4(0, 0, 0, 1)) << "the shared material is untouched";
  EXPECT_EQ(set.find("door_lamp"), shared);

  // The copy starts from the shared values and stays this renderer's.
  EXPECT_TRUE(red->has_own_material());
  EXPECT_FALSE(blue->has_own_material());
  EXPECT_EQ(red->material()->color, shared->color);
  EXPECT_EQ(red->material(), red->material());
  EXPECT_FALSE(red->material()->library_entry);
}

TEST_F(MaterialInstances, ACopyTakenForFadingIsTheRenderersOwnAndGoesBlendedWithItsAlpha) {
  // As a web does: take the renderer's own copy once, then set white with a new alpha each frame.
  MaterialPtr web = blue->material();
  NullRenderer renderer;
  RenderFrame f;
  // At alpha 1 both lamps draw opaque; at 0.4 the faded one is blended and the other stays opaque.
  // The counts after the loop are those of the last draw alone: added up over both, opaque would
  // be 3.
  for (float alpha : {1.f, 0.4f}) {
    web->set_color("_Color", {1, 1, 1, alpha});
    build_frame(world, {64, 64}, f);
    renderer.draw(f);
  }
  EXPECT_EQ(renderer.stats().transparent_drawn, 1);
  EXPECT_EQ(renderer.stats().opaque_drawn, 1);
  EXPECT_EQ(shared->color.w, 1.f);
}

TEST_F(MaterialInstances, ANewSharedMaterialReplacesTheCopyAndIsCopiedAgainWhenAskedFor) {
  // Held to the end of the test, so the old copy stays alive and second cannot be given its
  // address by chance, which would spoil the comparison of the two.
  MaterialPtr first = red->material();
  Material other;
  other.name = "signal_glass";
  other.emission = {0, 1, 0, 1};
  red->shared_material = set.add(other);
  EXPECT_FALSE(red->has_own_material());
  EXPECT_EQ(drawn_emission(-0.2f), glm::vec3(0, 1, 0));
  MaterialPtr second = red->material();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->emission, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(second->name, "signal_glass");
}

TEST(MeshRenderer, WithoutAMaterialItDrawsPlainWhiteAndItsCopyIsTooByDefault) {
  Engine world_engine;
  World& world = world_engine.world();
  MeshRenderer& r = world.create_object("Crate").add_component<MeshRenderer>();
  EXPECT_EQ(r.render_material().color, glm::vec4(1.f));
  MaterialPtr own = r.material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->color, glm::vec4(1.f));
  EXPECT_EQ(own->emission, glm::vec4(0, 0, 0, 1));
  // With nothing to copy, material() makes a default one and leaves it in shared_material, so the
  // renderer has a material from then on.
  EXPECT_EQ(r.shared_material, own);
}

TEST(MaterialSet, ReadsNamedMaterialsAndTellsEachFaultWithItsPointer) {
  const auto j = nlohmann::json::parse(R"({
    "comment": "test materials",
    "materials": {
      "gravel": {"color": [0.34, 0.32, 0.3], "specular": 0.05, "shininess": 8},
      "web": {"color": [1, 1, 1, 0.3], "double_sided": true, "comment": "fades in"},
      "lamp": {"emission": [1, 0.5, 0]},
      "bad_colour": {"color": [1, 0]},
      "bad_key": {"colour": [1, 0, 0]},
      "bad_kind": 3
    },
    "extra": 1
  })");
  MaterialSet set;
  std::vector<std::string> errors;
  // False says that something was wrong, not that nothing was read: the three sound materials are
  // in the set all the same.
  EXPECT_FALSE(read_material_set(set, j, "materials.json", errors));
  EXPECT_EQ(set.names(), (std::vector<std::string>{"gravel", "lamp", "web"}));
  const MaterialPtr web = set.find("web");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->color, glm::vec4(1, 1, 1, 0.3f));
  EXPECT_TRUE(web->double_sided);
  EXPECT_TRUE(web->library_entry);
  EXPECT_EQ(set.find("lamp")->emission, glm::vec4(1, 0.5f, 0, 1));  // three numbers: alpha 1
  EXPECT_EQ(set.find("gravel")->shininess, 8.f);
  EXPECT_EQ(set.find("nothing"), nullptr);

  // Each is the start of a line to look for, in any order, since more text may follow it. The
  // equal count makes sure that no further fault is told.
  const std::vector<std::string> want = {
      "materials.json: /extra: unknown key",
      "materials.json: /materials/bad_colour/color: expected an array of 4 numbers",
      "materials.json: /materials/bad_key/colour: a material has no setting \"colour\"",
      "materials.json: /materials/bad_kind: expected a material description",
  };
  ASSERT_EQ(errors.size(), want.size());
  for (const std::string& w : want) {
    bool found = false;
    for (const std::string& e : errors) found = found || e.rfind(w, 0) == 0;
    EXPECT_TRUE(found) << "no line starting " << w;
  }

  errors.clear();
  MaterialSet empty;
  EXPECT_FALSE(read_material_set(empty, nlohmann::json::array(), "m.json", errors));
  EXPECT_FALSE(read_material_set(empty, nlohmann::json::object(), "m.json", errors));
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_TRUE(empty.empty());
}

TEST(MaterialSet, ATextureOrNormalMapIsAPngInsideTheDataFolderSharedByEveryMaterialThatNamesIt) {
  const auto j = nlohmann::json::parse(R"({"materials": {
      "gravel": {"texture": "textures/gravel.png", "tile": 2,
                 "normal_map": "textures/gravel_n.png", "normal_scale": 0.5},
      "ballast": {"texture": "textures/gravel.png"},
      "up": {"texture": "../outside.png"},
      "rooted": {"texture": "/etc/passwd.png"},
      "jpeg": {"texture": "textures/gravel.jpg"},
      "flat": {"texture": "textures/gravel.png", "tile": 0},
      "sunk": {"normal_map": "textures/gravel_n.png", "normal_scale": -1},
      "outside": {"normal_map": "../gravel_n.png"}
  }})");
  MaterialSet set;
  std::vector<std::string> errors;
  EXPECT_FALSE(read_material_set(set, j, "data/materials.json", errors));
  // One bad setting leaves the whole material out: flat names a good texture, but its tile of 0
  // drops it.
  EXPECT_EQ(set.names(), (std::vector<std::string>{"ballast", "gravel"}));
  const RenderMaterial gravel = set.find("gravel")->to_render();
  ASSERT_NE(gravel.texture, nullptr);
  EXPECT_EQ(gravel.texture->name, "textures/gravel.png");
  // The path is the texture's name put after the folder of the JSON file, here data, while name
  // keeps what the material wrote.
  EXPECT_EQ(gravel.texture->path, "data/textures/gravel.png");
  EXPECT_EQ(gravel.tile, 2.f);
  ASSERT_NE(gravel.normal_map, nullptr);
  EXPECT_EQ(gravel.normal_map->path, "data/textures/gravel_n.png");
  EXPECT_EQ(gravel.normal_scale, 0.5f);
  EXPECT_EQ(set.find("ballast")->normal_map, nullptr);
  EXPECT_EQ(set.find("ballast")->texture, gravel.texture) << "one source per file";
  EXPECT_EQ(set.find("ballast")->tile, 1.f);
  ASSERT_EQ(errors.size(), 6u);
  for (const char* pointer :
       {"/materials/up/texture", "/materials/rooted/texture", "/materials/jpeg/texture",
        "/materials/flat/tile", "/materials/sunk/normal_scale", "/materials/outside/normal_map"}) {
    bool found = false;
    for (const std::string& e : errors) found = found || e.find(pointer) != std::string::npos;
    EXPECT_TRUE(found) << pointer;
  }
}

TEST(MaterialLibrary, TheDataCheckNamesATextureOrNormalMapThatIsMissingOrNotAPicture) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("ny_tex_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "textures");
  // The name ends in .png and so passes the rules for names; only reading the content shows the
  // fault.
  std::ofstream(dir / "textures" / "fake.png") << "not a picture";
  std::ofstream(dir / "materials.json") << R"({"materials": {"a": {"texture": "textures/fake.png"},
                           "b": {"texture": "textures/gone.png"},
                           "c": {"normal_map": "textures/gone_n.png"}}})";
  const auto errors = MaterialLibrary::check_data_dir(dir.string());
  // Removed before the checks, since a failed ASSERT ends the test at once and would leave the
  // folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("/materials/a/texture"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("/materials/b/texture"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("/materials/c/normal_map"), std::string::npos) << errors[2];
}

TEST(MaterialField, LevelDataNamesAMaterialDescribesOneInlineOrSaysWhatIsWrong) {
  MaterialLibrary library;
  World world;
  // The field reader finds materials by name through the library lent to this world. The context
  // below holds plain pointers to the world and to errors, so both must outlive it.
  world.services().lend(library);
  Material lamp;
  lamp.name = "code_lamp";
  const MaterialPtr shared = library.code_materials().add(lamp);

  std::vector<std::string> errors;
  LoadContext ctx;
  ctx.file = "scene.json";
  ctx.world = &world;
  ctx.errors = &errors;
  // none starts out as a real material, so that reading null has to clear it; null is a valid
  // value and not a fault.
  MaterialPtr a, b, inline_one, none = shared;
  EXPECT_TRUE(FieldIO<MaterialPtr>::read(a, "code_lamp", ctx, "/m"));
  EXPECT_TRUE(FieldIO<MaterialPtr>::read(b, "code_lamp", ctx, "/m"));
  EXPECT_EQ(a, shared);
  EXPECT_EQ(b, shared) << "one material shared by every renderer naming it";
  EXPECT_TRUE(FieldIO<MaterialPtr>::read(
      inline_one, nlohmann::json::parse(R"({"color": [1, 1, 1, 0.3], "double_sided": true})"), ctx,
      "/m"));
  ASSERT_NE(inline_one, nullptr);
  EXPECT_EQ(inline_one->color.w, 0.3f);
  EXPECT_FALSE(inline_one->library_entry);
  EXPECT_TRUE(FieldIO<MaterialPtr>::read(none, nullptr, ctx, "/m"));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(errors.empty());

  // The dump names shared materials and writes the values of any other.
  EXPECT_EQ(FieldIO<MaterialPtr>::write(shared), "code_lamp");
  // inline_one is no library entry, so there is no name that would lead back to it on the next
  // load, and its values are written instead.
  EXPECT_EQ(FieldIO<MaterialPtr>::write(inline_one)["color"][3], 0.3f);
  EXPECT_TRUE(FieldIO<MaterialPtr>::write(nullptr).is_null());

  struct Bad {
    nlohmann::json value;
    const char* message;
  };
  const std::vector<Bad> bad = {
      {"no_such_material", "scene.json: /m: no material named \"no_such_material\""},
      {3, "scene.json: /m: expected a material name or description, found an integer"},
      {nlohmann::json::parse(R"({"emission": "red"})"),
       "scene.json: /m/emission: expected an array of 4 numbers"},
  };
  for (const Bad& c : bad) {
    // The context keeps pointing at this vector, so without clearing it a case would count the
    // messages of those before it.
    errors.clear();
    MaterialPtr out;
    EXPECT_FALSE(FieldIO<MaterialPtr>::read(out, c.value, ctx, "/m")) << c.value;
    ASSERT_EQ(errors.size(), 1u) << c.value;
    EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
  }
}

}  // namespace
}  // namespace ny
