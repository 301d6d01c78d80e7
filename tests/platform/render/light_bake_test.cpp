// The lamps' light bake: what it holds against the live lighting's sums, when it counts as made
// for a scene's lamps, and files that are damaged, cut or of another version.
#include "platform/render/light_bake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/level/library.h"
#include "platform/render/draw_lists.h"
#include "platform/render/frame_collector.h"
#include "support/scene_rig.h"

namespace ny {
namespace {

namespace fs = std::filesystem;

RenderLight lamp(glm::vec3 at, float range = 8.f) {
  RenderLight l;
  l.kind = LightKind::Point;
  l.position = at;
  l.color = {1.f, 0.8f, 0.45f};
  l.intensity = 2.4f;
  l.range = range;
  l.baked = true;
  return l;
}

// The live shader's sum for a point lamp, for comparing the bake with.
glm::vec3 live_light(const RenderLight& l, glm::vec3 p) {
  // x is the square of the distance as a share of the range. Straight under a lamp 4.8 up with
  // range 8 it is 0.6 squared, 0.36; edge is then 1 - 0.1296 = 0.8704, and the falloff is 0.7576 /
  // 3.88, about 0.195, before colour and intensity.
  const float x = std::pow(glm::length(l.position - p) / l.range, 2.f);
  // The clamp keeps a point past the range dark: x * x is over 1 there, and squaring a negative
  // edge would bring the light back.
  const float edge = std::clamp(1.f - x * x, 0.f, 1.f);
  return glm::pow(l.color, glm::vec3(2.2f)) * l.intensity * (edge * edge / (1.f + 8.f * x));
}

// The process number in the folder's name keeps test programs running side by side out of each
// other's files, and TearDown removes whatever a test wrote, so the next one starts empty.
class LightBakeFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ny_light_bake_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Makes no folders, so a name with a subfolder needs that folder to be there already. The stream
  // is a temporary that closes at the end of its statement, which puts the bytes in the file
  // before the path is handed back.
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string bytes_of(const LightBake& bake, const fs::path& at) {
    std::string error;
    EXPECT_TRUE(save_light_bake(bake, at.string(), error)) << error;
    std::ifstream in(at, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

TEST(LightBake, HoldsTheLampsLightAsTheLiveSumsWithinItsSteps) {
  const std::vector<RenderLight> lamps = {lamp({0, 4.8f, 0}), lamp({6, 4.8f, 0})};
  const LightBake bake = bake_lamps(lamps, -0.5f);
  ASSERT_GT(bake.cells(), 0u);
  EXPECT_EQ(bake.lamps_hash, baked_lamps_hash(lamps));
  // Cell centres on the ground, under one lamp, between both, at the rim, and beyond the reach.
  for (const glm::vec3 p : {glm::vec3(0.25f, 0, 0.25f), glm::vec3(3.25f, 0, 0.25f),
                            glm::vec3(-5.25f, 0, 0.25f), glm::vec3(0.25f, 2, 4.25f)}) {
    const glm::vec3 want = live_light(lamps[0], p) + live_light(lamps[1], p);
    const glm::vec3 got = bake.light_at(p);
    // The allowance has a fixed part, a hundredth of the bake's scale, and a part that grows with
    // the light expected. At the rim, where want is close to nothing, the fixed part is nearly all
    // there is.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], want[c], 0.01f * bake.scale + 0.02f * want[c])
          << "at " << p.x << ", " << p.y << ", " << p.z;
  }
  // Lamps at x 0 and 6 with range 8 light nothing below x -8 or above 14, so both points must read
  // exactly zero, with no allowance.
  EXPECT_EQ(bake.light_at({40, 0, 0}), glm::vec3(0.f)) << "outside the volume is dark";
  EXPECT_EQ(bake.light_at({-9.1f, 0, 0}), glm::vec3(0.f)) << "the margin beyond the reach";
}

TEST(LightBake, TheLampsHashFollowsWhereTheyAreNotTheirOrder) {
  const std::vector<RenderLight> lamps = {lamp({0, 4.8f, 0}), lamp({6, 4.8f, 2})};
  const std::uint64_t hash = baked_lamps_hash(lamps);
  EXPECT_EQ(baked_lamps_hash({lamps[1], lamps[0]}), hash);
  // The two shifts bound how finely a position counts: 0.00001 must leave the hash alone, and 0.05
  // must change it.
  std::vector<RenderLight> jitter = lamps;
  jitter[0].position.x += 1e-5f;
  EXPECT_EQ(baked_lamps_hash(jitter), hash) << "a transform worked out again";
  std::vector<RenderLight> moved = lamps;
  moved[1].position.z += 0.05f;
  EXPECT_NE(baked_lamps_hash(moved), hash);
  std::vector<RenderLight> dimmer = lamps;
  dimmer[0].intensity = 2.f;
  EXPECT_NE(baked_lamps_hash(dimmer), hash);
  EXPECT_NE(baked_lamps_hash({lamps[0]}), hash) << "a lamp taken away";
}

TEST(LightBake, OnlyLampsMarkedBakedAreLeftToTheBakeWhenItIsInUse) {
  RenderFrame frame;
  frame.camera.position = {0, 1.7f, 6};
  frame.lights = {lamp({0, 4.8f, 0}), lamp({3, 4.8f, 0})};
  frame.lights[1].baked = false;  // a flashlight, a headlight
  const Frustum frustum = Frustum::from_matrix(camera_projection_matrix(frame.camera, 1.f) *
                                               camera_view_matrix(frame.camera));
  // Passed to each call below without being cleared, so select_lights has to start the selection
  // afresh; added up, the counts would be 2, 4 and 5.
  LightSelection chosen;
  select_lights(frame, frustum, chosen);
  EXPECT_EQ(chosen.local.size(), 2u) << "no bake: every lamp live";
  frame.light_bake = std::make_shared<LightBake>(bake_lamps({frame.lights[0]}, -0.5f));
  select_lights(frame, frustum, chosen);
  EXPECT_EQ(chosen.local.size(), 2u) << "a bake the quality does not use";
  frame.use_light_bake = true;
  select_lights(frame, frustum, chosen);
  ASSERT_EQ(chosen.local.size(), 1u);
  EXPECT_EQ(chosen.local[0], 1u);
}

TEST_F(LightBakeFiles, ASavedBakeReadsBackWhole) {
  const LightBake bake = bake_lamps({lamp({0, 4.8f, 0})}, -0.5f);
  // SetUp makes only dir_, so the save has to make the lightbake folder itself.
  const std::string path = (dir_ / "lightbake" / "Yard.lightbake").string();
  std::string error;
  ASSERT_TRUE(save_light_bake(bake, path, error)) << error;
  LightBake read;
  std::string problem;
  ASSERT_TRUE(load_light_bake(path, read, problem)) << problem;
  EXPECT_EQ(read.lamps_hash, bake.lamps_hash);
  EXPECT_EQ(read.origin, bake.origin);
  EXPECT_EQ(read.cell, bake.cell);
  EXPECT_EQ(read.size, bake.size);
  EXPECT_EQ(read.scale, bake.scale);
  EXPECT_EQ(read.light, bake.light);
  EXPECT_EQ(read.direction, bake.direction);
  // This is how a caller tells a missing file from a damaged one: both return false, but only the
  // damaged one fills in problem.
  EXPECT_FALSE(load_light_bake((dir_ / "none.lightbake").string(), read, problem));
  EXPECT_EQ(problem, "") << "no bake at all is not a fault of the file";
  EXPECT_FALSE(save_light_bake(LightBake{}, path, error)) << "an empty volume";
}

TEST_F(LightBakeFiles, DamagedCutOrForeignFilesAreRefusedAndSayWhy) {
  const std::string good = bytes_of(bake_lamps({lamp({0, 4.8f, 0}, 3.f)}, -0.5f), dir_ / "good");
  // Overwrites bytes in place, so the length stays as it was and the refusal comes from the
  // changed value, not from a cut or overlong file.
  const auto with = [&good](std::size_t at, const std::string& put) {
    std::string s = good;
    s.replace(at, put.size(), put);
    return s;
  };
  const auto int32 = [](std::int32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
  const auto f32 = [](float v) { return std::string(reinterpret_cast<char*>(&v), 4); };
  // After the magic (8) and the hash (8): origin at 16, cell at 28, size at 40, scale at 52.
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a light bake"},
      {"another kind of file", "\x89PNG\r\n\x1a\n" + good.substr(8), "not a light bake"},
      {"another version", with(7, "2"), "another version"},
      {"the header cut", good.substr(0, 30), "cut short"},
      {"the body cut", good.substr(0, good.size() - 1), "cut short"},
      {"a byte too many", good + "x", "longer than"},
      {"a flipped byte", with(good.size() - 3, "\x01"), "corrupt"},
      {"a size of nothing", with(40, int32(0)), "no size"},
      {"a negative size", with(44, int32(-5)), "no size"},
      {"a size past the limit", with(40, int32(1 << 30)), "past the limit"},
      {"sizes whose product is past it", with(40, int32(40000) + int32(40000)), "past the limit"},
      // 2^22 x 2^22 x 2^20 cells is 2^64: a product that wraps to nothing in 64 bits.
      {"sizes whose product wraps", with(40, int32(1 << 22) + int32(1 << 22) + int32(1 << 20)),
       "past the limit"},
      {"a cell of no size", with(28, f32(0.f)), "no size"},
      {"an origin not a number", with(16, f32(std::nanf(""))), "no size"},
      {"a scale not a number", with(52, f32(std::nanf(""))), "not a number"},
  };
  // Each case is written over the last; opening the file empties it, so a short case keeps no tail
  // of a longer one. The huge sizes stand over a small body yet must be called past the limit, not
  // cut short, so the limit is judged before the body's length.
  for (const auto& c : cases) {
    LightBake out;
    std::string problem;
    const std::string path = write("case.lightbake", c.bytes);
    EXPECT_FALSE(load_light_bake(path, out, problem)) << c.what;
    EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    EXPECT_NE(problem.find(path), std::string::npos) << c.what << ": names the file";
    EXPECT_EQ(out.cells(), 0u) << c.what << ": nothing half read";
  }
}

TEST_F(LightBakeFiles, AScenesBakeServesOnlyItsOwnLampsAndSaysOnceWhenItFallsBack) {
  const std::vector<RenderLight> lamps = {lamp({0, 4.8f, 0}), lamp({6, 4.8f, 0})};
  std::string error;
  ASSERT_TRUE(
      save_light_bake(bake_lamps(lamps, -0.5f), light_bake_path(dir_.string(), "Yard"), error))
      << error;
  LogCapture log;
  SceneLightBakes bakes;
  std::vector<RenderLight> frame = lamps;
  frame.push_back(lamp({0, 1.7f, 0}));
  frame.back().baked = false;  // the flashlight comes and goes without touching the bake
  EXPECT_NE(bakes.for_frame(dir_.string(), "Yard", frame), nullptr);
  frame.pop_back();
  EXPECT_NE(bakes.for_frame(dir_.string(), "Yard", frame), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "light bake"), 0);

  frame[1].position.x += 1.f;  // a lamp moved since the bake
  // Three frames in a row ask for the same stale bake: each gets none, but the log may hold only
  // one warning.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bakes.for_frame(dir_.string(), "Yard", frame), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "stale"), 1);
  EXPECT_NE(bakes.problem().find("stale"), std::string::npos);
  // Adding 1 to 6 and taking it away gives exactly 6, so the hash matches again. A mismatch must
  // not rule the bake out for the rest of the run.
  frame[1].position.x -= 1.f;
  EXPECT_NE(bakes.for_frame(dir_.string(), "Yard", frame), nullptr) << "back where it was baked";

  // load_light_bake gives no reason for a file that is not there, so the warning has to come from
  // SceneLightBakes, which is asked for a bake by lamps marked for one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bakes.for_frame(dir_.string(), "Shed", frame), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "missing"), 1);
  // The magic alone, with nothing after it. The lightbake folder exists because the save at the
  // top of this test made it.
  write("lightbake/Cut.lightbake", "NYLBAKE1");
  EXPECT_EQ(bakes.for_frame(dir_.string(), "Cut", frame), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "cut short"), 1);
  EXPECT_EQ(bakes.for_frame(dir_.string(), "Cut", {}), nullptr) << "no baked lamps, no bake";
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

// The game's frames: the bake comes through the world's library, only to a caller that uses it.
TEST_F(LightBakeFiles, AFrameGetsItsScenesBakeOnlyWhenItDrawsFromIt) {
  test::SceneRig rig{test::RigOptions::bare()};
  Library library(dir_.string());
  rig.world().services().lend(library);
  const nlohmann::json scene = nlohmann::json::parse(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.7, 6], "components": [{"class": "Camera"}]},
      {"name": "Lamp", "position": [0, 4.8, 0],
       "components": [{"class": "Light", "kind": "point", "range": 8, "baked": true}]}]})");
  std::vector<std::string> errors;
  ASSERT_TRUE(rig.load_scene("Yard", scene, library, errors));
  ASSERT_TRUE(errors.empty()) << errors.front();
  RenderFrame frame;
  build_frame(rig.world(), {64, 48}, frame);
  EXPECT_EQ(frame.light_bake, nullptr) << "not asked for";
  EXPECT_FALSE(rig.log.contains("light bake")) << "nor read";
  // The bake is made from the lamps as the frame collected them, not from lamps written out by
  // hand, so its hash covers the same values the next frame will give.
  const std::vector<RenderLight> lamps = baked_lamps(frame.lights);
  ASSERT_EQ(lamps.size(), 1u);
  std::string error;
  ASSERT_TRUE(
      save_light_bake(bake_lamps(lamps, -0.5f), light_bake_path(dir_.string(), "Yard"), error))
      << error;
  // build_frame leaves this flag as the caller set it. The first build looked for no file, so the
  // one saved since then is found.
  frame.use_light_bake = true;
  build_frame(rig.world(), {64, 48}, frame);
  ASSERT_NE(frame.light_bake, nullptr);
  EXPECT_EQ(frame.light_bake->lamps_hash, baked_lamps_hash(lamps));
  rig.world().find_by_name("Lamp")->transform().set_local_position({1, 4.8f, 0});
  // The frame still carries the bake from the build before, so build_frame has to clear the
  // pointer when the bake no longer fits.
  build_frame(rig.world(), {64, 48}, frame);
  EXPECT_EQ(frame.light_bake, nullptr) << "the lamp moved";
  EXPECT_EQ(rig.log.count(LogLevel::Warning, "stale"), 1);
}

}  // namespace
}  // namespace ny
