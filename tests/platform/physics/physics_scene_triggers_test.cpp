/*
 * Moves a ball and other small bodies in and out of trigger zones and compares the callbacks their
 * components receive, line by line and in order. journal_on() makes an object write its callbacks
 * into one shared list, and take() hands over that list and empties it; take(true) includes the
 * physics_step and update lines as well. Most tests change the scene, run frames() so that a
 * physics step notices, then take the lines. A take() whose result is dropped clears away the
 * lines of the setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/world_internals.h"
#include "platform/physics/scene_fixture.h"

namespace ny {
namespace {

using Lines = std::vector<std::string>;

// A zone (static trigger) and a ball the test moves about, both keeping a journal.
class TriggerCallbacks : public test::SceneTest {
 protected:
  TriggerCallbacks() {
    // The zone stays at the origin and spans -1 to 1 on each axis. It is created before the ball,
    // and the expected lists name it first.
    zone_object = &object("Zone");
    zone = &box(*zone_object, {2, 2, 2}, true);
    journal_on(*zone_object);
    ball_object = &object("Ball", outside);
    ball = &ball_object->add_component<SphereCollider>();
    ball->radius = 0.25f;
    journal_on(*ball_object);
    frames();  // first runs, and a step with nothing inside
    // Each test starts with an empty journal, the step and update lines of this first frame
    // included.
    take(true);
  }
  // Sets only the transform. Callbacks follow when a later frame runs a physics step.
  void put_ball(glm::vec3 at) { ball_object->transform().set_position(at); }

  // These two are initialised before the constructor's body runs, which already uses outside. With
  // its radius of 0.25 the ball at inside spans x from 0.25 to 0.75, wholly within the zone.
  const glm::vec3 outside{5, 0, 0};
  const glm::vec3 inside{0.5f, 0, 0};
  // Borrowed pointers: the objects belong to the world, and a test that destroys one must not use
  // its pointers after the frame in which it goes.
  GameObject* zone_object;
  GameObject* ball_object;
  BoxCollider* zone;
  SphereCollider* ball;
};

TEST_F(TriggerCallbacks, EnterStayAndLeaveReachBothObjectsBetweenPhysicsStepAndUpdate) {
  put_ball(inside);
  frames();
  // All physics_step calls come first, then the callbacks that the step produced, then update, so
  // update code already knows about this frame's contacts.
  EXPECT_EQ(take(true), (Lines{"Zone.physics_step", "Ball.physics_step", "Zone.enter Ball",
                               "Ball.enter Zone", "Zone.update", "Ball.update"}));
  frames();
  EXPECT_EQ(take(), (Lines{"Zone.stay Ball", "Ball.stay Zone"}));
  put_ball(outside);
  frames();
  EXPECT_EQ(take(), (Lines{"Zone.leave Ball", "Ball.leave Zone"}));
  frames();
  EXPECT_EQ(take(), Lines{});
}

TEST_F(TriggerCallbacks, SeveralStepsInOneFrameEachDeliverTheirOwnCallbacks) {
  put_ball(inside);
  // One long frame holds three steps. The first finds the new overlap and gives the enter, the
  // other two give a stay each, instead of one callback for the whole frame.
  frames_of(3 * test::kFrameStep);
  EXPECT_EQ(take(), (Lines{"Zone.enter Ball", "Ball.enter Zone", "Zone.stay Ball", "Ball.stay Zone",
                           "Zone.stay Ball", "Ball.stay Zone"}));
}

TEST_F(TriggerCallbacks, NoStepsNoCallbacksAtTimeScaleZero) {
  world.set_time_scale(0);
  put_ball(inside);
  // At time scale zero frames run without steps, so the ball's move goes unnoticed. The first step
  // after the scale is restored gives one enter and nothing for the frames in between.
  frames(3);
  EXPECT_EQ(take(), Lines{});
  world.set_time_scale(1);
  frames();
  EXPECT_EQ(take(), (Lines{"Zone.enter Ball", "Ball.enter Zone"}));
}

TEST_F(TriggerCallbacks, ADisabledTriggerReportsNothingAndIsNotHit) {
  zone->set_enabled(false);
  put_ball(inside);
  frames(2);
  EXPECT_EQ(take(), Lines{});
  // The ray runs down x = 0 and would cross the zone, while the ball, whose nearest side is at x =
  // 0.25, is out of its way. A miss with all layers and triggers asked for is therefore due to the
  // disabled zone.
  EXPECT_FALSE(raycast(world, {0, 5, 0}, {0, -1, 0}, 10, kAllLayers, true).has_value());
  zone->set_enabled(true);
  frames();
  EXPECT_EQ(take(), (Lines{"Zone.enter Ball", "Ball.enter Zone"}));
}

// Disabling either side ends the overlap; its leave comes with the next step, and names the
// disabled collider. A component whose object is inactive gets nothing.
TEST_F(TriggerCallbacks, DisablingOrHidingASideGivesItsLeaveAtTheNextStep) {
  struct Case {
    const char* what;
    std::function<void()> off, on;
    Lines leave;
  };
  // A disabled collider leaves its object active, so both sides hear the leave. In the last two
  // rows one object is inactive and only the other side's line is left.
  const Case cases[] = {
      {"ball collider disabled", [this] { ball->set_enabled(false); },
       [this] { ball->set_enabled(true); }, Lines{"Zone.leave Ball", "Ball.leave Zone"}},
      {"zone collider disabled", [this] { zone->set_enabled(false); },
       [this] { zone->set_enabled(true); }, Lines{"Zone.leave Ball", "Ball.leave Zone"}},
      {"ball object hidden", [this] { ball_object->set_active(false); },
       [this] { ball_object->set_active(true); }, Lines{"Zone.leave Ball"}},
      {"zone object hidden", [this] { zone_object->set_active(false); },
       [this] { zone_object->set_active(true); }, Lines{"Ball.leave Zone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_ball(inside);
    // Two frames take the pair past its enter into staying, so that the leave ends a settled
    // overlap.
    frames(2);
    take();
    c.off();
    EXPECT_EQ(take(), Lines{}) << "nothing before the step";
    frames();
    EXPECT_EQ(take(), c.leave);
    // A second step must not repeat the leave.
    frames();
    EXPECT_EQ(take(), Lines{});
    // Switching the side back on with the ball still inside counts as a fresh enter, not as a
    // stay.
    c.on();
    frames();
    EXPECT_EQ(take(), (Lines{"Zone.enter Ball", "Ball.enter Zone"}));
    // Moves the ball out so that the next row starts without an overlap left over from this one.
    put_ball(outside);
    frames();
    take();
  }
}

TEST_F(TriggerCallbacks, AnObjectDestroyedInsideGivesItsLeaveOnceAsItGoes) {
  put_ball(inside);
  frames();
  take();
  world.destroy(*ball_object);
  frames();  // the ball is still there in the step; it goes at the end of the frame
  // The step still sees the overlap and gives a stay, then the removal at the end of the same
  // frame gives the leave. Both lines are the zone's.
  EXPECT_EQ(take(), (Lines{"Zone.stay Ball", "Zone.leave Ball"}))
      << "an object on its way out gets no callbacks of its own";
  frames(2);
  EXPECT_EQ(take(), Lines{});
  // Only the zone's collider and body remain.
  EXPECT_EQ(scene().collider_count(), 1u);
  EXPECT_EQ(scene().physics().body_count(), 1u);
}

TEST_F(TriggerCallbacks, ReplacingTheSceneRemovesEveryBodyWithoutCallbacks) {
  put_ball(inside);
  frames();
  take();
  GameObject& kept = object("Kept", inside);
  kept.add_component<SphereCollider>().radius = 0.1f;
  kept.add_component<Rigidbody>().is_kinematic = true;
  journal_on(kept);
  // The kept object lies inside the zone and survives the load, so it could hear a leave when the
  // zone is torn down. The empty journal below shows that it does not.
  world.keep_across_loads(kept);
  frames();
  take();
  WorldInternals::load_scene_now(world, "Next", [](World&) { return true; });
  EXPECT_EQ(take(), Lines{});
  // The one collider and one body left are those of the kept object, since the loader adds
  // nothing.
  EXPECT_EQ(scene().collider_count(), 1u);
  EXPECT_EQ(scene().physics().body_count(), 1u);
  frames(2);
  EXPECT_EQ(take(), Lines{}) << "a scene's teardown calls no game code";
  EXPECT_TRUE(log.lines(LogLevel::Error).empty());
}

TEST_F(TriggerCallbacks, ResizingATriggerAroundABodyKeepsTheOverlapGoing) {
  put_ball(inside);
  frames();
  take();
  zone->size = {3, 3, 3};  // a new shape: the body is rebuilt
  frames();
  // The overlap has to survive the exchange of the body. Treating the new body as a stranger would
  // give a leave and another enter here.
  EXPECT_EQ(take(), (Lines{"Zone.stay Ball", "Ball.stay Zone"}));
}

// Game code reacting to a contact may destroy, disable or spawn; the rest of the step's
// callbacks still go out safely.
class Slammer : public Component {
  NY_COMPONENT(Slammer)
 public:
  void trigger_enter(Component& other) override {
    // The second body enters the same zone before the ball does. Without this test of the name its
    // arrival would already set off the destruction.
    if (other.object().name() != "Ball") return;
    world().destroy(other.object());
    // Disables the very collider whose contacts are being delivered. The remaining contacts of the
    // step must not depend on it staying enabled.
    if (auto* c = object().get_component<Collider>()) c->set_enabled(false);
    GameObject& spawned = world().create_object("Spawned");
    spawned.add_component<SphereCollider>();
  }
};

TEST_F(TriggerCallbacks, CallbacksThatDestroyDisableAndSpawnDoNotUpsetTheDelivery) {
  zone_object->add_component<Slammer>();
  GameObject& second = object("Second", {-0.5f, 0, 0});
  second.add_component<SphereCollider>().radius = 0.25f;
  second.add_component<Rigidbody>().is_kinematic = true;
  journal_on(second);
  frames();
  // The second body spans x from -0.75 to -0.25, clear of where the ball will be, so it adds a
  // contact with the zone alone.
  EXPECT_EQ(take(), (Lines{"Zone.enter Second", "Second.enter Zone"}));
  put_ball(inside);
  frames();
  // The zone's enter destroys the ball, so the ball's own enter is dropped. The second body's stay
  // was found in the same step and still goes out on both sides although the zone is now disabled.
  // The ball's leave comes last, when it is removed at the end of the frame.
  EXPECT_EQ(take(),
            (Lines{"Zone.enter Ball", "Zone.stay Second", "Second.stay Zone", "Zone.leave Ball"}))
      << "the ball, on its way out, hears nothing; the zone still gets the step's other contact";
  // Only this next step notices that the zone was disabled and ends its overlap with the second
  // body.
  frames();
  EXPECT_EQ(take(), (Lines{"Zone.leave Second", "Second.leave Zone"}));
  EXPECT_TRUE(log.lines(LogLevel::Error).empty());
  EXPECT_EQ(world.find_by_name("Ball"), nullptr);
  EXPECT_NE(world.find_by_name("Spawned"), nullptr);
}

using TriggerPairs = test::SceneTest;

// A body marked "PlayerView" under a moving player meets a static trigger; two triggers report
// each other once per step, not once from each side.
TEST_F(TriggerPairs, AMovingTriggerMeetsAStaticTriggerOncePerStep) {
  GameObject& card = object("Card", {4, 1, 0});
  box(card, {1, 1, 1}, true);
  journal_on(card);
  GameObject& player = object("Player", {0, 0, 0});
  GameObject& view = object("PlayerView", {0, 1, 0}, &player);
  view.add_component<SphereCollider>().is_trigger = true;
  journal_on(view);
  frames(2);
  take();
  for (int i = 0; i < 8; ++i) {
    // Eight moves of 0.5 bring the player to x = 4, the card's centre. The trigger itself is moved
    // only through its parent.
    player.transform().translate({0.5f, 0, 0});
    frames();
  }
  const Lines got = take();
  // Once inside, the later steps add stay lines; those are left uncounted. Two enters on one side
  // would mean that the pair was reported from both.
  EXPECT_EQ(std::count(got.begin(), got.end(), "Card.enter PlayerView"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "PlayerView.enter Card"), 1);
  EXPECT_EQ(got.front(), "Card.enter PlayerView");
}

TEST_F(TriggerPairs, TwoStaticCollidersAndTwoCollidersOfOneObjectNeverReport) {
  GameObject& a = object("A");
  box(a, {2, 2, 2}, true);
  // The sphere is not a trigger. After the move below it overlaps B's box as well, but with no
  // trigger between them that pair adds no line to the result.
  a.add_component<SphereCollider>();  // overlaps its own trigger
  journal_on(a);
  GameObject& b = object("B", {0.5f, 0, 0});
  box(b, {1, 1, 1});
  journal_on(b);
  frames(3);
  EXPECT_EQ(take(), Lines{}) << "nothing moves, and A's own colliders are one object";
  // One moving side is enough: the pair that was silent while both stood still is now reported as
  // an enter.
  a.transform().translate({0.1f, 0, 0});  // A starts moving after its first steps
  frames();
  EXPECT_EQ(take(), (Lines{"A.enter B", "B.enter A"}));
}

}  // namespace
}  // namespace ny
