// Sources and listeners as level data gives them: by class name, with clips by name.
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/core/world_internals.h"
#include "platform/level/dump.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"

namespace ny {
namespace {

namespace fs = std::filesystem;
using testing_audio::silence_pcm;
using testing_audio::SoundFolder;

// A data folder with one scene, "Test"; its sounds folder is the clip library's while it lives.
struct LevelData {
  SoundFolder sounds;
  // Initialised from sounds, so it must stay declared after it. Lying inside the temporary sound
  // folder, the data tree is removed along with it by the SoundFolder destructor.
  fs::path root = sounds.dir() / "data";
  // Takes the text of the one scene. Each unnamed stream closes, and so writes out its file, at
  // the end of its own statement, so both files are complete before a Library reads them.
  explicit LevelData(const std::string& scene) {
    fs::create_directories(root / "scenes");
    std::ofstream(root / "scenes/scenes.json") << R"({"order": ["Test"]})";
    std::ofstream(root / "scenes/Test.json") << scene;
  }
};

// Each object covers one case: a listener on a child, a volume over the range, a spatial source, a
// source that must stay quiet, and an inactive one whose play_on_awake has to wait until it is
// shown.
const char* kYard = R"({"objects": [
  {"name": "FirstPersonCharacter", "position": [0, 1.7, 0], "children": [
    {"name": "Main Camera", "components": [{"class": "AudioListener"}]}]},
  {"name": "MusicLevel", "components": [
    {"class": "AudioSource", "clip": "hint", "volume": 1.5, "loop": true, "play_on_awake": true}]},
  {"name": "Train", "position": [30, 0, -4], "components": [
    {"class": "AudioSource", "clip": "train_horn", "spatial": true, "play_on_awake": true,
     "min_distance": 5, "max_distance": 80, "pitch": 0.9}]},
  {"name": "Player", "components": [
    {"class": "AudioSource", "clip": "footstep_grass_2", "volume": 0.3}]},
  {"name": "Radio", "active": false, "components": [
    {"class": "AudioSource", "clip": "recorded_step", "play_on_awake": true}]}
]})";

TEST(AudioLevelData, ASceneGivesItsSourcesTheirClipsByName) {
  LevelData data(kYard);
  // The only file in the folder; hint, train_horn and footstep_grass_2 have to be found without
  // one.
  data.sounds.write("recorded_step", silence_pcm(0.3));  // a designer's own file
  // Declared before the engine so that it is destroyed after it, which lets the sources in the
  // world leave a system that still exists.
  AudioSystem audio;
  Engine engine;
  World& world = engine.world();
  world.services().lend(audio);
  world.services().lend(testing_audio::clips());
  Library lib(data.root.string());
  ASSERT_TRUE(lib.errors().empty()) << lib.errors()[0];
  std::vector<std::string> errors;
  auto scene = lib.read_scene("Test", errors);
  ASSERT_TRUE(scene);
  ASSERT_TRUE(WorldInternals::load_scene_now(
      world, "Test", [&](World& w) { return lib.build_scene(w, *scene, "Test", errors); }));
  ASSERT_TRUE(errors.empty()) << errors[0];
  // Moves the null device's clock, without which music->time() would still be 0 below.
  engine.frame(1.0f / 60.0f);

  auto* music = world.find_by_name("MusicLevel")->get_component<AudioSource>();
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->clip);
  EXPECT_EQ(music->clip->name(), "hint");
  EXPECT_EQ(music->volume, 1.0f) << "clamped";
  EXPECT_TRUE(music->is_playing()) << "play on awake";
  EXPECT_GT(music->time(), 0.0);

  auto* horn = world.find_by_name("Train")->get_component<AudioSource>();
  const auto voice = static_cast<NullDevice&>(audio.device()).voice_info(horn->voice());
  EXPECT_TRUE(horn->is_playing());
  EXPECT_EQ(voice.params.position, glm::vec3(30, 0, -4));
  EXPECT_EQ(voice.params.reference_distance, 5.0f);
  EXPECT_EQ(voice.params.max_distance, 80.0f);
  EXPECT_FLOAT_EQ(voice.params.pitch, 0.9f);
  EXPECT_FALSE(voice.params.head_relative);
  // Main Camera has no position of its own, so its listener stands where its parent does.
  EXPECT_EQ(static_cast<NullDevice&>(audio.device()).listener().position, glm::vec3(0, 1.7f, 0));

  auto* feet = world.find_by_name("Player")->get_component<AudioSource>();
  EXPECT_EQ(feet->clip->name(), "footstep_grass_2");
  EXPECT_FALSE(feet->is_playing());
  EXPECT_FLOAT_EQ(feet->volume, 0.3f);

  GameObject* radio = world.find_path("Radio");
  radio->set_active(true);
  auto* recorded = radio->get_component<AudioSource>();
  // No frame runs in between: the activation itself starts the clip.
  EXPECT_TRUE(recorded->is_playing());
  EXPECT_NEAR(recorded->clip->length(), 0.3, 1e-9) << "read from the sound folder";

  // The scene dump writes the clip back by name; the operations are there for buttons.
  bool found = false;
  const nlohmann::json dump = dump_world(world);
  for (const auto& o : dump["objects"]) {
    if (o["path"] != "Player") continue;
    found = true;
    EXPECT_EQ(o["components"][0]["class"], "AudioSource");
    EXPECT_EQ(o["components"][0]["fields"]["clip"], "footstep_grass_2");
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(call_operation(*feet, "Play"));
  EXPECT_TRUE(feet->is_playing());
  EXPECT_TRUE(call_operation(*feet, "Stop"));
  EXPECT_FALSE(feet->is_playing());
}

TEST(AudioLevelData, ABadClipIsOneLineWithFileAndPointer) {
  struct Case {
    const char* clip;
    const char* words;
  };
  // Each clip is raw JSON pasted into the scene, so a string carries its own quotes; the 3 and the
  // array are there for the wrong type.
  const Case cases[] = {
      {R"("nope")", "no sound named \"nope\""},
      {R"(3)", "expected a sound name, found"},
      {R"("../../etc/passwd")", "is not a sound name"},
      {R"(["gunshot"])", "expected a sound name, found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    LevelData data(std::string(R"({"objects": [{"name": "Gun", "components": [)") +
                   R"({"class": "AudioSource", "clip": )" + c.clip + "}]}]}");
    // No world is made here: check_all gets the clip library through these services to look the
    // names up.
    Services lent;
    lent.lend(testing_audio::clips());
    const auto errors = Library(data.root.string()).check_all(&lent);
    ASSERT_EQ(errors.size(), 1u);
    const std::string prefix =
        (data.root / "scenes/Test.json").string() + ": /objects/0/components/0/clip: ";
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the file and the JSON pointer.
    EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.words), std::string::npos) << errors[0];
  }
}

}  // namespace
}  // namespace ny
