// Animation level data through the loader: every fault is its own line at its own place.
#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "platform/core/log.h"
#include "platform/level/dump.h"
#include "platform/level/fields/animator.h"
#include "platform/level/library.h"

using namespace ny;

namespace {

// The sound machine that the fault cases are cut from. They look for exact pieces of this text, so
// even a changed space can break them, and their pointers count on its order: states 0 Shut, 1
// Opening, 2 Open, and three transitions. Track 0 moves the child "Hinge"; track 1 has no path and
// moves the object itself.
const char* kMachine = R"({
  "parameters": {"Open": "trigger", "Lit": true},
  "clips": {"Swing": {"tracks": [{"path": "Hinge", "rotation": [[0, 0, 0, 0], [1, 0, -90, 0]],
                                  "scale": [[0, 1, 1, 1]], "active": [[0, true], [0.5, false]]},
                                 {"position": [[0, 0, 0, 0], [1, 1, 0, 0]]}]}},
  "layers": [{"name": "Base", "default": "Shut",
    "states": [{"name": "Shut"}, {"name": "Opening", "clip": "Swing", "speed": 2},
               {"name": "Open", "loop": true, "length": 3}],
    "transitions": [{"from": "Shut", "to": "Opening", "when": {"Open": true, "Lit": true}},
                    {"from": "Opening", "to": "Open", "exit_time": 1, "duration": 0.2},
                    {"comment": "for the test", "from": "any", "to": "Shut", "when": {"Lit": false}}]}]
})";

// A scene whose first object carries `component` and has a child "Hinge".
std::string scene_with(const std::string& component) {
  // The component text is pasted in as it stands, so it may hold several components separated by
  // commas. The object is the first in the scene, which is why the pointers begin with /objects/0.
  return R"({"objects": [{"name": "Door", "children": [{"name": "Hinge"}], "components": [)" +
         component + "]}]}";
}

// Joined as text and not parsed here, so a case can pass something that is no machine at all, such
// as 5.
std::string animator_with(const std::string& machine) {
  return R"({"class": "Animator", "machine": )" + machine + "}";
}

// Changes the first match only, in a copy. Searching for "to": "Open" with its closing quote
// passes over "to": "Opening" and lands in transition 1. A piece that is not found fails the test,
// because the case would otherwise run on the unchanged machine.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TEST(AnimLevelData, ASoundMachineAndClipLoad) {
  ny::test::DataDir d;
  d.write("scenes/scenes.json", R"({"order": ["Good"]})");
  d.write("scenes/Good.json",
          scene_with(animator_with(kMachine) +
                     R"(, {"class": "TransformAnimation", "loop": true, "clip": {"tracks": [
                          {"path": "Hinge", "position": [[0, 0, 0, 0], [2, 0, 1, 0]]}]}})"));
  const auto errors = Library(d.root.string()).check_all();
  // The message is evaluated only when the check fails, and then there is a first error to show.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST(AnimLevelData, EveryFaultGetsItsOwnLineWithFileAndPointer) {
  // Both pointers name component 0, since a faulty component is the only one on its object.
  const std::string m = "/objects/0/components/0/machine";
  const std::string c = "/objects/0/components/0/clip";
  struct Case {
    std::string component;
    std::string pointer;
    std::string words;
  };
  // The pointer goes to the smallest part at fault. A key with equal times is blamed at its time,
  // rotation/1/0, but a key of the wrong length as a whole, rotation/1. A missing "layers" is
  // reported where it should have stood, and a transition from "any" without conditions at the
  // transition itself. Times 0 and 0 count as not rising. Hiding is refused on track 1 because
  // that track has no path and so acts on the object playing the clip.
  const std::vector<Case> cases = {
      {animator_with("5"), m, "expected an object"},
      {animator_with(R"({"layers": []})"), m + "/layers", "at least one layer"},
      {animator_with(R"({"parameters": {}})"), m + "/layers", "\"layers\" is required"},
      {animator_with(replaced(kMachine, R"("speed": 2)", R"("sped": 2)")),
       m + "/layers/0/states/1/sped", "unknown key \"sped\""},
      {animator_with(replaced(kMachine, R"("to": "Open")", R"("to": "Opne")")),
       m + "/layers/0/transitions/1/to", "no state \"Opne\" in layer \"Base\""},
      {animator_with(replaced(kMachine, R"("from": "Shut")", R"("from": "Closed")")),
       m + "/layers/0/transitions/0/from", "no state \"Closed\""},
      {animator_with(replaced(kMachine, R"("Open": true, "Lit")", R"("Opn": true, "Lit")")),
       m + "/layers/0/transitions/0/when/Opn", "no parameter \"Opn\""},
      {animator_with(replaced(kMachine, R"("Open": true, "Lit")", R"("Open": false, "Lit")")),
       m + "/layers/0/transitions/0/when/Open", "a trigger condition can only be true"},
      {animator_with(replaced(kMachine, R"("Open": "trigger")", R"("Open": 3)")),
       m + "/parameters/Open", "expected \"trigger\""},
      {animator_with(replaced(kMachine, R"("clip": "Swing")", R"("clip": "Swung")")),
       m + "/layers/0/states/1/clip", "no clip \"Swung\""},
      {animator_with(replaced(kMachine, R"("default": "Shut")", R"("default": "Ajar")")),
       m + "/layers/0/default", "no state \"Ajar\""},
      {animator_with(replaced(kMachine, R"([1, 0, -90, 0])", R"([0, 0, -90, 0])")),
       m + "/clips/Swing/tracks/0/rotation/1/0", "key times must rise"},
      {animator_with(replaced(kMachine, R"([1, 0, -90, 0])", R"([1, 0, -90])")),
       m + "/clips/Swing/tracks/0/rotation/1", "expected a key [time, x, y, z]"},
      {animator_with(replaced(kMachine, R"("path": "Hinge")", R"("path": "Hinje")")),
       m + "/clips/Swing/tracks/0/path", "no child \"Hinje\" under \"Door\""},
      {animator_with(
           replaced(kMachine, R"({"position")", R"({"active": [[0, false]], "position")")),
       m + "/clips/Swing/tracks/1/active", "cannot hide the object that plays it"},
      {animator_with(replaced(kMachine, R"("exit_time": 1)", R"("exit_time": -1)")),
       m + "/layers/0/transitions/1/exit_time", "0 or more"},
      {animator_with(replaced(kMachine, R"("duration": 0.2)", R"("duration": "short")")),
       m + "/layers/0/transitions/1/duration", "expected a number"},
      {animator_with(replaced(kMachine, R"("length": 3)", R"("length": 0)")),
       m + "/layers/0/states/2/length", "above 0"},
      {animator_with(
           replaced(kMachine, R"({"name": "Shut"})", R"({"name": "Shut"}, {"name": "Shut"})")),
       m + "/layers/0/states/1/name", "a second state \"Shut\""},
      {animator_with(replaced(kMachine, R"("from": "any", "to": "Shut", "when": {"Lit": false})",
                              R"("from": "any", "to": "Shut")")),
       m + "/layers/0/transitions/2", "needs conditions"},
      {R"({"class": "TransformAnimation", "clip": {"tracks": [{"path": "Hinge", "position": [[0, 1, 2]]}]}})",
       c + "/tracks/0/position/0", "expected a key [time, x, y, z], found an array of 3"},
      {R"({"class": "TransformAnimation", "clip": {"tracks": [{"path": "Leaf", "position": [[0, 1, 2, 3]]}]}})",
       c + "/tracks/0/path", "no child \"Leaf\" under \"Door\""},
      {R"({"class": "TransformAnimation", "clip": {"tracks": [{"path": "Hinge"}]}})",
       c + "/tracks/0", "a track needs keys"},
      {R"({"class": "TransformAnimation", "clip": {"tracks": [], "keys": []}})", c + "/keys",
       "unknown key"},
  };
  for (const Case& k : cases) {
    // A new folder for each case, removed at the end of the pass, so no file from one case reaches
    // the next.
    ny::test::DataDir d;
    d.write("scenes/scenes.json", R"({"order": ["Bad"]})");
    d.write("scenes/Bad.json", scene_with(k.component));
    const auto errors = Library(d.root.string()).check_all();
    // Exactly one: a fault must not set off further errors elsewhere. The check also guards the
    // use of errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << k.pointer
                                 << (errors.empty() ? "" : "\n" + errors[0] + "\n" + errors.back());
    // The colon after the pointer matters: without it, an expected /layers would also accept an
    // error at /layers/0.
    const std::string prefix = (d.root / "scenes/Bad.json").string() + ": " + k.pointer + ": ";
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the prefix.
    EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(k.words), std::string::npos) << errors[0];
  }
}

TEST(AnimLevelData, SeveralFaultsInOneMachineAreAllReported) {
  std::vector<std::string> errors;
  // Three faults in one transition: states "B" and "C" do not exist, and neither does the
  // parameter "X". The reader carries on after the first, reports them in the order from, to,
  // when, and returns no machine. The name passed last stands before the pointer.
  const auto m = machine_from_json(nlohmann::json::parse(R"({"layers": [{"states": [{"name": "A"}],
      "transitions": [{"from": "B", "to": "C", "when": {"X": true}}]}]})"),
                                   &errors, "door.json");
  EXPECT_FALSE(m);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].rfind("door.json: /layers/0/transitions/0/from: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("door.json: /layers/0/transitions/0/to: ", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("door.json: /layers/0/transitions/0/when/X: ", 0), 0u) << errors[2];
}

TEST(AnimLevelData, AMachineWrittenForTheSceneDumpReadsBackTheSame) {
  const auto m = machine_from_json(nlohmann::json::parse(kMachine));
  ASSERT_TRUE(m);
  // Machines are compared through their written form: written, read back and written again, the
  // two texts must agree.
  const nlohmann::json once = FieldIO<AnimatorMachine>::write(*m);
  const auto again = machine_from_json(once);
  ASSERT_TRUE(again);
  EXPECT_EQ(FieldIO<AnimatorMachine>::write(*again), once);
  // The comparison above cannot notice something lost in the first write, so two values are
  // checked against the source text. A key is [time, x, y, z], so index 2 of [1, 0, -90, 0] is the
  // y angle, still -90 as it was written.
  EXPECT_EQ(once["layers"][0]["transitions"][1]["exit_time"], 1.0);
  EXPECT_EQ(once["clips"]["Swing"]["tracks"][0]["rotation"][1][2], -90.0);

  // And the dump of a live scene shows it among the animator's fields.
  ny::test::AnimScene s(scene_with(animator_with(kMachine)));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  const auto dump = dump_world(s.world);
  // Without this flag, a dump that held no Animator would pass, since the check inside the loops
  // would not run.
  bool found = false;
  for (const auto& o : dump["objects"])
    for (const auto& comp : o["components"])
      if (comp["class"] == "Animator") {
        found = true;
        EXPECT_EQ(comp["fields"]["machine"], once);
      }
  EXPECT_TRUE(found);
}

TEST(AnimLevelData, AMachineSetUpInCodeIsCheckedToo) {
  ny::test::AnimScene s(scene_with(animator_with(kMachine)));
  Animator& a = s.obj("Door").require_component<Animator>();
  // A copy of the running machine, so the edits below do not touch it until set_machine() accepts
  // them.
  AnimatorMachine bad = a.machine;
  bad.layers[0].transitions[0].to = "Nowhere";
  LogCapture log;
  EXPECT_FALSE(a.set_machine(bad));
  // The log line names the object and the same place in the machine as the loader's pointer would,
  // though there is no file here.
  EXPECT_EQ(log.count(LogLevel::Error, "Animator on 'Door': machine/layers/0/transitions/0/to"), 1);
  EXPECT_EQ(a.current_state_name(), "Shut") << "the running machine is kept";

  AnimatorMachine good = a.machine;
  good.layers[0].default_state = "Open";
  EXPECT_TRUE(a.set_machine(good));
  // No frame is stepped in between: an accepted machine is in its default state as soon as
  // set_machine() returns.
  EXPECT_EQ(a.current_state_name(), "Open");
}
