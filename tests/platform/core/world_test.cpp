/*
 * Drives the scene world through whole engine frames and checks when component callbacks,
 * routines, delayed calls, scene switches and destruction take effect. Most tests build objects in
 * the fixture's world, advance it with frames(), and then compare a global journal, per-component
 * counters or the captured log with what those frames should have produced. The journal shows the
 * order of callbacks across objects, while the counters show how often one component was called.
 * Because destruction is normally deferred, tests that outlive an object hold handles to it, and
 * many frame counts are chosen to fall just before or just after a deadline.
 */
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/world_internals.h"

using namespace ny;

namespace {

// Waits in the tests are counted in these frames: 29 of them are 0.483 s and 31 are 0.517 s, so
// the two lie on either side of a half-second deadline.
constexpr float kFrame = 1.0f / 60.0f;

// Records its callbacks into a shared journal, in order.
std::vector<std::string> g_journal;

// The id prefixes each journal entry, so tests with several probes must give them different ids
// wherever the order between them matters.
class Probe : public Component {
  NY_COMPONENT(Probe)
 public:
  explicit Probe(std::string n = "probe") : id(std::move(n)) {}
  std::string id;
  Obj target;  // used by update when set
  int updates = 0, steps = 0, firsts = 0;
  void created() override { g_journal.push_back(id + ".created"); }
  void first_run() override {
    ++firsts;
    g_journal.push_back(id + ".first_run");
  }
  void update() override {
    // The count and the journal entry come before the handle is used, so an update that then
    // raises still shows up as having been called.
    ++updates;
    g_journal.push_back(id + ".update");
    // is_set() is not a test for life: it still holds after the target is destroyed, which is what
    // lets the call below raise. A plain boolean test of the handle would skip it.
    if (target.is_set()) target->set_name("touched");  // raises when the target is gone
  }
  void physics_step() override {
    ++steps;
    g_journal.push_back(id + ".physics");
  }
};

// A class without per-frame work is never visited by the passes.
class Passive : public Component {
  NY_COMPONENT(Passive)
};

// Makes one object from inside an update pass. The journal mark is written before the object
// exists, so everything the new probe records comes after it.
class Spawner : public Component {
  NY_COMPONENT(Spawner)
 public:
  void update() override {
    if (done) return;
    done = true;
    g_journal.push_back("spawned");
    auto& o = world().create_object("late");
    o.add_component<Probe>("late");
  }
  bool done = false;
};

// Holds the routines under test; after_seconds counts finished waits, so its value tells how far a
// routine got.
class RoutineUser : public Component {
  NY_COMPONENT(RoutineUser)
 public:
  int frames = 0, after_seconds = 0, calls = 0;
  // Never returns by itself, so it counts as running until something outside ends it, such as
  // hiding its object.
  Routine Frames() {
    for (;;) {
      co_await next_frame();
      ++frames;
    }
  }
  Routine Seconds(double s) {
    co_await seconds(s);
    ++after_seconds;
  }
  // Adds 3 to after_seconds in all: one from each inner routine and one of its own, the last only
  // after both waits have ended one after the other.
  Routine Nested() {
    co_await Seconds(0.5);
    co_await Seconds(0.5);
    ++after_seconds;
  }
  // The handle is taken by value, so the suspended routine keeps its own copy across the wait
  // instead of a reference to the caller's.
  Routine Failing(Obj gone) {
    co_await next_frame();
    gone->set_name("x");
    ++after_seconds;  // never reached
  }
};

// The single-instance pattern: the first one is kept, a later one removes its own object.
class Single : public Component {
  NY_COMPONENT(Single)
 public:
  // Static, so it outlasts the engine of any one test; a test that uses it has to empty it before
  // and after.
  static inline Ref<Single> This;
  void created() override {
    if (This) {
      // destroy() only marks the object, so the duplicate is still there when this callback
      // returns. Leaving here keeps This pointing at the first instance.
      world().destroy(object());
      return;
    }
    This = Ref<Single>(this);
    world().keep_across_loads(object());
  }
};

// Members are built in order of declaration: w refers into engine, so engine must stay above it.
struct WorldTest : ::testing::Test {
  // The journal is global and would otherwise carry entries over from the test before.
  void SetUp() override { g_journal.clear(); }
  Engine engine;
  World& w = engine.world();
  LogCapture log;
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
};

}  // namespace

TEST_F(WorldTest, UsingAHandleToADestroyedObjectEndsOnlyThatCallback) {
  auto& victim = w.create_object("victim");
  auto& a = w.create_object("a").add_component<Probe>("a");
  auto& b = w.create_object("b").add_component<Probe>("b");
  a.target = victim.handle();
  frames(1);
  EXPECT_EQ(victim.name(), "touched");
  w.destroy(victim);
  // The frame below still updates a with a live target; only the frame after it meets the missing
  // object. That is why exactly one error is expected from three frames.
  EXPECT_TRUE(a.target) << "destruction waits for the end of the frame";
  frames(1);
  EXPECT_FALSE(a.target);
  g_journal.clear();
  frames(1);
  // Keeps only the update entries, since a frame may also hold physics steps. That b.update
  // follows a.update shows the pass went on after a's callback failed.
  std::erase_if(g_journal, [](const std::string& e) { return !e.ends_with(".update"); });
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a.update", "b.update"}));
  const auto errors = log.lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Probe.update"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("missing scene object"), std::string::npos) << errors[0];
  EXPECT_EQ(b.updates, 3);
}

TEST_F(WorldTest, ASceneRunsEveryCreatedCallbackBeforeAnyFirstRun) {
  // Three parents with a child each give six probes, all built detached so that their callbacks
  // wait for the scene to be complete.
  WorldInternals::load_scene_now(w, "S", [](World& wd) {
    for (const char* n : {"x", "y", "z"}) {
      auto& o = wd.create_detached(n);
      o.add_component<Probe>(n);
      wd.create_detached(std::string(n) + "_child", &o).add_component<Probe>(std::string(n) + "c");
    }
    return true;
  });
  frames(1);
  // Compares the last created entry with the earliest first_run entry, which covers all six probes
  // whatever their order within each group.
  std::size_t last_created = 0, first_first = g_journal.size();
  for (std::size_t i = 0; i < g_journal.size(); ++i) {
    if (g_journal[i].ends_with(".created")) last_created = i;
    if (g_journal[i].ends_with(".first_run")) first_first = std::min(first_first, i);
  }
  EXPECT_EQ(std::count_if(g_journal.begin(), g_journal.end(),
                          [](auto& s) { return s.ends_with(".created"); }),
            6);
  EXPECT_LT(last_created, first_first);
  EXPECT_TRUE(log.contains("scene loaded: S"));
}

TEST_F(WorldTest, AComponentMadeMidFrameGetsItsFirstRunBeforeAnyOtherCallback) {
  w.create_object("spawner").add_component<Spawner>();
  frames(3, 0.05f);  // 0.05 s frames: physics steps run in every frame
  auto it = std::find(g_journal.begin(), g_journal.end(), "spawned");
  ASSERT_NE(it, g_journal.end());
  std::vector<std::string> late;
  for (; it != g_journal.end(); ++it)
    if (it->starts_with("late")) late.push_back(*it);
  // At least three entries means some callback beyond created and first_run has run, so the order
  // checked below is tested against real work.
  ASSERT_GE(late.size(), 3u);
  EXPECT_EQ(late[0], "late.created");
  EXPECT_EQ(late[1], "late.first_run");
}

// Classes without per-frame work stay out of the passes; adding and removing them around one that
// has some must leave that one called exactly once a frame.
TEST_F(WorldTest, ComponentsWithoutPerFrameWorkComingAndGoingLeaveTheOthersCalledOnceAFrame) {
  auto& o = w.create_object("o");
  // Placed ahead of the probe on the same object, so removing it later changes what stands before
  // a component that does have an update.
  Component& first = o.add_component<Passive>();
  Probe& p = o.add_component<Probe>();
  o.add_component<Passive>();
  auto& other = w.create_object("other");
  Probe& q = other.add_component<Probe>("q");
  frames(2);
  EXPECT_EQ(p.updates, 2);
  EXPECT_EQ(q.updates, 2);
  w.destroy_component(first);
  o.add_component<Passive>();
  frames(3);
  // Two updates from before the change and three after it: a skipped call would give less than 5,
  // a doubled one more.
  EXPECT_EQ(p.updates, 5);
  EXPECT_EQ(q.updates, 5);
}

TEST_F(WorldTest, AtTimeScaleZeroOnlyOneFrameWaitsGoOn) {
  auto& r = w.create_object("r").add_component<RoutineUser>();
  auto& p = w.create_object("p").add_component<Probe>();
  int delayed = 0;
  // Gets first runs out of the way, so the step count taken below starts from a settled state.
  frames(1);
  r.start_routine(r.Frames());
  r.start_routine(r.Seconds(0.1));
  r.call_after(0.1, [&] { ++delayed; });
  w.set_time_scale(0);
  const int steps_before = p.steps;
  // One real second, ten times the 0.1 s waits. Those waits count game time and must not move,
  // while next_frame() resumes once in each of the 60 frames.
  frames(60);
  EXPECT_EQ(r.frames, 60);
  EXPECT_EQ(r.after_seconds, 0);
  EXPECT_EQ(delayed, 0);
  EXPECT_EQ(p.steps, steps_before);
  EXPECT_EQ(w.time().delta, 0.0f);
  w.set_time_scale(1);
  // Eight frames are 0.133 s of game time, enough for the 0.1 s waits and for several physics
  // steps.
  frames(8);
  EXPECT_EQ(r.after_seconds, 1);
  EXPECT_EQ(delayed, 1);
  EXPECT_GT(p.steps, steps_before);
}

TEST_F(WorldTest, FixedStepsFollowGameTimeAndAStallIsClamped) {
  auto& p = w.create_object("p").add_component<Probe>();
  frames(1);  // first run
  const int s0 = p.steps;
  frames(50, 0.02f);  // one second
  // 50 steps in a game second make a step 0.02 s long. The tolerance of one allows for time left
  // over between frames.
  EXPECT_NEAR(p.steps - s0, 50, 1);
  const int s1 = p.steps;
  engine.frame(5.0f);  // a five-second stall counts as a third of a second
  EXPECT_NEAR(w.time().unscaled_delta, 1.0f / 3.0f, 1e-6);
  // A third of a second holds 16.67 steps of 0.02 s, so 16 or 17 run instead of the 250 that five
  // seconds would ask for.
  EXPECT_NEAR(p.steps - s1, 16, 1);
  w.set_time_scale(2);
  const int s2 = p.steps;
  frames(25, 0.02f);  // half a real second = one game second
  EXPECT_NEAR(p.steps - s2, 50, 1);
}

TEST_F(WorldTest, RoutinesWaitGameSecondsAndNestedRoutinesRunInOrder) {
  auto& r = w.create_object("r").add_component<RoutineUser>();
  frames(1);
  r.start_routine(r.Nested());
  frames(29);  // 0.483 s
  EXPECT_EQ(r.after_seconds, 0);
  // 32 frames are now 0.533 s: the first inner wait is over and has added 1, the second has just
  // begun.
  frames(3);
  EXPECT_EQ(r.after_seconds, 1);
  // 63 frames make 1.05 s, past both half-second waits, so the second inner routine and the outer
  // one have each added 1.
  frames(31);
  EXPECT_EQ(r.after_seconds, 3);
  EXPECT_EQ(r.running_routines(), 0);
}

TEST_F(WorldTest, HidingAnObjectEndsItsRoutinesAndNoneStartsOnAHiddenObject) {
  auto& o = w.create_object("o");
  auto& r = o.add_component<RoutineUser>();
  frames(1);
  r.start_routine(r.Frames());
  r.start_routine(r.Seconds(0.2));
  frames(2);
  EXPECT_EQ(r.running_routines(), 2);
  // Ends both routines at once, without waiting for a frame. Showing the object again does not
  // revive them: 30 frames would be ample for the 0.2 s wait, yet nothing more is counted.
  o.set_active(false);
  EXPECT_EQ(r.running_routines(), 0);
  o.set_active(true);
  frames(30);
  EXPECT_EQ(r.frames, 2);
  EXPECT_EQ(r.after_seconds, 0);
  o.set_active(false);
  // Starting a routine on a hidden object is no error: it logs a warning and leaves nothing
  // running.
  r.start_routine(r.Frames());
  EXPECT_EQ(r.running_routines(), 0);
  EXPECT_EQ(log.count(LogLevel::Warning, "inactive"), 1);
}

TEST_F(WorldTest, ParentDeactivationHidesChildrenAndStopsTheirWork) {
  auto& parent = w.create_object("parent");
  auto& child = w.create_object("child", &parent);
  auto& p = child.add_component<Probe>();
  frames(2);
  parent.set_active(false);
  // The child's own flag is untouched by its parent's, so showing the parent again brings the
  // child back without setting anything on it.
  EXPECT_TRUE(child.active_self());
  EXPECT_FALSE(child.active_in_hierarchy());
  const int u = p.updates;
  frames(3);
  EXPECT_EQ(p.updates, u);
  EXPECT_EQ(w.find_by_name("child"), nullptr);
  EXPECT_EQ(parent.find_child("child"), &child) << "child lookup sees inactive objects";
  parent.set_active(true);
  frames(1);
  EXPECT_EQ(p.updates, u + 1);
}

TEST_F(WorldTest, AFailingRoutineLogsOneErrorAndEnds) {
  auto& gone = w.create_object("gone");
  auto& r = w.create_object("r").add_component<RoutineUser>();
  frames(1);
  r.start_routine(r.Failing(gone.handle()));
  // The handle was passed while the object lived; it is empty by the time the routine wakes from
  // its wait and uses it.
  w.destroy_now(gone);
  frames(3);
  EXPECT_EQ(r.after_seconds, 0);
  EXPECT_EQ(log.count(LogLevel::Error, "RoutineUser.routine"), 1);
  EXPECT_EQ(r.running_routines(), 0);
}

TEST_F(WorldTest, DestructionHappensAtTheEndOfTheFrameOrAfterADelay) {
  auto& a = w.create_object("a");
  a.add_component<Probe>("a");
  auto& b = w.create_object("b");
  // Handles, not the references above, are what may be tested once the objects are gone.
  const Obj ah = a.handle(), bh = b.handle();
  frames(1);
  w.destroy(a);
  EXPECT_TRUE(ah);
  EXPECT_EQ(w.find_by_name("a"), nullptr) << "an object marked for destruction is not found";
  frames(1);
  EXPECT_FALSE(ah);
  // The one update is from the first frame. During the second the object still exists, but being
  // marked already keeps it out of the pass.
  EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "a.update"), 1)
      << "no callbacks after destroy was asked for";
  w.destroy_after(bh, 0.5);
  // 0.483 s is short of the half-second delay; the two frames after it reach 0.517 s.
  frames(29);
  EXPECT_TRUE(bh);
  frames(2);
  EXPECT_FALSE(bh);
}

TEST_F(WorldTest, DestroyNowEmptiesHandlesAtOnceEvenDuringAPass) {
  struct Killer : Component {
    NY_COMPONENT(Killer)
    Obj victim;
    void update() override {
      if (victim) world().destroy_now(*victim);
    }
  };
  // Made before the victim, so its update comes earlier in the pass, while the victim's is still
  // to come.
  auto& k = w.create_object("k").add_component<Killer>();
  auto& v = w.create_object("v");
  auto& p = v.add_component<Probe>("v");
  k.victim = v.handle();
  ComponentHandle ph = p.handle();
  frames(1);
  EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "v.update"), 0)
      << "the victim, destroyed earlier in the same pass, gets no update";
  EXPECT_FALSE(k.victim) << "its handle is empty at once";
  EXPECT_FALSE(ph) << "and so are handles to its components";
  EXPECT_EQ(w.find_by_name("v"), nullptr);
}

// Builds a parent and a child detached, so no created callback runs during build(); the spawn runs
// them once the whole tree exists.
class TemplateOf : public ObjectTemplate {
 public:
  std::string n = "Copy";
  const std::string& template_name() const override { return n; }
  GameObject* build(World& wd) const override {
    auto& root = wd.create_detached(n);
    root.add_component<Probe>("copy");
    wd.create_detached("part", &root).add_component<Probe>("part");
    return &root;
  }
};

TEST_F(WorldTest, ASpawnedCopyRunsItsCreatedCallbacksInsideTheSpawn) {
  frames(1);
  TemplateOf t;
  g_journal.clear();
  GameObject* copy = w.spawn(t, {1, 2, 3}, quat_from_euler_deg({0, 90, 0}));
  ASSERT_NE(copy, nullptr);
  // No frame has run since the journal was cleared, so both entries must come from the spawn
  // itself, parent before child.
  EXPECT_EQ(g_journal, (std::vector<std::string>{"copy.created", "part.created"}));
  EXPECT_EQ(copy->transform().position(), glm::vec3(1, 2, 3));
  frames(1);
  EXPECT_EQ(g_journal[2], "copy.first_run");
}

TEST_F(WorldTest, AKeptSingleInstanceSurvivesLoadsAndASecondOneRemovesItself) {
  Single::This = {};
  auto build = [](World& wd) {
    wd.create_detached("Ads").add_component<Single>();
    wd.create_detached("Level").add_component<Probe>("level");
    return true;
  };
  WorldInternals::load_scene_now(w, "A", build);
  frames(2);
  Single* first = Single::This.get();
  ASSERT_NE(first, nullptr);
  w.request_scene("B", build);
  // The request only records the switch; the old scene stays until the next frame carries it out.
  EXPECT_TRUE(w.scene_switch_pending());
  frames(1);
  EXPECT_EQ(w.scene_name(), "B");
  // The second Ads object asked for its own destruction in its created callback; this further
  // frame makes sure it has gone before the objects are counted.
  frames(1);
  EXPECT_EQ(Single::This.get(), first);
  int ads = 0;
  for (GameObject* o : w.all_objects()) ads += o->name() == "Ads";
  EXPECT_EQ(ads, 1);
  EXPECT_EQ(w.find_all_by_tag("Untagged").size(), 2u);  // the kept Ads and the new Level
  Single::This = {};
}

TEST_F(WorldTest, WorkPostedFromEightThreadsAllRunsOnTheMainThread) {
  std::atomic<int> posted{0};
  int ran = 0, off_main = 0;
  // ran and off_main are plain integers because only the posted calls touch them, and those are
  // expected on this thread alone. posted is atomic because eight threads add to it.
  const auto main_id = std::this_thread::get_id();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        w.main_queue().post([&] {
          ++ran;
          if (std::this_thread::get_id() != main_id) ++off_main;
        });
        // Counted after the post, so once the main thread reads 4000 every call is already in the
        // queue.
        ++posted;
      }
    });
  while (posted < 4000) frames(1);
  for (auto& t : threads) t.join();
  // Runs the calls posted after the last frame of the loop had emptied the queue.
  frames(1);
  EXPECT_EQ(ran, 4000);
  EXPECT_EQ(off_main, 0);
}

TEST_F(WorldTest, DelayedCallsRepeatAndEndWithTheirComponent) {
  auto& o = w.create_object("o");
  auto& p = o.add_component<Probe>();
  int n = 0;
  p.call_every(0.1, 0.1, [&] { ++n; });
  // Calls fall due at 0.1, 0.2, 0.3, 0.4 and 0.5 s. The 31st frame goes past 0.5 s, so rounding in
  // the summed frame times cannot lose the fifth.
  frames(31);  // ~0.517 s
  EXPECT_EQ(n, 5);
  w.destroy(o);
  frames(30);
  EXPECT_EQ(n, 5);
}

TEST_F(WorldTest, FindSeesActiveObjectsOnlyAndPathsSeeAll) {
  auto& canvas = w.create_object("Canvas");
  auto& panel = w.create_object("Pause", &canvas);
  auto& button = w.create_object("Resume", &panel);
  button.set_tag("Button");
  panel.set_active(false);
  // The button's own flag is still on; its hidden parent is enough to keep it from the tag search,
  // though the path lookup still finds it.
  EXPECT_EQ(w.find_by_tag("Button"), nullptr);
  EXPECT_EQ(w.find_path("Canvas/Pause/Resume"), &button);
  EXPECT_EQ(button.path(), "Canvas/Pause/Resume");
  panel.set_active(true);
  EXPECT_EQ(w.find_by_tag("Button"), &button);
  // A name with slashes is looked up as a path.
  EXPECT_EQ(w.find_by_name("Canvas/Pause/Resume"), &button);
}

TEST_F(WorldTest, AppPauseReachesEnabledComponentsOfActiveObjects) {
  struct Pausable : Component {
    NY_COMPONENT(Pausable)
    std::vector<bool> seen;
    void app_pause(bool p) override { seen.push_back(p); }
  };
  auto& a = w.create_object("a").add_component<Pausable>();
  auto& b = w.create_object("b").add_component<Pausable>();
  b.set_enabled(false);
  // Called directly with no frame run, so the broadcast does not depend on the components having
  // had their first run.
  WorldInternals::broadcast_app_pause(w, true);
  WorldInternals::broadcast_app_pause(w, false);
  EXPECT_EQ(a.seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(b.seen.empty());
}

TEST_F(WorldTest, EnableAndDisableCallbacksFollowTheComponentAndItsObject) {
  struct Watch : Component {
    NY_COMPONENT(Watch)
    std::vector<std::string> seen;
    void created() override { seen.push_back("created"); }
    void on_enable() override { seen.push_back("enable"); }
    void on_disable() override { seen.push_back("disable"); }
    void destroyed() override { seen.push_back("destroyed"); }
  };
  auto& parent = w.create_object("parent");
  auto& o = w.create_object("o", &parent);
  auto& c = o.add_component<Watch>();
  std::vector<std::string> seen_copy;
  c.set_enabled(false);
  c.set_enabled(true);
  // Hiding the parent disables the component once. Switching it off while hidden adds nothing, and
  // neither does showing the parent, because its own flag is off by then; only the last
  // set_enabled(true) gives another enable.
  parent.set_active(false);
  c.set_enabled(false);  // hidden already: no second disable
  parent.set_active(true);
  c.set_enabled(true);
  w.destroy_now(o);
  EXPECT_EQ(c.seen, (std::vector<std::string>{"created", "enable", "disable", "enable", "disable",
                                              "enable", "disable", "destroyed"}));
}

// A component that destroys another object, or a component of one, when it goes away.
class Killer : public Component {
  NY_COMPONENT(Killer)
 public:
  Obj other;
  bool component_only = false;
  void destroyed() override {
    // get() gives null once the target is gone, so the callback does nothing when the other object
    // went first.
    GameObject* o = other.get();
    if (!o) return;
    if (component_only) {
      if (Component* c = o->get_component<Probe>()) world().destroy_component(*c);
    } else {
      world().destroy(*o);
    }
  }
};

TEST_F(WorldTest, DestructionsAskedWhileASceneIsReplacedAreDroppedWithTheirTargets) {
  // Each way of destroying gets an engine of its own, so nothing from the first round can affect
  // the second.
  for (bool component_only : {false, true}) {
    Engine eng;
    World& world = eng.world();
    WorldInternals::load_scene_now(world, "A", [&](World& wd) {
      GameObject& a = wd.create_detached("A");
      GameObject& b = wd.create_detached("B");
      b.add_component<Probe>("b");
      Killer& k = a.add_component<Killer>();
      k.other = b.handle();
      k.component_only = component_only;
      return true;
    });
    eng.frame(kFrame);
    // The new scene's objects take the places the old ones freed: a destruction that outlived
    // its target would land on them.
    world.request_scene("B", [](World& wd) {
      wd.create_detached("C").add_component<Probe>("c");
      wd.create_detached("D").add_component<Probe>("d");
      return true;
    });
    eng.frame(kFrame);  // the switch: A's destroyed callback asks for B (or its probe) to go
    eng.frame(kFrame);  // the next ends of frame must not touch what the switch freed
    eng.frame(kFrame);
    EXPECT_EQ(world.scene_name(), "B");
    // This is the old object named B, not the scene of the same name that has just been loaded.
    EXPECT_EQ(world.find_by_name("B"), nullptr);
    for (const char* name : {"C", "D"}) {
      GameObject* o = world.find_by_name(name);
      ASSERT_NE(o, nullptr) << name;
      ASSERT_NE(o->get_component<Probe>(), nullptr) << name;
      // Three frames ran since the request but only two updates are expected: the new objects get
      // their first one in the frame after the switch.
      EXPECT_EQ(o->get_component<Probe>()->updates, 2) << name;
    }
  }
}

namespace {

// Switches other components on or off from its own update, once, on the frame it is armed.
class Switcher : public Component {
  NY_COMPONENT(Switcher)
 public:
  std::vector<std::pair<Component*, bool>> plan;
  void update() override {
    g_journal.push_back("switcher.update");
    for (auto [c, on] : plan) c->set_enabled(on);
    plan.clear();
  }
};

}  // namespace

TEST_F(WorldTest, ComponentsSwitchedOffAndOnKeepTheirPlaceInThePassesAndRunOnceAFrame) {
  // Creation order sets the order of updates. With the switcher second, a has already been updated
  // when a plan runs, while b and c are still to come.
  Probe& a = w.create_object("a").add_component<Probe>("a");
  Switcher& s = w.create_object("s").add_component<Switcher>();
  Probe& b = w.create_object("b").add_component<Probe>("b");
  Probe& c = w.create_object("c").add_component<Probe>("c");
  frames(1);
  // Runs one frame and returns its update entries in call order, leaving out physics steps, whose
  // number can differ between frames.
  auto updates_of_frame = [&] {
    g_journal.clear();
    frames(1);
    std::vector<std::string> u;
    for (const std::string& e : g_journal)
      if (e.ends_with(".update")) u.push_back(e);
    return u;
  };

  // Off while no pass runs, then on again: back in its own place, not at the end.
  a.set_enabled(false);
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"switcher.update", "b.update", "c.update"}));
  a.set_enabled(true);
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "b.update", "c.update"}));

  // Switched off by an earlier update of the same pass: not called in it.
  s.plan = {{&b, false}};
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "c.update"}));
  // Switched on during a pass: called from the next pass, in its place.
  s.plan = {{&b, true}};
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "c.update"}));
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "b.update", "c.update"}));

  // Off and on again within one pass, and on twice: one call a frame, nothing doubled.
  s.plan = {{&c, false}, {&c, true}, {&c, true}, {&a, false}, {&a, true}};
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "b.update", "c.update"}));
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "b.update", "c.update"}));

  // A hidden object's components leave the passes with it and come back in place.
  b.object().set_active(false);
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "c.update"}));
  b.object().set_active(true);
  EXPECT_EQ(updates_of_frame(),
            (std::vector<std::string>{"a.update", "switcher.update", "b.update", "c.update"}));
  // Physics steps follow the same lists.
  int a_steps = a.steps, b_steps = b.steps;
  b.set_enabled(false);
  frames(10);
  EXPECT_GT(a.steps, a_steps);
  EXPECT_EQ(b.steps, b_steps);
  // Only a's count needs taking again, since b made no steps while it was off. Both differences
  // below then cover the same ten frames and must be equal.
  a_steps = a.steps;
  b.set_enabled(true);
  frames(10);
  EXPECT_GT(a.steps, a_steps);
  EXPECT_EQ(b.steps - b_steps, a.steps - a_steps);
}
