/*
 * Runs the level loader from JSON text on disk to live objects, and back out again as a dump. Each
 * test fills its own temporary data directory, constructs a Library on it, and then either builds
 * a scene into a World or collects the fault lines that check_all returns. The JSON names the
 * Holder component registered here, whose fields cover plain values, object and component
 * references, lists and templates. In the fault tests a line is matched by its file, its JSON
 * pointer and a few words of its message.
 */
#include "platform/level/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/world_internals.h"
#include "platform/level/dump.h"
#include "platform/level/registry.h"

using namespace ny;
namespace fs = std::filesystem;

namespace {

class Holder : public Component {
  NY_COMPONENT(Holder)
 public:
  float Speed = 1;
  int Count = 0;
  bool Flag = false;
  std::string Label;
  glm::vec3 Offset{0};
  glm::vec4 Tint{1};
  // In JSON an object reference is a path such as "B/Child".
  Obj Target;
  // Written as an object's path too, but it resolves to the Holder on that object: "B" gives B's
  // component, not B.
  Ref<Holder> Peer;
  std::vector<Obj> Points;
  TemplateRef Effect;
  // Not registered as a field, so JSON cannot set it; it lets a test see that the operation really
  // ran.
  int pokes = 0;
  void Poke() { ++pokes; }
};

// The strings are the keys scene files use. A key that is not registered here, such as "Sped", is
// reported as a fault of the file.
NY_REGISTER_COMPONENT(Holder) {
  c.field("Speed", &Holder::Speed)
      .field("Count", &Holder::Count)
      .field("Flag", &Holder::Flag)
      .field("Label", &Holder::Label)
      .field("Offset", &Holder::Offset)
      .field("Tint", &Holder::Tint)
      .field("Target", &Holder::Target)
      .field("Peer", &Holder::Peer)
      .field("Points", &Holder::Points)
      .field("Effect", &Holder::Effect);
  c.op("Poke", &Holder::Poke);
}

// Owns one data directory for as long as a test needs it. Tests declare it before the Library that
// reads it, so the Library is destroyed first and the directory after it.
struct DataDir {
  fs::path root;
  DataDir() {
    // The process id keeps test processes running at once apart, and the counter keeps directories
    // within one process apart.
    root = fs::temp_directory_path() /
           ("ny_level_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
  }
  ~DataDir() { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // Library looks for it. Writing the same name again replaces the old text. The stream creates
    // no directories, which is why the constructor makes both.
    std::ofstream(root / rel) << text;
  }
  static inline int counter = 0;
};

// A refers to B and B/Child, which come later in the list, so references can only be resolved once
// the objects exist. Under "set", the key "Holder" addresses the placed copy's root and
// "Glow/Holder" its child.
const char* kGoodScene = R"({
  "objects": [
    {"name": "A", "tag": "Boss", "position": [1, 2, 3], "components": [
      {"class": "Holder", "Speed": 2.5, "Count": 3, "Flag": true, "Label": "hi",
       "Offset": [0, 1, 0], "Tint": [1, 0, 0], "Target": "B/Child", "Peer": "B",
       "Points": ["B", "B/Child"], "Effect": "Spark"}
    ]},
    {"name": "B", "active": false, "components": [{"class": "Holder", "enabled": false}],
     "children": [{"name": "Child"}]},
    {"template": "Spark", "name": "PlacedSpark", "position": [5, 0, 0],
     "set": {"Holder": {"Count": 9}, "Glow/Holder": {"Label": "lit"}}}
  ]
})";

// Target starts with the template's own name, although the copy in the scene is called
// PlacedSpark. The path must therefore be resolved inside each copy, not by searching the world
// for an object named Spark.
const char* kSpark =
    R"({"name": "Spark", "components": [{"class": "Holder", "Target": "Spark/Glow"}],
  "children": [{"name": "Glow", "components": [{"class": "Holder"}]}]})";

}  // namespace

TEST(Library, BuildsASceneWithFieldsReferencesAndTemplates) {
  DataDir d;
  d.write("scenes/scenes.json", R"({"order": ["Test"]})");
  d.write("scenes/Test.json", kGoodScene);
  d.write("templates/Spark.json", kSpark);
  Library lib(d.root.string());
  // The streamed message is evaluated only when the assertion fails, so element 0 is never taken
  // from an empty list.
  ASSERT_TRUE(lib.errors().empty()) << lib.errors()[0];
  World w;
  std::vector<std::string> errors;
  auto j = lib.read_scene("Test", errors);
  ASSERT_TRUE(j);
  WorldInternals::load_scene_now(
      w, "Test", [&](World& wd) { return lib.build_scene(wd, *j, "Test", errors); });
  ASSERT_TRUE(errors.empty()) << errors[0];

  GameObject* a = w.find_by_tag("Boss");
  ASSERT_NE(a, nullptr);
  auto* h = a->get_component<Holder>();
  EXPECT_EQ(h->Speed, 2.5f);
  EXPECT_EQ(h->Count, 3);
  EXPECT_TRUE(h->Flag);
  EXPECT_EQ(h->Label, "hi");
  // The scene gives three numbers for four components; alpha keeps its value of 1.
  EXPECT_EQ(h->Tint, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(h->Target.get(), w.find_path("B/Child"));
  EXPECT_EQ(h->Peer.get(), w.find_path("B")->get_component<Holder>());
  ASSERT_EQ(h->Points.size(), 2u);
  EXPECT_EQ(h->Points[1].get(), w.find_path("B/Child"));
  // B is inactive and must still be found by its path.
  EXPECT_FALSE(w.find_path("B")->active_self());
  EXPECT_FALSE(w.find_path("B")->get_component<Holder>()->enabled());

  GameObject* placed = w.find_by_name("PlacedSpark");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->get_component<Holder>()->Count, 9);
  EXPECT_EQ(placed->find_child("Glow")->get_component<Holder>()->Label, "lit")
      << "a placed template's child is set through its path";
  EXPECT_EQ(placed->get_component<Holder>()->Target.get(), placed->find_child("Glow"))
      << "a template's own paths point into its copy";

  // Spawned copies point into themselves too.
  GameObject* s1 = w.spawn(*h->Effect, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  // With two spawned copies and the placed one alive, a Target looked up by name across the world
  // could land in the wrong copy; checking the second one shows that it does not.
  GameObject* s2 = w.spawn(*h->Effect, {1, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s2->get_component<Holder>()->Target.get(), s2->find_child("Glow"));

  // Operations are reachable by name, as buttons and scripts use them.
  EXPECT_TRUE(call_operation(*h, "Poke"));
  EXPECT_EQ(h->pokes, 1);

  const auto dump = dump_world(w);
  EXPECT_EQ(dump["scene"], "Test");
  // Without this flag the loop would pass silently if the dump held no object at path A.
  bool found = false;
  for (const auto& o : dump["objects"])
    if (o["path"] == "A") {
      found = true;
      // A reference is dumped as a path, in the same form the scene file used.
      EXPECT_EQ(o["components"][0]["fields"]["Target"], "B/Child");
      EXPECT_EQ(o["components"][0]["fields"]["Speed"], 2.5);
      EXPECT_EQ(o["position"][2], 3.0);
    }
  EXPECT_TRUE(found);
}

TEST(Library, EveryFaultGetsItsOwnLineWithFileAndPointer) {
  struct Case {
    const char* scene;
    // A JSON pointer to the faulty value. A slash inside a key is written ~1, so the key
    // "Ghost/Holder" appears as Ghost~1Holder. Text that does not parse at all is reported at "/".
    const char* pointer;
    const char* words;
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})",
       "/objects/0/components/0/class", "unknown component class \"Nope\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "Holder", "Sped": 1}]}]})",
       "/objects/0/components/0/Sped", "no field \"Sped\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "Holder", "Speed": "fast"}]}]})",
       "/objects/0/components/0/Speed", "expected a number"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Holder", "Count": 1.5}]}]})",
       "/objects/0/components/0/Count", "expected an integer"},
      {R"({"objects": [{"name": "A", "components": [{"class": "Holder", "Target": "Ghost"}]}]})",
       "/objects/0/components/0/Target", "no object at path \"Ghost\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "Holder", "Effect": "Nope"}]}]})",
       "/objects/0/components/0/Effect", "no object template named \"Nope\""},
      {R"({"objects": [{"tag": "x"}]})", "/objects/0/name", "needs a name"},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "/objects/0/position",
       "array of 3 numbers"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour", "unknown key"},
      {R"({"objects": [{"template": "Nope"}]})", "/objects/0/template", "no object template"},
      {R"({"objects": 3})", "/objects", "expected an array"},
      {R"({"objects": [{"name": "A", "set": {"Ghost/Holder": {"Count": 1}}}]})",
       "/objects/0/set/Ghost~1Holder", "no child \"Ghost\""},
      {R"({"objects": [}")", "/", "invalid JSON"},
  };
  for (const Case& c : cases) {
    DataDir d;
    d.write("scenes/scenes.json", R"({"order": ["Bad"]})");
    d.write("scenes/Bad.json", c.scene);
    Library lib(d.root.string());
    const auto errors = lib.check_all();
    // Exactly one line: a fault must not set off further ones. Stopping here also keeps errors[0]
    // below within the list.
    ASSERT_EQ(errors.size(), 1u) << c.scene << (errors.empty() ? "" : "\n" + errors[0]);
    const std::string expected_prefix =
        (d.root / "scenes/Bad.json").string() + ": " + c.pointer + ": ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(errors[0].rfind(expected_prefix, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.words), std::string::npos) << errors[0];
  }
}

TEST(Library, SeveralFaultsInOneFileAreAllReported) {
  DataDir d;
  // "Missing" has no file and stands second in the list, hence the pointer /order/1 expected
  // below.
  d.write("scenes/scenes.json", R"({"order": ["Bad", "Missing"]})");
  // Speed and Count are both wrong on one component, and B's class is unknown; the first fault
  // must not hide the other two.
  d.write("scenes/Bad.json", R"({"objects": [
    {"name": "A", "components": [{"class": "Holder", "Speed": true, "Count": "x"}]},
    {"name": "B", "components": [{"class": "Nope"}]}]})");
  d.write("templates/Broken.json", "[1, 2");
  Library lib(d.root.string());
  const auto errors = lib.check_all();
  EXPECT_EQ(errors.size(), 5u);  // broken template, missing scene, three faults in Bad
  int templ = 0, missing = 0;
  for (const auto& e : errors) {
    templ += e.find("Broken.json: /: invalid JSON") != std::string::npos;
    missing += e.find("/order/1: no scene file") != std::string::npos;
  }
  EXPECT_EQ(templ, 1);
  EXPECT_EQ(missing, 1);
}

namespace ny {
namespace {

// Both a direct and an indirect cycle must end in a fault line that spells out the chain of
// templates; that check_all returns at all is part of the test.
TEST(Library, ATemplateThatIncludesItselfIsAFaultWithItsChainNotAStackOverflow) {
  const struct {
    const char* what;
    const char* a;
    const char* b;
    const char* chain;
  } cases[] = {
      {"itself", R"({"name": "A", "children": [{"name": "Again", "template": "A"}]})",
       R"({"name": "B"})", "A -> A"},
      {"through another", R"({"name": "A", "children": [{"template": "B"}]})",
       R"({"name": "B", "children": [{"template": "A"}]})", "A -> B -> A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir d;
    d.write("templates/A.json", c.a);
    d.write("templates/B.json", c.b);
    d.write("scenes/scenes.json", R"({"order": ["S"]})");
    d.write("scenes/S.json", R"({"objects": [{"template": "A"}]})");
    Library lib(d.root.string());
    const auto errors = lib.check_all();
    // One line has to hold both the pointer and the chain. The number of lines is left open, since
    // the scene places A as well.
    bool named = false;
    for (const std::string& e : errors)
      named = named || (e.find("/template: the template") != std::string::npos &&
                        e.find(c.chain) != std::string::npos);
    EXPECT_TRUE(named) << (errors.empty() ? "no fault" : errors[0]);
  }
}

// Found by fuzzing: objects nested a hundred thousand deep (a template's children, a scene's
// objects) ran the loader's recursion, and the data check with it, out of stack. JSON that deep
// is refused as it is read, with its file.
TEST(Library, DataNestedTooDeepIsAFaultOfItsFileNotAStackOverflow) {
  // Openings and closings balance, so depth is the only thing wrong with the text: "[" and "]" at
  // depth 2 give [[]].
  const auto nested = [](const std::string& open, const std::string& close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  const std::string children = R"({"name": "Deep", "children": [)" +
                               nested(R"({"name": "a", "children": [)", "]}", 100000) + "]}";
  DataDir d;
  d.write("templates/Deep.json", children);
  d.write("scenes/scenes.json", R"({"order": ["S"]})");
  d.write("scenes/S.json", R"({"objects": [)" + nested("[", "]", 100000) + "]}");
  Library lib(d.root.string());
  const auto errors = lib.check_all();
  // Counts one refusal for each of the two files, so a fault in the template must not keep the
  // scene from being read.
  int deep = 0;
  for (const std::string& e : errors)
    deep += e.find(": /: invalid JSON: nested more than 128 levels deep") != std::string::npos &&
            (e.find("Deep.json") != std::string::npos || e.find("S.json") != std::string::npos);
  EXPECT_EQ(deep, 2) << (errors.empty() ? "no fault" : errors[0]);
  // What level data really nests is far from the limit.
  d.write("templates/Deep.json", R"({"name": "Deep", "children": [)" +
                                     nested(R"({"name": "a", "children": [)", "]}", 40) + "]}");
  // Each child in the template above adds two JSON levels, its object and its "children" array.
  // Forty of them inside the outer pair make 2 + 80 = 82 levels, under the limit of 128.
  d.write("scenes/S.json", R"({"objects": [{"template": "Deep"}]})");
  EXPECT_TRUE(Library(d.root.string()).check_all().empty());
}

}  // namespace
}  // namespace ny
