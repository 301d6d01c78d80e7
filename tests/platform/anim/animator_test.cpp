/*
 * Steps an Animator through fixed frames of 1/60 s and checks which state each layer is in, how
 * far it has run and how it poses the child objects. A test loads a machine written as JSON, sets
 * parameters and then runs frames, since bools and triggers act only when the animator is stepped.
 * play is different and changes state and pose immediately. Times are chosen in whole frames, so
 * the expected normalised times follow from the state lengths by simple arithmetic.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "platform/core/log.h"

using namespace ny;
using ny::test::animator_scene;
using ny::test::AnimScene;

namespace {

// Idle <-> Run on the bool "Running"; Idle -> Jump on the trigger "Jump", back at its end.
const char* kLocomotion = R"({
  "parameters": {"Running": false, "Jump": "trigger", "Crouch": true},
  "layers": [{"name": "Base", "states": [
      {"name": "Idle", "loop": true}, {"name": "Run", "loop": true}, {"name": "Jump", "length": 0.5}],
    "transitions": [
      {"from": "Idle", "to": "Run", "when": {"Running": true}},
      {"from": "Run", "to": "Idle", "when": {"Running": false}},
      {"from": "Idle", "to": "Jump", "when": {"Jump": true}},
      {"from": "Jump", "to": "Idle", "exit_time": 1}]}]
})";

}  // namespace

TEST(Animator, BoolsMoveTheLayerBothWaysAndKeepTheirDefaults) {
  AnimScene s(animator_scene(kLocomotion));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  // The machine names no default state, so the layer starts in the first one listed.
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_FALSE(a.get_bool("Running"));
  EXPECT_TRUE(a.get_bool("Crouch")) << "a bool starts at its level-data default";

  a.set_bool("Running", true);
  EXPECT_EQ(a.current_state_name(), "Idle") << "transitions fire as the animator runs, not at once";
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Run");
  s.frames(30);
  EXPECT_EQ(a.current_state_name(), "Run") << "a bool that stays set keeps the state";
  a.set_bool("Running", false);
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Idle");
}

TEST(Animator, ATriggerMovesOneTransitionAndIsConsumed) {
  AnimScene s(animator_scene(kLocomotion));
  Animator& a = s.animator();
  a.set_trigger("Jump");
  EXPECT_TRUE(a.is_trigger_set("Jump"));
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Jump");
  EXPECT_FALSE(a.is_trigger_set("Jump")) << "firing consumes the trigger";
  // "Jump" lasts 0.5 s and its exit time of 1 means its full length, so 36 frames run past the end
  // by about 0.1 s.
  s.seconds(0.6);
  EXPECT_EQ(a.current_state_name(), "Idle") << "the jump ran once and came back";
  // A further second in "Idle" would expose a trigger that had survived, because "Idle" would jump
  // again.
  s.seconds(1);
  EXPECT_EQ(a.current_state_name(), "Idle");

  // A trigger that no transition of the current state uses waits until one can take it.
  a.set_bool("Running", true);
  s.frames(1);
  // "Run" has no transition on this trigger. Half a second passes below without it being used or
  // dropped.
  a.set_trigger("Jump");
  s.seconds(0.5);
  EXPECT_EQ(a.current_state_name(), "Run");
  EXPECT_TRUE(a.is_trigger_set("Jump"));
  a.set_bool("Running", false);
  // This frame passes through two transitions, so a layer goes on looking for a transition from
  // the state it has just entered.
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Jump")
      << "Run -> Idle, then the waiting trigger, in one frame";

  // reset_trigger takes it back before it is used.
  s.seconds(0.6);
  a.set_trigger("Jump");
  a.reset_trigger("Jump");
  s.frames(5);
  EXPECT_EQ(a.current_state_name(), "Idle");
}

// The first layer can use the trigger in both directions. If it were not consumed on the first
// move, the following frames would bring that layer back to "A" or let the second layer move too.
TEST(Animator, OneTriggerMovesOnlyTheFirstLayerThatTakesIt) {
  AnimScene s(animator_scene(R"({
    "parameters": {"Go": "trigger"},
    "layers": [
      {"name": "First", "states": [{"name": "A"}, {"name": "B"}], "transitions": [
        {"from": "A", "to": "B", "when": {"Go": true}}, {"from": "B", "to": "A", "when": {"Go": true}}]},
      {"name": "Second", "states": [{"name": "A"}, {"name": "B"}], "transitions": [
        {"from": "A", "to": "B", "when": {"Go": true}}]}]})"));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  a.set_trigger("Go");
  s.frames(3);
  EXPECT_EQ(a.current_state_name(0), "B");
  EXPECT_EQ(a.current_state_name(1), "A");
  EXPECT_FALSE(a.is_trigger_set("Go"));
  // Layer 0 now stands in "B" and again comes first, so the second layer misses this trigger as
  // well.
  a.set_trigger("Go");
  s.frames(3);
  EXPECT_EQ(a.current_state_name(0), "A") << "B -> A took the second one";
  EXPECT_EQ(a.current_state_name(1), "A");
}

TEST(Animator, ExitTimesFireOnTimeAndTheRestOfTheFrameRunsOn) {
  AnimScene s(animator_scene(R"({
    "layers": [{"states": [{"name": "A", "length": 1}, {"name": "B", "length": 2}, {"name": "C"}],
      "transitions": [{"from": "A", "to": "B", "exit_time": 1}, {"from": "B", "to": "C", "exit_time": 0.5}]}]})"));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  s.seconds(0.5);
  EXPECT_EQ(a.current_state_name(), "A");
  EXPECT_NEAR(a.normalized_time(), 0.5f, 1e-3f);
  // 1.5 s in total: "A" ends at 1.0 and "B" has had 0.5 s of its 2 s, which is 0.25.
  s.seconds(1.0);
  EXPECT_EQ(a.current_state_name(), "B");
  EXPECT_NEAR(a.normalized_time(), 0.25f, 1e-3f)
      << "B started at the moment A ended, not at a frame";
  // 2.5 s in total: "B" leaves at half its length, at 2.0 s, so "C" has run 0.5 s. "C" gives no
  // length and reads 0.5, so such a state counts as 1 s long.
  s.seconds(1.0);
  EXPECT_EQ(a.current_state_name(), "C");
  EXPECT_NEAR(a.normalized_time(), 0.5f, 1e-3f) << "1 s into B it ended at 0.5: C is 0.5 s in";
}

TEST(Animator, AnExitTimeWithConditionsWaitsForTheNextPassOfALoopingState) {
  // Conditions that come true after the exit point: a looping state waits for its next pass,
  // a clamped one has stopped at its end and leaves at once.
  struct Case {
    bool loop;
    double then_wait;
    const char* state_after_wait;
    double then_more;
    const char* state_after_more;
  };
  // The exit point is at 0.5 s and "Go" is set at 0.7 s. The clamped state needs only three more
  // frames to leave, and its last wait of 0 runs no frames.
  const Case cases[] = {{true, 0.7, "Loop", 0.2, "Next"}, {false, 0.05, "Next", 0, "Next"}};
  for (const Case& c : cases) {
    const std::string machine = std::string(R"({"parameters": {"Go": false}, "layers": [{"states": [
        {"name": "Loop", "length": 1, "loop": )") +
                                (c.loop ? "true" : "false") + R"(},
        {"name": "Next", "length": 1}],
      "transitions": [{"from": "Loop", "to": "Next", "when": {"Go": true}, "exit_time": 0.5}]}]})";
    AnimScene s(animator_scene(machine));
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    Animator& a = s.animator();
    s.seconds(0.7);
    a.set_bool("Go", true);
    s.seconds(c.then_wait);  // looping: 1.4, before the pass at 1.5
    EXPECT_EQ(a.current_state_name(), c.state_after_wait) << (c.loop ? "looping" : "clamped");
    s.seconds(c.then_more);  // looping: 1.6, past the pass at 1.5
    EXPECT_EQ(a.current_state_name(), c.state_after_more) << (c.loop ? "looping" : "clamped");
    if (c.loop) {
      // 1.6 s have passed and the transition fired at 1.5 s. "Next" is 1 s long, so the remaining
      // 0.1 s reads as 0.1.
      EXPECT_NEAR(a.normalized_time(), 0.1f, 1e-3f) << "left exactly at 1.5";
    }
  }
}

TEST(Animator, TransitionsFromAnyStateSkipTheStateTheyLeadTo) {
  AnimScene s(animator_scene(R"({"parameters": {"Stun": "trigger"}, "layers": [{"states": [
      {"name": "Walk", "loop": true}, {"name": "Stun", "length": 1}],
    "transitions": [{"from": "any", "to": "Stun", "when": {"Stun": true}},
                    {"from": "Stun", "to": "Walk", "exit_time": 1}]}]})"));
  Animator& a = s.animator();
  a.set_trigger("Stun");
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Stun");
  s.seconds(0.5);
  // Set halfway through "Stun". A restart here would leave the normalised time near 0.2 after the
  // next wait, where an undisturbed run is near 0.7. The trigger stays set because nothing has
  // taken it.
  a.set_trigger("Stun");
  s.seconds(0.2);
  EXPECT_EQ(a.current_state_name(), "Stun");
  EXPECT_GT(a.normalized_time(), 0.6f) << "not started again from inside itself";
  EXPECT_TRUE(a.is_trigger_set("Stun"));
}

TEST(Animator, ACycleOfTransitionsFiresEachAtMostOncePerFrame) {
  // An exit time of 0 is met on entering a state, so both transitions are ready at any moment and
  // only the limit per frame ends the chase.
  AnimScene s(animator_scene(R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}],
    "transitions": [{"from": "A", "to": "B", "exit_time": 0}, {"from": "B", "to": "A", "exit_time": 0}]}]})"));
  Animator& a = s.animator();
  s.frames(3);  // returns: the cycle does not spin
  EXPECT_EQ(a.current_state_name(), "A");
  // One frame's worth after three frames: "A" is entered afresh in each of them, so its time does
  // not add up.
  EXPECT_NEAR(a.normalized_time(), ny::test::kFrame, 1e-4f)
      << "A -> B -> A, then the frame ran on in A";
}

TEST(Animator, PlayEntersTheFirstLayerThatHasTheStateAtANormalisedTime) {
  AnimScene s(animator_scene(R"({"layers": [
    {"name": "Base", "states": [{"name": "Idle", "loop": true}, {"name": "Walk", "loop": true}]},
    {"name": "Gun", "states": [{"name": "Idle", "loop": true}, {"name": "GunShoot", "length": 0.5}],
     "transitions": [{"from": "GunShoot", "to": "Idle", "exit_time": 1}]}]})"));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  ASSERT_EQ(a.layer_count(), 2);
  s.seconds(0.25);

  // Layer -1 asks for a search through the layers. 0.4 of a 0.5 s state is 0.2 s in, so 0.1 s
  // later it stands at 0.3 s, or 0.6, and a further 0.3 s takes it past its end.
  a.play("GunShoot", -1, 0.4f);
  EXPECT_EQ(a.current_state_name(1), "GunShoot");
  EXPECT_NEAR(a.normalized_time(1), 0.4f, 1e-5f);
  EXPECT_EQ(a.current_state_name(0), "Idle") << "the other layer is untouched";
  s.seconds(0.1);
  EXPECT_NEAR(a.normalized_time(1), 0.6f, 1e-3f);
  s.seconds(0.3);
  EXPECT_EQ(a.current_state_name(1), "Idle") << "a played state leaves by its own transitions";

  // Moves layer 0 out of "Idle" first. Otherwise the next call would leave the same name behind
  // and prove nothing.
  a.play("Walk");
  a.play("Idle");  // both layers have it: the first one takes it
  EXPECT_EQ(a.current_state_name(0), "Idle");
  // Starts well away from 0 so that the restart below shows in the time. Leaving out the time
  // argument means the beginning of the state.
  a.play("Walk", 0, 0.65f);
  s.frames(1);
  a.play("Walk", 0);
  EXPECT_NEAR(a.normalized_time(0), 0.0f, 1e-6f) << "playing the current state starts it again";
}

TEST(Animator, NamesThatDoNotExistWarnOnceAndChangeNothing) {
  AnimScene s(animator_scene(kLocomotion));
  Animator& a = s.animator();
  // Puts the layer in "Run" with the bool set, so a bad call that changed the state or the
  // parameter would be noticed at the end.
  a.set_bool("Running", true);
  s.frames(1);
  ASSERT_EQ(a.current_state_name(), "Run");

  // Created after the setup, so the totals below count only what the bad calls log.
  LogCapture log;
  struct Case {
    std::function<void()> call;
    const char* words;
  };
  // The unknown names differ from case to case, even "Jmp" and "Jmp2", so each message can be
  // counted by its own text. The cases also cover real names used as the wrong kind of parameter.
  const Case cases[] = {
      {[&] { a.play("Sprint"); }, "no state \"Sprint\" in any layer"},
      {[&] { a.play("Jump", 1); }, "no layer 1"},
      {[&] { a.set_trigger("Jmp"); }, "no parameter \"Jmp\""},
      {[&] { a.reset_trigger("Jmp2"); }, "no parameter \"Jmp2\""},
      {[&] { a.set_bool("Runing", false); }, "no parameter \"Runing\""},
      {[&] { a.set_bool("Jump", false); }, "\"Jump\" is a trigger, not a bool"},
      {[&] { a.set_trigger("Running"); }, "\"Running\" is a bool, not a trigger"},
      {[&] { EXPECT_FALSE(a.get_bool("Flying")); }, "no parameter \"Flying\""},
  };
  for (const Case& c : cases) {
    c.call();
    c.call();  // a per-frame caller must not flood the log
    EXPECT_EQ(log.count(LogLevel::Warning, c.words), 1) << c.words;
    // Counts warnings from all the cases so far. The pointer difference is the index, so the total
    // must be 1 after the first case and 8 after the eighth; a second, differently worded warning
    // would break it.
    EXPECT_EQ(log.count(LogLevel::Warning, "Animator on 'A'"), static_cast<int>(&c - cases) + 1);
  }
  s.frames(2);
  EXPECT_EQ(a.current_state_name(), "Run");
  EXPECT_TRUE(a.get_bool("Running"));
  EXPECT_FALSE(a.is_trigger_set("Jump"));
  EXPECT_EQ(a.current_state_name(3), "") << "a layer that does not exist has no state";
}

TEST(Animator, TimeScaleZeroFreezesTimeAndTransitions) {
  AnimScene s(animator_scene(kLocomotion));
  Animator& a = s.animator();
  s.seconds(0.3);
  const float before = a.normalized_time();
  s.world.set_time_scale(0);
  a.set_trigger("Jump");
  // Sixty frames still run here, but with no scaled time in them.
  s.seconds(1);
  EXPECT_EQ(a.current_state_name(), "Idle");
  // An exact comparison is right here because no time at all may be added.
  EXPECT_EQ(a.normalized_time(), before);
  EXPECT_TRUE(a.is_trigger_set("Jump")) << "the trigger waits for time to run";
  s.world.set_time_scale(1);
  s.frames(1);
  EXPECT_EQ(a.current_state_name(), "Jump");

  a.speed = 0;  // the animator's own speed freezes it the same way
  const float jump_time = a.normalized_time();
  // "Jump" lasts 0.5 s, so a second at normal speed would have taken it back to "Idle".
  s.seconds(1);
  EXPECT_EQ(a.current_state_name(), "Jump");
  EXPECT_EQ(a.normalized_time(), jump_time);
}

TEST(Animator, ATransitionWithADurationEasesThePoseIntoTheNewState) {
  // Each clip has a single key that holds "Box" at x = 0 or x = 10, so the x position shows
  // directly how far the easing has come. Only the way from "Left" to "Right" has a duration.
  AnimScene s(animator_scene(R"({"parameters": {"Go": false},
    "clips": {"Left": {"tracks": [{"path": "Box", "position": [[0, 0, 0, 0]]}]},
              "Right": {"tracks": [{"path": "Box", "position": [[0, 10, 0, 0]]}]}},
    "layers": [{"states": [{"name": "Left", "clip": "Left", "loop": true},
                           {"name": "Right", "clip": "Right", "loop": true}],
      "transitions": [{"from": "Left", "to": "Right", "when": {"Go": true}, "duration": 0.5},
                      {"from": "Right", "to": "Left", "when": {"Go": false}}]}]})",
                             R"([{"name": "Box"}])"));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  GameObject& box = s.obj("A/Box");
  s.frames(2);
  EXPECT_FALSE(a.is_in_transition());
  a.set_bool("Go", true);
  // 15 frames are 0.25 s of the 0.5 s easing, halfway between 0 and 10, so x is near 5.
  s.frames(15);  // a quarter of a second into the easing
  EXPECT_EQ(a.current_state_name(), "Right") << "the new state is current from the start";
  EXPECT_TRUE(a.is_in_transition());
  EXPECT_NEAR(box.transform().local_position().x, 5.0f, 0.05f);
  // 31 frames in all, one more than the easing needs, so rounding in the summed time cannot leave
  // it unfinished.
  s.frames(16);
  EXPECT_FALSE(a.is_in_transition());
  EXPECT_NEAR(box.transform().local_position().x, 10.0f, 1e-4f);

  a.set_bool("Go", false);
  s.frames(1);
  EXPECT_FALSE(a.is_in_transition()) << "without a duration the pose jumps";
  EXPECT_NEAR(box.transform().local_position().x, 0.0f, 1e-4f);

  a.set_bool("Go", true);
  // 0.1 s into the 0.5 s easing, so there is one to cancel. No frame runs between play and the
  // checks below.
  s.frames(6);
  a.play("Left");
  EXPECT_FALSE(a.is_in_transition()) << "play cancels the easing";
  EXPECT_NEAR(box.transform().local_position().x, 0.0f, 1e-4f) << "and poses at once";
}

TEST(Animator, ClipsPoseTheirTargetsAndLaterLayersWin) {
  // Track paths start at the object with the Animator, so "Arm/Hand" is its grandchild. The states
  // give no length; the times below show that "Rise" takes the 2 s of its clip.
  AnimScene s(animator_scene(R"({
    "clips": {
      "Rise": {"tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [2, 0, 4, 0]]},
                          {"path": "Arm/Hand", "scale": [[0, 1, 1, 1], [2, 3, 3, 3]]}]},
      "Hold": {"tracks": [{"path": "Arm", "position": [[0, 7, 7, 7]]}]}},
    "layers": [{"states": [{"name": "Rise", "clip": "Rise", "loop": true}]},
               {"states": [{"name": "Free"}, {"name": "Hold", "clip": "Hold"}]}]})",
                             R"([{"name": "Arm", "children": [{"name": "Hand"}]}])"));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  Animator& a = s.animator();
  GameObject& arm = s.obj("A/Arm");
  // A quarter of the way through 2 s: y is a quarter of 4, which is 1, and the scale is 1 plus a
  // quarter of 2, which is 1.5.
  s.seconds(0.5);
  EXPECT_NEAR(arm.transform().local_position().y, 1.0f, 0.01f);
  EXPECT_NEAR(s.obj("A/Arm/Hand").transform().local_scale().x, 1.5f, 0.01f);
  // One full loop and a half second, 2.5 s in all, which comes round to 0.5 s and the same height.
  s.seconds(2.0);
  EXPECT_NEAR(arm.transform().local_position().y, 1.0f, 0.01f) << "the looping state wraps";
  a.play("Hold");
  s.frames(3);
  // Can be compared exactly, since a single key leaves nothing to interpolate. "Rise" poses the
  // arm in the same frames, so the order of the layers decides the result.
  EXPECT_EQ(arm.transform().local_position(), glm::vec3(7, 7, 7)) << "the second layer wins";
  a.play("Free");
  s.frames(1);
  // "Rise" moves the arm between 0 and 4, so a height under 4 means the first layer is posing it
  // again and the 7 is gone.
  EXPECT_LT(arm.transform().local_position().y, 4.0f) << "and lets go when its state has no clip";
}
