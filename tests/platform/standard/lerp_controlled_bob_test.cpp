#include "platform/standard/lerp_controlled_bob.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/level/fields/standard.h"
#include "platform/standard/standard_rig.h"

using namespace ny;
using namespace ny::test;

namespace {

// Owns the dip and starts it on itself, as the player controller does on landing.
class Lander : public Component {
  NY_COMPONENT(Lander)
 public:
  LerpControlledBob dip;
  void land() { start_routine(dip.do_bob_cycle(frame_time())); }
};

struct DipRig : StandardRig {
  GameObject& player = world.create_object("Player");
  Lander& lander = player.add_component<Lander>();

  DipRig() {
    lander.dip.bob_duration = 0.2f;
    lander.dip.bob_amount = 0.1f;
    frame();  // the first frame has run
  }
  bool dipping() const { return lander.running_routines() > 0; }
};

TEST(LandingDip, SinksByTheAmountAndComesBackAfterTwiceTheDuration) {
  DipRig r;
  r.lander.land();
  EXPECT_EQ(r.lander.dip.offset(), 0);  // the landing frame starts at the top
  std::vector<float> offsets;
  while (r.dipping() && offsets.size() < 100) {
    r.frame();
    offsets.push_back(r.lander.dip.offset());
  }
  // 0.4 s at 60 frames a second: over on the 24th or 25th frame, not before.
  EXPECT_GE(offsets.size(), 23u);
  EXPECT_LE(offsets.size(), 25u);
  EXPECT_FALSE(r.dipping());
  EXPECT_EQ(r.lander.dip.offset(), 0);

  std::size_t deepest = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_GE(offsets[i], 0);
    EXPECT_LE(offsets[i], 0.1f + 1e-6f);
    if (offsets[i] > offsets[deepest]) deepest = i;
  }
  EXPECT_GE(offsets[deepest], 0.1f * (1 - kFrame / 0.2f) - 1e-5f);
  EXPECT_NEAR(static_cast<float>(deepest + 1) * kFrame, 0.2f, 2 * kFrame);
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    if (i <= deepest) {
      EXPECT_GE(offsets[i], offsets[i - 1]);
    } else {
      EXPECT_LE(offsets[i], offsets[i - 1]);
    }
  }
  r.frames(10);
  EXPECT_EQ(r.lander.dip.offset(), 0);
}

TEST(LandingDip, StandsStillWhileGameTimeDoes) {
  DipRig r;
  r.lander.land();
  r.frames(5);
  const float held = r.lander.dip.offset();
  EXPECT_GT(held, 0);
  r.world.set_time_scale(0);
  r.frames(30);
  EXPECT_EQ(r.lander.dip.offset(), held);
  EXPECT_TRUE(r.dipping());
  r.world.set_time_scale(1);
  r.frames(30);
  EXPECT_FALSE(r.dipping());
  EXPECT_EQ(r.lander.dip.offset(), 0);
}

TEST(LandingDip, ADipEndedEarlyDoesNotLeaveTheCameraSunk) {
  struct Case {
    const char* how;
    void (*end)(DipRig&);
  };
  const Case cases[] = {
      {"owner stops its routines", [](DipRig& r) { r.lander.stop_all_routines(); }},
      {"owner's object hidden", [](DipRig& r) { r.player.set_active(false); }},
      {"owner destroyed", [](DipRig& r) { r.world.destroy_now(r.player); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    DipRig r;
    r.lander.land();
    r.frames(8);
    EXPECT_GT(r.lander.dip.offset(), 0.02f);
    c.end(r);
    // A destroyed owner's memory lasts until the end of the next frame; its routines are gone
    // before that, so the dip's last write lands in live memory.
    EXPECT_EQ(r.lander.dip.offset(), 0);
    r.frames(2);
  }
}

TEST(LandingDip, LandingAgainMidDipGoesOnFromWhereTheCameraIs) {
  DipRig r;
  r.lander.land();
  r.frames(6);
  const float before = r.lander.dip.offset();
  ASSERT_GT(before, 0.02f);
  r.lander.land();
  EXPECT_FLOAT_EQ(r.lander.dip.offset(), before);  // no jump back to the top
  float deepest = before;
  int frames = 0;
  while (r.dipping() && frames < 100) {
    r.frame();
    ++frames;
    deepest = std::max(deepest, r.lander.dip.offset());
    // The first dip steps aside at its next wait; it must not clear the second's offset.
    if (frames < 15) {
      EXPECT_GT(r.lander.dip.offset(), 0);
    }
  }
  EXPECT_GT(deepest, 0.09f);
  EXPECT_EQ(r.lander.dip.offset(), 0);
  // From a third of the way down: the rest of the way down, then the whole way up.
  EXPECT_NEAR(float(frames) * kFrame, 0.4f - before / 0.1f * 0.2f, 2 * kFrame);
}

TEST(LandingDip, WithoutADurationThereIsNoDip) {
  DipRig r;
  r.lander.dip.bob_duration = 0;
  r.lander.land();
  EXPECT_FALSE(r.dipping());
  r.frames(3);
  EXPECT_EQ(r.lander.dip.offset(), 0);
}

TEST(LandingDipData, ReadsItsSettingsAndRejectsANegativeDuration) {
  LoadContext ctx;
  ctx.file = "scene.json";
  std::vector<std::string> errors;
  ctx.errors = &errors;
  LerpControlledBob v;
  const nlohmann::json j = {{"bob_duration", 0.3}, {"bob_amount", 0.2}};
  ASSERT_TRUE(FieldIO<LerpControlledBob>::read(v, j, ctx, "/m_JumpBob"));
  EXPECT_FLOAT_EQ(v.bob_duration, 0.3f);
  EXPECT_FLOAT_EQ(v.bob_amount, 0.2f);
  LerpControlledBob back;  // what the scene dump writes reads back the same
  ASSERT_TRUE(
      FieldIO<LerpControlledBob>::read(back, FieldIO<LerpControlledBob>::write(v), ctx, ""));
  EXPECT_EQ(back.bob_duration, v.bob_duration);
  EXPECT_EQ(back.bob_amount, v.bob_amount);

  EXPECT_FALSE(FieldIO<LerpControlledBob>::read(v, {{"bob_duration", -1}}, ctx, "/m_JumpBob"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("scene.json: /m_JumpBob/bob_duration: must not be negative", 0), 0u);
  EXPECT_FLOAT_EQ(v.bob_duration, 0.3f);  // the bad value is not taken
}

}  // namespace
