/*
 * Tests the program from outside, by its command line: a test builds arguments, runs it, and
 * judges the exit code, the error text and the files left behind. Most of the data tests copy the
 * shipped data into a ProgramDir first, spoil the copy and point --data at it, so the order is
 * copy, spoil, run, compare. Faults are expected as the file's path followed by a JSON pointer to
 * the value, which ties the assertions to the exact wording of the messages. The remaining tests
 * cover refused arguments, scripts, a machine with no display, an installed copy and repeatable
 * runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;
namespace fs = std::filesystem;

TEST(Program, AHeadlessRunLoadsTheMenuAndExitsCleanly) {
  ProgramDir d;
  const RunResult r = d.run("--headless --frames 120 --data " + quote(data_dir()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[info] scene loaded: Menu\n"), std::string::npos) << r.err;
}

TEST(Program, TheDataCheckPassesOnTheShippedDataAndNamesTheFileAndPointerOfAFault) {
  ProgramDir d;
  RunResult ok = d.run("--check-data --data " + quote(data_dir()));
  EXPECT_EQ(ok.code, 0) << ok.err;

  // The spoiling below happens in a copy because data_dir() is the data the other tests read. The
  // clean check above ran on the original, so a failure from here on comes from the edit.
  fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
  auto menu = nlohmann::json::parse(slurp(d / "data/scenes/Menu.json"));
  menu["objects"][0]["position"] = "up there";
  d.write("data/scenes/Menu.json", menu.dump(2));
  const RunResult bad = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_NE(bad.code, 0);
  // The pointer counts from 0, so the first object's position is /objects/0/position. The trailing
  // colon and space keep a longer pointer, such as one to a single coordinate, from matching.
  const std::string expected = (d / "data/scenes/Menu.json").string() + ": /objects/0/position: ";
  EXPECT_NE(bad.err.find(expected), std::string::npos) << bad.err;

  // Text that breaks off inside an array gives no tree to point into, so the fault is expected at
  // the root pointer "/".
  d.write("data/scenes/Menu.json", "{\"objects\": [");
  const RunResult broken = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_NE(broken.code, 0);
  EXPECT_NE(broken.err.find("Menu.json: /: invalid JSON"), std::string::npos) << broken.err;
}

// Data the loader used to take and the game then tripped over: each is a fault of the data check,
// named by file and pointer.
TEST(Program, TheDataCheckNamesDataTheGameWouldTripOver) {
  // One way to spoil the data and the message it must bring. spoil is a plain function pointer, so
  // only lambdas that capture nothing can fill it.
  struct Case {
    const char* what;
    void (*spoil)(ProgramDir& d);
    const char* file;  // under data/
    const char* says;  // what follows the file's name
  };
  // Parses the copied menu, lets the caller change the tree and writes it back whole. The file
  // stays valid JSON, so what the check then reports is the changed value and not the syntax.
  auto edit_menu = [](ProgramDir& d, const std::function<void(nlohmann::json&)>& change) {
    auto menu = nlohmann::json::parse(slurp(d / "data/scenes/Menu.json"));
    change(menu);
    d.write("data/scenes/Menu.json", menu.dump(2));
  };
  // Static so that the lambdas in the table can use it without a capture; a captured local would
  // stop them converting to the function pointer in Case.
  static std::function<void(ProgramDir&, const std::function<void(nlohmann::json&)>&)> edit;
  edit = edit_menu;
  const Case cases[] = {
      {"a position beyond the float range",
       [](ProgramDir& d) { edit(d, [](auto& m) {
                             // 1e308 is a valid double but far above the largest float, about
                             // 3.4e38, so it parses as JSON and fails only when narrowed. The
                             // expected pointer ends in /1, the bad coordinate, not at the whole
                             // position.
                             m["objects"][0]["position"] = {0, 1e308, 0};
                           }); },
       "scenes/Menu.json", ": /objects/0/position/1: the number 1e+308 is beyond the range"},
      {"a negative one",
       [](ProgramDir& d) {
         // The same magnitude below zero, so a check against the upper limit alone would let it
         // through. It sits in the first coordinate, hence /0 at the end of the pointer.
         edit(d, [](auto& m) { m["objects"][1]["position"] = {-1e308, 0, 0}; });
       },
       "scenes/Menu.json", ": /objects/1/position/0: the number -1e+308 is beyond the range"},
      {"a scale of zero",
       [](ProgramDir& d) { edit(d, [](auto& m) {
                             // One zero axis out of three is enough to be a fault, and it is
                             // reported on the scale as a whole rather than on the axis.
                             m["objects"][0]["scale"] = {1, 0, 1};
                           }); },
       "scenes/Menu.json", ": /objects/0/scale: a scale of 0 flattens"},
      {"two objects of one name under one parent",
       [](ProgramDir& d) {
         // The name is copied from object 1 to object 2, so the later object is the one at fault
         // and the message points back to the earlier one.
         edit(d, [](auto& m) { m["objects"][2]["name"] = m["objects"][1]["name"]; });
       },
       "scenes/Menu.json",
       ": /objects/2: a second object named \"MenuMusic\" under the same parent (the first is at "
       "/objects/1)"},
      {"a setting of the wrong kind",
       [](ProgramDir& d) {
         auto j = nlohmann::json::parse(slurp(d / "data/settings.json"));
         j["store"] = "2";
         d.write("data/settings.json", j.dump(2));
       },
       "settings.json", ": /store: expected an integer, found a string"},
      {"an ad setting of the wrong kind",
       [](ProgramDir& d) {
         auto j = nlohmann::json::parse(slurp(d / "data/settings.json"));
         // The expectation stops after the pointer, so this case fixes where the fault is reported
         // but leaves its wording free.
         j["ads"]["mediation"]["sdk_key"] = 7;
         d.write("data/settings.json", j.dump(2));
       },
       "settings.json", ": /ads/mediation/sdk_key"},
      {"a position of 2^63 metres",
       [](ProgramDir& d) {
         // 2^63 fits a float, so the range check for 1e308 does not catch it; a separate limit in
         // metres has to. It is also one more than the largest signed 64-bit integer,
         // 9223372036854775807.
         edit(d, [](auto& m) { m["objects"][0]["position"] = {0, 0, 9223372036854775808.0}; });
       },
       "scenes/Menu.json", ": /objects/0/position/2: 9.223372036854776e+18 m is beyond any level"},
      {"a sound that fades from no distance at all",
       [](ProgramDir& d) {
         // The bound is exclusive: 0 itself is refused. The comparison is a substring search, so
         // "found 0" would match "found 0.0" as well.
         edit(d, [](auto& m) { m["objects"][1]["components"][0]["min_distance"] = 0; });
       },
       "scenes/Menu.json",
       ": /objects/1/components/0/min_distance: expected a number above 0, found 0"},
      {"a sound heard to a negative distance",
       [](ProgramDir& d) {
         edit(d, [](auto& m) { m["objects"][1]["components"][0]["max_distance"] = -5; });
       },
       "scenes/Menu.json",
       ": /objects/1/components/0/max_distance: expected a number above 0, found -5.0"},
      {"a setting nothing reads",
       [](ProgramDir& d) {
         auto j = nlohmann::json::parse(slurp(d / "data/settings.json"));
         // Adds a misspelt key and leaves the real "store" in place. The message says the setting
         // is ignored, yet the check must still exit with a nonzero code.
         j["stroe"] = 2;
         d.write("data/settings.json", j.dump(2));
       },
       "settings.json", ": /stroe: no such setting; it is ignored"},
      {"a telemetry setting nothing reads",
       [](ProgramDir& d) {
         auto j = nlohmann::json::parse(slurp(d / "data/settings.json"));
         j["telemetry"]["base_adress"] = "http://127.0.0.1:1";
         d.write("data/settings.json", j.dump(2));
       },
       "settings.json", ": /telemetry/base_adress: no such setting"},
      {"a model with an index past its vertices, which no scene uses yet",
       [](ProgramDir& d) {
         // The model is put among the data without any scene being changed to name it, so the
         // fault shows up only if the check goes through the model files themselves.
         const fs::path from =
             fs::path(NY_SOURCE_DIR) / "tests/platform/render/fixtures/gltf-conformance/mesh_data";
         fs::copy(from / "index_buffer_oob.gltf", d / "data/models/spare.gltf");
         fs::copy(from / "index_buffer_oob.bin", d / "data/models/index_buffer_oob.bin");
       },
       "models/spare.gltf", ": /meshes/0/primitives/0/indices: index 5 (5) points past"},
      {"settings nested a hundred thousand deep",
       [](ProgramDir& d) {
         // The brackets balance, 100000 opened and 100000 closed, so the text is well formed and
         // only its depth can be refused. The check has to report this rather than run out of
         // stack.
         d.write("data/settings.json", R"({"store": 2, "ads": )" + std::string(100000, '[') +
                                           std::string(100000, ']') + "}");
       },
       "settings.json", ": /: invalid JSON: nested more than 128 levels deep"},
      {"a template nested a hundred thousand deep",
       [](ProgramDir& d) {
         std::string t = R"({"name": "Deep", "children": [)";
         // Each turn opens an object and an array, so the nesting grows by two levels a turn. The
         // second loop closes the same number of pairs and the last "]}" closes the outermost one.
         for (int i = 0; i < 100000; ++i) t += R"({"name": "a", "children": [)";
         for (int i = 0; i < 100000; ++i) t += "]}";
         d.write("data/templates/Deep.json", t + "]}");
       },
       "templates/Deep.json", ": /: invalid JSON: nested more than 128 levels deep"},
      {"a broken picture that only models name",
       [](ProgramDir& d) { d.write("data/textures/ballast.png", "\x89PNG\r\n\x1a\n cut short"); },
       "textures/ballast.png", ": /: "},
      {"a broken picture a material names",
       [](ProgramDir& d) { d.write("data/textures/concrete.png", "\x89PNG\r\n\x1a\n cut short"); },
       "materials.json", ": /materials/concrete/texture: the picture textures/concrete.png: "},
      {"a broken sound",
       [](ProgramDir& d) { d.write("data/sounds/door.wav", "RIFF\x10\0\0\0WAVEfmt "); },
       "sounds/door.wav", ""},
  };
  // Shared by both tables. It takes a std::function because the caption cases pass a lambda that
  // captures, while the first table passes plain pointers.
  const auto check = [](const char* what, const std::function<void(ProgramDir&)>& spoil,
                        const std::string& file, const std::string& says) {
    SCOPED_TRACE(what);
    // A new folder and a full copy for each case, so one case's damage cannot cause or hide the
    // fault expected in the next.
    ProgramDir d;
    fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
    spoil(d);
    const RunResult r = d.run("--check-data --data " + quote((d / "data").string()));
    EXPECT_NE(r.code, 0);
    // Path and message are joined with nothing between them, which is why the entries begin with a
    // colon. An empty entry, as for the broken sound, asks only that the file be named.
    const std::string expected = (d / "data" / file).string() + says;
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  };
  for (const Case& c : cases) check(c.what, c.spoil, c.file, c.says);
  // captions.json as a designer or a bad copy might leave it.
  const struct {
    const char* what;
    // A std::string rather than a pointer, since the text of the long caption is put together at
    // run time.
    std::string text;
    const char* says;
  } captions[] = {
      {"captions that are not JSON", R"({"captions": {"web": )", ": /: invalid JSON"},
      {"captions without their table", R"({"comment": "none yet"})", ": /captions: missing"},
      {"captions as a list", R"({"captions": ["Train horn"]})", ": /captions: expected an object"},
      {"a caption for a sound that does not exist", R"({"captions": {"train_hron": "Train horn"}})",
       ": /captions/train_hron: no sound named \"train_hron\""},
      {"a caption that is a number", R"({"captions": {"web": 7}})",
       ": /captions/web: expected a string, found an integer"},
      {"an empty caption", R"({"captions": {"web": " "}})", ": /captions/web: an empty caption"},
      {"a caption of two lines", R"({"captions": {"web": "Web\ntearing"}})",
       ": /captions/web: a caption is one line"},
      {"a caption too long for its bar",
       R"({"captions": {"web": ")" + std::string(200, 'w') + R"("}})",
       ": /captions/web: a caption of 200 bytes"},
      {"a key the captions file does not have", R"({"captoins": {}, "captions": {}})",
       ": /captoins: unknown key"},
  };
  // The lambda holds c by reference, which is sound because check calls it before returning.
  for (const auto& c : captions)
    check(
        c.what, [&](ProgramDir& d) { d.write("data/captions.json", c.text); }, "captions.json",
        c.says);
}

// The corruption a bad disk or a half-copied install leaves: forty bytes of the game scene's
// baked navigation mesh flipped, its header and input hash as they were. The data check names the
// file; the game says so once, builds the mesh from the colliders and plays on it.
TEST(Program, ABakedNavigationMeshWithItsBodyFlippedIsNamedAndBuiltAfresh) {
  ProgramDir d;
  fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
  const fs::path bake = d / "data/navmesh/GameScene 1.navmesh";
  std::string bytes = slurp(bake);
  // Stops the test on a missing or tiny file; with fewer than 32 bytes the unsigned subtraction
  // below would wrap round to a huge body size.
  ASSERT_GT(bytes.size(), 4096u);
  // Past the 32 bytes of magic, input hash, size and checksum; spread as the game used to fall
  // over (a crash in the bot's first path searches).
  const std::size_t body = bytes.size() - 32;
  for (std::size_t i = 0; i < 40; ++i) {
    // Steps through the body 773 bytes at a time, starting at byte 232 of the file. The remainder
    // keeps the offset inside the body: in a file of 4097 bytes the body is 4065, so i = 5 gives
    // 200 + 3865 = 4065, which wraps to 0 and hits byte 32, the first after the header.
    char& b = bytes[32 + (200 + i * 773) % body];
    // Inverting all eight bits changes a byte whatever its value was. The length of the file stays
    // the same.
    b = static_cast<char>(~b);
  }
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the program opens the file.
  std::ofstream(bake, std::ios::binary | std::ios::trunc) << bytes;

  const RunResult check = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_NE(check.code, 0);
  EXPECT_NE(check.err.find(bake.string() + ": corrupt"), std::string::npos) << check.err;

  // The same damage that fails the data check must not stop play: this run has to exit with 0. The
  // quotes round the scene name keep its space from splitting the argument.
  const RunResult play =
      d.run("--headless --bot --seed 5 --frames 600 --scene 'GameScene 1' --data " +
            quote((d / "data").string()));
  EXPECT_EQ(play.code, 0) << play.err;
  std::size_t warnings = 0;
  // Counts the matches by searching again from one character past the last hit. Exactly one is
  // wanted: none would mean the damage went unmentioned, two that the warning repeats.
  for (std::size_t at = 0;
       (at = play.err.find("navigation: " + bake.string(), at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_EQ(warnings, 1u) << play.err;
  EXPECT_NE(play.err.find("corrupt: its content does not match its checksum; building it instead"),
            std::string::npos)
      << play.err;
  EXPECT_NE(play.err.find("polygons for scene \"GameScene 1\""), std::string::npos) << play.err;
}

// The lamps' light bake is level data: the data check names one missing or stale, and baking
// again gives the committed file to the byte (so it is what the lamps give today).
TEST(Program, TheLampBakeIsCheckedAndBakesAgainToTheCommittedFile) {
  ProgramDir d;
  fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
  const fs::path bake = d / "data/lightbake/GameScene 1.lightbake";
  // Kept in memory because the file is deleted next and the new bake is compared with this copy.
  // The size check keeps two empty reads from passing as equal.
  const std::string shipped = slurp(bake);
  ASSERT_GT(shipped.size(), 4096u);
  fs::remove(bake);
  RunResult check = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_NE(check.code, 0);
  EXPECT_NE(check.err.find(bake.string() + ": missing (run nightyard --bake-light)"),
            std::string::npos)
      << check.err;

  const RunResult baked = d.run("--bake-light --data " + quote((d / "data").string()));
  EXPECT_EQ(baked.code, 0) << baked.err;
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two binary
  // files.
  EXPECT_TRUE(slurp(bake) == shipped) << "the committed bake is not what the lamps give";
  check = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_EQ(check.code, 0) << check.err;

  // A lamp moved in the scene: the bake no longer holds its light.
  const fs::path scene = d / "data/scenes/GameScene 1.json";
  std::string text = slurp(scene);
  const std::size_t at = text.find("\"baked\": true");
  // Without a baked lamp to edit, at would be npos and replace would throw out_of_range.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "\"baked\": true, \"range\": 15");
  std::ofstream(scene, std::ios::binary | std::ios::trunc) << text;
  check = d.run("--check-data --data " + quote((d / "data").string()));
  EXPECT_NE(check.code, 0);
  EXPECT_NE(check.err.find(bake.string() + ": stale"), std::string::npos) << check.err;
}

// A scene that reads only in part is not baked from what happened to load: both bakes say so and
// fail, and leave the committed files as they were.
TEST(Program, ABakeOfAFaultySceneFailsAndKeepsTheOldFile) {
  ProgramDir d;
  fs::copy(data_dir(), d / "data", fs::copy_options::recursive);
  const fs::path scene = d / "data/scenes/GameScene 1.json";
  std::string text = slurp(scene);
  const std::size_t at = text.find("\"baked\": true");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "\"baked\": true, \"no_such_field\": 1");
  std::ofstream(scene, std::ios::binary | std::ios::trunc) << text;
  // One faulty scene serves both bakes, since neither may write anything. says is the start of the
  // message, completed below with the scene's name.
  const struct {
    const char* flag;
    fs::path file;
    const char* says;
  } cases[] = {
      {"--bake-light", d / "data/lightbake/GameScene 1.lightbake", "light bake: scene"},
      {"--bake-navmesh", d / "data/navmesh/GameScene 1.navmesh", "navigation: scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const std::string before = slurp(c.file);
    // An empty file before the run would make the comparison after it prove nothing.
    ASSERT_FALSE(before.empty());
    const RunResult r = d.run(std::string(c.flag) + " --data " + quote((d / "data").string()));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(std::string(c.says) + " \"GameScene 1\" has faults; it is not baked"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(slurp(c.file) == before);
  }
}

TEST(Program, TheSceneDumpListsObjectsWithTheirPlacementAndTheTimeScale) {
  ProgramDir d;
  const auto dump = d / "dump.json";
  const RunResult r = d.run("--headless --frames 5 --scene 'GameScene 1' --dump-scene " +
                            quote(dump.string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(slurp(dump));
  EXPECT_EQ(j["scene"], "GameScene 1");
  EXPECT_EQ(j["time_scale"], 1.0);
  ASSERT_TRUE(j["objects"].is_array());
  // With an empty list the loop below would pass without checking a single object.
  ASSERT_FALSE(j["objects"].empty());
  for (const auto& o : j["objects"]) {
    EXPECT_TRUE(o.contains("path") && o.contains("active") && o.contains("position"));
    EXPECT_TRUE(o["components"].is_array());
  }
}

// An output that could not be written at the end is refused before the run starts (and before
// a window opens), instead of after the whole run was played for it.
TEST(Program, AnOutputThatCannotBeWrittenIsRefusedBeforeTheRun) {
  ProgramDir d;
  std::filesystem::create_directories(d / "folder");
  // Two ways for an output path to fail: a parent folder that is not there, and a path that is
  // itself a folder.
  const std::string nowhere = quote((d / "no/such/folder/out").string());
  const std::string folder = quote((d / "folder").string());
  const struct {
    std::string args;
    const char* flag;
    const char* says;
  } cases[] = {
      {"--headless --frames 3 --dump-scene " + nowhere, "--dump-scene",
       "cannot be written (its folder does not exist)"},
      {"--headless --frames 3 --dump-scene " + folder, "--dump-scene", "is a directory"},
      {"--frames 3 --record " + nowhere, "--record",
       "cannot be written (its folder does not exist)"},
      {"--frames 3 --screenshot " + folder, "--screenshot", "is a directory"},
      {"--headless --bot --frames 3 --report " + nowhere, "--report",
       "cannot be written (its folder does not exist)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r =
        d.run(c.args + " --store " + quote((d / "s.db").string()) + " --data " + quote(data_dir()));
    EXPECT_EQ(r.code, 105);
    // rfind with position 0 can match only at the very start, so this asks that the error text
    // begin with the flag.
    EXPECT_EQ(r.err.rfind(std::string(c.flag) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "nothing ran: " << r.err;
  }
  // The runs were given this store path, so its absence shows that they stopped before creating
  // the store.
  EXPECT_FALSE(std::filesystem::exists(d / "s.db"));
}

TEST(Program, ABadScriptStopsTheRunWithItsLine) {
  ProgramDir d;
  // The first line is valid, so the 2 in the expected message shows that lines are counted from 1
  // and that the good line was accepted.
  d.write("bad.txt", "wait 3f\njump high\n");
  const RunResult r = d.run("--headless --script " + quote((d / "bad.txt").string()) + " --data " +
                            quote(data_dir()));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("bad.txt:2: "), std::string::npos) << r.err;
}

TEST(Program, AScriptEndsTheRunAndAFailedCommandShowsInTheExitCode) {
  ProgramDir d;
  // No --frames is given: the end of the script is what ends the run. Waits are written in frames
  // (10f) or in seconds (0.1s).
  d.write("ok.txt", "wait 10f\npress Escape\nwait 0.1s\n");
  RunResult r = d.run("--headless --script " + quote((d / "ok.txt").string()) + " --data " +
                      quote(data_dir()));
  EXPECT_EQ(r.code, 0) << r.err;
  d.write("fail.txt", "call Nowhere GameManager Pause\n");
  r = d.run("--headless --script " + quote((d / "fail.txt").string()) + " --data " +
            quote(data_dir()));
  // 3 means a command failed while the script ran, as distinct from the 1 of a script that could
  // not be read.
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("fail.txt:1: "), std::string::npos) << r.err;
}

TEST(Program, VersionAndUnknownSceneAreReported) {
  ProgramDir d;
  RunResult v = d.run("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.rfind("nightyard ", 0), 0u) << v.out;
  RunResult s = d.run("--headless --frames 1 --scene Nowhere --data " + quote(data_dir()));
  EXPECT_EQ(s.code, 1);
  EXPECT_NE(s.err.find("Nowhere"), std::string::npos);
}

TEST(Program, WithoutADisplayItSaysHowToRunHeadlessAndExitsWithAnError) {
  // Started as a player would on a machine with no display, and no video driver asked for.
  ProgramDir d;
  const auto err = d / "stderr.txt";
  // Built by hand so that the display variables can be removed from the environment. timeout ends
  // a hung run after 30 seconds and then exits with 124, the code ruled out below.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 " +
                          quote(NY_PROGRAM) + " --frames 5 --store " +
                          quote((d / "s.db").string()) + " >/dev/null 2>" + quote(err.string());
  const int status = std::system(cmd.c_str());
  // system returns a wait status, not an exit code; WEXITSTATUS means something only if the shell
  // ended normally.
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 124) << "it must not hang on an invisible window";
  const std::string text = slurp(err);
  // SDL may refuse to start its video at all, or start only a driver that shows nothing.
  EXPECT_NE(text.find("nightyard: cannot open a window: "), std::string::npos) << text;
  EXPECT_TRUE(text.find("no display") != std::string::npos ||
              text.find("is a display available") != std::string::npos)
      << text;
  EXPECT_NE(text.find("use --headless"), std::string::npos) << text;
}

TEST(Program, ValuesThatWouldQuietlyDoSomethingElseAreRefusedInOneLine) {
  // The arguments pass through a shell, so '' arrives as an empty value rather than vanishing.
  // "2x" shows that a leading number is not enough, and the long seed is past 2^64.
  const struct {
    const char* args;
    const char* flag;
  } cases[] = {{"--frame-time nan", "--frame-time"},
               {"--frame-time 0", "--frame-time"},
               {"--frame-time -1", "--frame-time"},
               {"--frames -1", "--frames"},
               {"--frames 0", "--frames"},
               {"--frames 2x", "--frames"},
               {"--seed 99999999999999999999999", "--seed"},
               {"--seed -3", "--seed"},
               {"--frame-time 1e-300", "--frame-time"},  // 0 as the clock keeps it
               {"--scene ''", "--scene"},
               {"--scene ' '", "--scene"},
               {"--store ''", "--store"},  // would quietly be the player's own store
               {"--settings ''", "--settings"},
               {"--script ''", "--script"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProgramDir d;
    const RunResult r = d.run(std::string("--headless ") + c.args);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind(c.flag, 0), 0u) << r.err;
  }
}

// Installed with cmake --install, the program finds its data under the prefix from wherever it
// is started (a desktop menu starts it in the home folder), and the desktop entry and icon are
// where desktops look.
TEST(Program, InstalledItFindsItsDataFromAnyFolderWithItsDesktopEntryAndIcon) {
  ProgramDir d;
  const std::string prefix = (d / "prefix").string();
  const std::string install = "cmake --install " + quote(NY_BINARY_DIR) + " --prefix " +
                              quote(prefix) + " >" + quote((d / "install.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << slurp(d / "install.txt");
  for (const char* f :
       {"bin/nightyard", "share/nightyard/data/scenes/scenes.json",
        "share/applications/nightyard.desktop", "share/icons/hicolor/256x256/apps/nightyard.png"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(prefix) / f)) << f;
  const std::string desktop =
      slurp(std::filesystem::path(prefix) / "share/applications/nightyard.desktop");
  EXPECT_NE(desktop.find("Exec=nightyard"), std::string::npos);
  EXPECT_NE(desktop.find("Icon=nightyard"), std::string::npos);

  // Starting from / with NIGHTYARD_DATA unset and no --data leaves the program to find its data by
  // itself.
  const std::string run = "cd / && env -u NIGHTYARD_DATA " + quote(prefix + "/bin/nightyard") +
                          " --check-data >" + quote((d / "check.txt").string()) + " 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << slurp(d / "check.txt");
  // The path in the message proves that the installed data was checked and not some other copy
  // that also has no faults.
  EXPECT_NE(
      slurp(d / "check.txt").find("level data in " + prefix + "/share/nightyard/data: no faults"),
      std::string::npos)
      << slurp(d / "check.txt");
}

// One seed, one outcome: the same script played ten times gives the same scene, byte for byte
// (the trains out, the player walking and sprinting, the ad networks and telemetry running on
// their own threads meanwhile). CI also holds the release build's dump against the sanitizer
// build's (.ci/run).
TEST(Program, TheSameScriptAndSeedGiveTheSameSceneTenTimesOver) {
  ProgramDir d;
  const std::string script =
      std::string(NY_SOURCE_DIR) + "/tests/program/fixtures/determinism_walk.txt";
  std::string first;
  for (int i = 0; i < 10; ++i) {
    // Removes the preferences a previous run may have left, so each run starts from the same
    // state. On the first pass there may be nothing there, which remove does not treat as an
    // error.
    std::filesystem::remove(d / "prefs.sqlite");
    const auto dump = d / ("dump" + std::to_string(i) + ".json");
    const RunResult r = d.run("--headless --scene 'GameScene 1' --seed 11 --script " +
                              quote(script) + " --dump-scene " + quote(dump.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string now = slurp(dump);
    // Empty dumps would all compare equal, so they are ruled out first.
    ASSERT_FALSE(now.empty());
    // The first run is the reference and runs 2 to 10 are compared with it, not with their
    // neighbours.
    if (i == 0)
      first = now;
    else
      EXPECT_TRUE(now == first) << "run " << i + 1 << " differs from the first";
  }
}
