// The glTF loader against small valid and broken files (tests/platform/render/fixtures/
// gltf-conformance: the glTF validator's own test files with its verdict beside each): every
// file loads or is refused quickly with no crash, every file without errors loads, and a refusal
// names the file and a pointer. Then what a loaded model holds, and the data folder's rules.
#include "platform/render/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/render/rgba_image.h"

namespace ny {
namespace {

namespace fs = std::filesystem;
const fs::path kConformance =
    fs::path(NY_SOURCE_DIR) / "tests/platform/render/fixtures/gltf-conformance";

TEST(Model, EveryConformanceFileLoadsOrIsRefusedByNameAndThoseWithoutErrorsLoad) {
  int files = 0, loaded = 0, refused = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kConformance)) {
    const fs::path path = entry.path();
    if (path.extension() != ".gltf" && path.extension() != ".glb") continue;
    const fs::path report_path = path.string() + ".report.json";
    if (!fs::exists(report_path)) continue;
    ++files;
    const auto report = nlohmann::json::parse(std::ifstream(report_path));
    const int errors = report["issues"]["numErrors"].get<int>();
    const std::string name = fs::relative(path, kConformance).string();
    SCOPED_TRACE(name);
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    const ModelPtr model = load_model(path.string(), name, why);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "too slow";
    if (model) {
      ++loaded;
      for (const ModelPart& part : model->parts) {
        ASSERT_NE(part.mesh, nullptr);
        for (std::uint32_t i : part.mesh->indices) ASSERT_LT(i, part.mesh->vertices.size());
      }
    } else {
      ++refused;
      EXPECT_EQ(why.rfind(name + ": /", 0), 0u) << why;
    }
    if (errors == 0) {
      EXPECT_NE(model, nullptr) << why;
    }
  }
  EXPECT_GT(files, 150);
  EXPECT_GT(loaded, 57);
  EXPECT_GT(refused, 0);
}

// The validator's faults that would break drawing: each file with one of them is refused, and the
// refusal points where the validator does (or at what holds it, or inside it). What only
// skins, morph targets, animations, cameras and extensions use is not among them: the engine
// does not read those.
TEST(Model, EachConformanceFileWithAFaultThatBreaksDrawingIsRefusedAtItsPointer) {
  struct Kind {
    const char* code;
    const char* under;  // the fault counts only under this pointer ("" anywhere)
  };
  const Kind kinds[] = {
      {"ACCESSOR_TOO_LONG", ""},
      {"ACCESSOR_SMALL_BYTESTRIDE", ""},
      {"ACCESSOR_NORMALIZED_INVALID", ""},
      {"ACCESSOR_SPARSE_COUNT_OUT_OF_RANGE", ""},
      {"ACCESSOR_INDEX_OOB", ""},
      {"ACCESSOR_INDEX_PRIMITIVE_RESTART", ""},
      {"BUFFER_VIEW_TOO_LONG", ""},
      {"BUFFER_BYTE_LENGTH_MISMATCH", ""},
      {"BUFFER_MISSING_GLB_DATA", ""},
      {"MESH_PRIMITIVE_INDICES_ACCESSOR_INVALID_FORMAT", ""},
      {"MESH_PRIMITIVE_UNEQUAL_ACCESSOR_COUNT", ""},
      {"NODE_LOOP", ""},
      {"NODE_PARENT_OVERRIDE", ""},
      {"NODE_MATRIX_TRS", ""},
      {"SCENE_NON_ROOT_NODE", ""},
      {"GLB_DUPLICATE_CHUNK", ""},
      {"GLB_UNEXPECTED_BIN_CHUNK", ""},
      {"UNRESOLVED_REFERENCE", "/accessors"},
      {"UNRESOLVED_REFERENCE", "/bufferViews"},
      {"UNRESOLVED_REFERENCE", "/meshes"},
      {"UNRESOLVED_REFERENCE", "/nodes/0/children"},
      {"UNRESOLVED_REFERENCE", "/nodes/0/mesh"},
      {"UNRESOLVED_REFERENCE", "/scene"},
      {"UNRESOLVED_REFERENCE", "/materials"},
      {"UNRESOLVED_REFERENCE", "/textures"},
      {"TYPE_MISMATCH", "/materials"},
      {"TYPE_MISMATCH", "/samplers"},
      {"TYPE_MISMATCH", "/images"},
      {"UNDEFINED_PROPERTY", "/accessors"},
      {"UNDEFINED_PROPERTY", "/buffers"},
      {"UNDEFINED_PROPERTY", "/meshes"},
      {"VALUE_NOT_IN_RANGE", "/buffers/0/byteLength"},
      {"VALUE_NOT_IN_RANGE", "/bufferViews/0/byteLength"},
  };
  std::vector<int> seen(std::size(kinds), 0);
  const auto related = [](const std::string& a, const std::string& b) {
    return a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0;
  };
  for (const auto& entry : fs::recursive_directory_iterator(kConformance)) {
    const fs::path path = entry.path();
    if (path.extension() != ".gltf" && path.extension() != ".glb") continue;
    const fs::path report_path = path.string() + ".report.json";
    if (!fs::exists(report_path)) continue;
    const auto report = nlohmann::json::parse(std::ifstream(report_path));
    std::vector<std::string> pointers;
    bool breaks = false;
    for (const auto& m : report["issues"]["messages"]) {
      if (m["severity"] != 0) continue;
      const std::string code = m["code"], pointer = m.value("pointer", std::string());
      pointers.push_back(pointer);
      for (std::size_t k = 0; k < std::size(kinds); ++k)
        if (code == kinds[k].code && pointer.rfind(kinds[k].under, 0) == 0) {
          breaks = true;
          ++seen[k];
        }
    }
    if (!breaks) continue;
    const std::string name = fs::relative(path, kConformance).string();
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_EQ(load_model(path.string(), name, why), nullptr) << "loaded a file that breaks drawing";
    ASSERT_EQ(why.rfind(name + ": /", 0), 0u) << why;
    const std::string pointer =
        why.substr(name.size() + 2, why.find(": ", name.size() + 2) - name.size() - 2);
    bool points = false;
    for (const std::string& p : pointers) points = points || p.empty() || related(p, pointer);
    EXPECT_TRUE(points) << why;
  }
  for (std::size_t k = 0; k < std::size(kinds); ++k)
    EXPECT_GT(seen[k], 0) << kinds[k].code << " under " << kinds[k].under << ": no file has it";
}

// A triangle in a .gltf with its buffer beside it: positions only, so the loader works out the
// normal; one node moved 2 m up; a blended red material with a picture.
struct TriangleFile {
  fs::path dir = fs::temp_directory_path() / ("ny_model_" + std::to_string(::getpid()));
  explicit TriangleFile(const std::string& buffer_uri = "tri.bin") {
    fs::create_directories(dir);
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::ofstream(dir / "tri.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(pos), sizeof(pos));
    const nlohmann::json j = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"name", "Lid"}, {"mesh", 0}, {"translation", {0, 2, 0}}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"material", 0}}}}}}},
        {"materials",
         {{{"pbrMetallicRoughness",
            {{"baseColorFactor", {1, 0, 0, 0.5}}, {"baseColorTexture", {{"index", 0}}}}},
           {"alphaMode", "BLEND"}}}},
        {"textures", {{{"source", 0}}}},
        {"images", {{{"uri", "lid.png"}}}},
        {"buffers", {{{"uri", buffer_uri}, {"byteLength", 36}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"},
           {"min", {0, 0, 0}},
           {"max", {1, 1, 0}}}}}};
    std::ofstream(dir / "tri.gltf") << j.dump();
  }
  ~TriangleFile() { fs::remove_all(dir); }
};

// What the fuzzer has found in the reader (tests/fuzz/findings/gltf_reader, which its runs also
// start from): each file is refused by name and pointer or loads, and nothing throws.
TEST(Model, EveryFuzzFindingIsRefusedOrLoadsWithoutAThrow) {
  const fs::path findings = fs::path(NY_SOURCE_DIR) / "tests/fuzz/findings/gltf_reader";
  ASSERT_TRUE(fs::is_directory(findings));
  for (const auto& e : fs::directory_iterator(findings)) {
    SCOPED_TRACE(e.path().filename().string());
    std::string why;
    ModelPtr m;
    EXPECT_NO_THROW(m = load_model(e.path().string(), "finding", why));
    if (!m) {
      EXPECT_EQ(why.rfind("finding: /", 0), 0u) << why;
    }
  }
}

// Faults in the binary data itself, which no JSON can carry (a normal or a texture coordinate
// that is not a number), and attributes of the wrong kind for their use.
TEST(Model, DataThatIsNotANumberOrOfTheWrongKindIsRefusedAtItsAccessor) {
  const fs::path dir = fs::temp_directory_path() / ("ny_model_data_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Three corners, their normals and their texture coordinates, one after the other.
  const auto write = [&](float spoilt_normal, float spoilt_uv, int uv_type) {
    float data[9 + 9 + 6] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
                             0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    data[9] = spoilt_normal;
    data[18] = spoilt_uv;
    std::ofstream(dir / "m.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), sizeof data);
    const nlohmann::json j = {
        {"asset", {{"version", "2.0"}}},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}}}},
        {"meshes",
         {{{"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}}}}}}}},
        {"buffers", {{{"uri", "m.bin"}, {"byteLength", sizeof data}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", sizeof data}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 0},
           {"byteOffset", 36},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"}},
          {{"bufferView", 0},
           {"byteOffset", 72},
           {"componentType", uv_type},
           {"count", 3},
           {"type", "VEC2"}}}}};
    std::ofstream(dir / "m.gltf") << j.dump();
  };
  struct Case {
    const char* what;
    float normal, uv;
    int uv_type;
    const char* says;  // empty: it loads
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{"sound data", 0, 0, 5126, ""},
                        Case{"a normal that is not a number", nan, 0, 5126,
                             "m: /accessors/1: a normal is not a finite number"},
                        Case{"an infinite texture coordinate", 0, inf, 5126,
                             "m: /accessors/2: a texture coordinate is not a finite number"},
                        Case{"texture coordinates as whole numbers", 0, 0, 5125,
                             "m: /meshes/0/primitives/0/attributes/TEXCOORD_0: an accessor of "
                             "the wrong kind for TEXCOORD_0"}}) {
    SCOPED_TRACE(c.what);
    write(c.normal, c.uv, c.uv_type);
    std::string why;
    const ModelPtr m = load_model((dir / "m.gltf").string(), "m", why);
    if (*c.says) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(why.rfind(c.says, 0), 0u) << why;
    } else {
      EXPECT_NE(m, nullptr) << why;
    }
  }
  fs::remove_all(dir);
}

// Counts, strides and offsets large enough that measuring the accessor by multiplication would
// overflow and let it read far outside its buffer.
TEST(Model, AnAccessorWhoseNumbersOverflowAProductIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("ny_model_big_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* what;
    std::int64_t count, stride, offset;
  };
  for (const Case& c : {Case{"a count near the largest number", 4611686018427387904, 12, 0},
                        Case{"a stride that wraps with the count", 5, 4611686018427387904, 0},
                        Case{"an offset near the largest number", 3, 12, 9223372036854775000}}) {
    SCOPED_TRACE(c.what);
    const nlohmann::json j = {
        {"asset", {{"version", "2.0"}}},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
        {"buffers",
         {{{"uri",
            "data:application/"
            "octet-stream;base64,AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
           {"byteLength", 36}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}, {"byteStride", c.stride}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"byteOffset", c.offset},
           {"componentType", 5126},
           {"count", c.count},
           {"type", "VEC3"}}}}};
    std::ofstream(dir / "big.gltf") << j.dump();
    std::string why;
    EXPECT_EQ(load_model((dir / "big.gltf").string(), "big", why), nullptr);
    EXPECT_EQ(why, "big: /accessors/0: runs past the end of its buffer view");
  }
  fs::remove_all(dir);
}

TEST(Model, AModelHoldsItsPartsPlacedWithTheirMaterialAndPicture) {
  TriangleFile f;
  std::string why;
  const ModelPtr model = load_model((f.dir / "tri.gltf").string(), "tri.gltf", why);
  ASSERT_NE(model, nullptr) << why;
  ASSERT_EQ(model->parts.size(), 1u);
  const ModelPart& lid = model->parts[0];
  EXPECT_EQ(lid.name, "Lid");
  EXPECT_FLOAT_EQ(lid.transform[3].y, 2.f);
  ASSERT_EQ(lid.mesh->indices.size(), 3u);
  EXPECT_NEAR(lid.mesh->vertices[0].normal.z, 1.f, 1e-5f) << "worked out from the winding";
  EXPECT_FLOAT_EQ(lid.material.color.x, 1.f);
  EXPECT_FLOAT_EQ(lid.material.color.w, 0.5f);
  ASSERT_NE(lid.material.texture, nullptr);
  EXPECT_EQ(fs::path(lid.material.texture->path).filename(), "lid.png");
}

TEST(Model, FilesOutsideTheModelsFolderAreNeverRead) {
  // The file is valid glTF; its data is simply not read, so the part is left out and said so.
  for (const char* uri : {"../outside.bin", "/etc/passwd", "http://example.com/tri.bin"}) {
    SCOPED_TRACE(uri);
    TriangleFile f(uri);
    std::ofstream(f.dir.parent_path() / "outside.bin") << std::string(36, 'x');
    std::string why;
    const ModelPtr model = load_model((f.dir / "tri.gltf").string(), "tri.gltf", why);
    std::filesystem::remove(f.dir.parent_path() / "outside.bin");
    ASSERT_NE(model, nullptr) << why;
    EXPECT_TRUE(model->parts.empty());
    ASSERT_FALSE(model->warnings.empty());
    EXPECT_EQ(model->warnings[0].rfind("/buffers/0/uri: ", 0), 0u) << model->warnings[0];
  }
  std::string why;
  for (const char* name : {"../models/x.glb", "/models/x.glb", "models/x.obj"}) {
    EXPECT_EQ(model_from_data("data", name, why), nullptr) << name;
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

TEST(Model, TheShippedModelsLoadWholeWithTheirPictures) {
  const fs::path dir = fs::path(NY_SOURCE_DIR) / "data/models";
  int seen = 0, relief = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".glb") continue;
    ++seen;
    const std::string name = "models/" + entry.path().filename().string();
    SCOPED_TRACE(name);
    std::string why;
    const ModelPtr m = model_from_data(std::string(NY_SOURCE_DIR) + "/data", name, why);
    ASSERT_NE(m, nullptr) << why;
    EXPECT_TRUE(m->warnings.empty()) << m->warnings.front();
    ASSERT_FALSE(m->parts.empty());
    // Every part has triangles, and every picture a part names is there to be read.
    int textured = 0;
    for (const ModelPart& p : m->parts) {
      ASSERT_NE(p.mesh, nullptr) << p.name;
      EXPECT_GE(p.mesh->indices.size(), 3u) << p.name;
      for (const TextureSourcePtr& source : {p.material.texture, p.material.normal_map}) {
        if (!source) continue;
        RgbaImage picture;
        std::string unread;
        EXPECT_TRUE(read_png(source->path, picture, unread)) << p.name << ": " << unread;
      }
      relief += p.material.normal_map != nullptr;
      textured += p.material.texture != nullptr;
    }
    // The web alone wears the level's material (its fade) over a plain mesh.
    if (name != "models/web.glb") {
      EXPECT_GT(textured, 0);
    }
  }
  EXPECT_GE(seen, 5);
  EXPECT_GT(relief, 0) << "the shipped models carry their surfaces' normal maps";
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

// A scene loaded again (every night) lets go of its models before the next load asks for them:
// the cache holds them, up to its budget, so they are not decoded again.
TEST(ModelCache, HoldsWhatFitsItsBudgetAndOnlyLendsTheRest) {
  const std::string data = std::string(NY_SOURCE_DIR) + "/data";
  std::string why;
  ModelPtr small = load_model(data + "/models/crate.glb", "models/crate.glb", why, data);
  ModelPtr big = load_model(data + "/models/locomotive.glb", "models/locomotive.glb", why, data);
  ASSERT_NE(small, nullptr) << why;
  ASSERT_NE(big, nullptr) << why;
  ASSERT_LT(model_bytes(*small), model_bytes(*big));
  ModelCache cache(model_bytes(*small) + model_bytes(*big) / 2);
  const Model* small_at = small.get();
  const Model* big_at = big.get();
  cache.keep("crate", small);
  cache.keep("locomotive", big);
  EXPECT_EQ(cache.held_bytes(), model_bytes(*small));
  // Both found while something uses them; once nothing does, only the one held.
  EXPECT_EQ(cache.find("locomotive").get(), big_at);
  small.reset();
  big.reset();
  EXPECT_EQ(cache.find("crate").get(), small_at);
  EXPECT_EQ(cache.find("locomotive"), nullptr);
  EXPECT_EQ(cache.find("never read"), nullptr);
}

TEST(ModelCache, TheDataFolderHandsTheSameModelToEveryLoadWithinTheBudget) {
  const std::string data = std::string(NY_SOURCE_DIR) + "/data";
  std::size_t total = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(data) / "models")) {
    if (entry.path().extension() != ".glb") continue;
    const std::string name = "models/" + entry.path().filename().string();
    std::string why;
    const Model* first = nullptr;
    {
      const ModelPtr m = model_from_data(data, name, why);
      ASSERT_NE(m, nullptr) << why;
      first = m.get();
      total += model_bytes(*m);
    }
    // Nothing holds it now, as between two nights' scenes.
    EXPECT_EQ(model_from_data(data, name, why).get(), first) << name;
  }
  EXPECT_LT(total, ModelCache::kDefaultBudget) << "the shipped models outgrow the cache";
}

}  // namespace
}  // namespace ny
