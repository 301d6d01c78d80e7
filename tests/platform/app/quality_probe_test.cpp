// The first start's measurement: the best quality whose frames fit the budget, decided after a
// warm-up and a fixed number of timed frames, with a note of what was measured.
#include "platform/app/quality_probe.h"

#include <gtest/gtest.h>

using namespace ny;

namespace {

// Feeds frames of `high_ms` while high is tried and `medium_ms` while medium is; the pick.
std::string probe(double high_ms, double medium_ms, std::string* note = nullptr) {
  QualityProbe p(true);
  for (int frame = 0; frame < 1000; ++frame) {
    const double ms = p.trying() == "high" ? high_ms : medium_ms;
    if (const auto picked = p.add(ms)) {
      EXPECT_FALSE(p.active());
      if (note) *note = p.note(*picked);
      return *picked;
    }
  }
  ADD_FAILURE() << "never decided";
  return {};
}

}  // namespace

TEST(QualityProbe, PicksTheBestQualityWhoseFramesFitTheBudget) {
  struct Case {
    double high_ms, medium_ms;
    const char* picked;
  } const cases[] = {{12, 8, "high"}, {33, 20, "high"}, {58, 24, "medium"}, {90, 45, "low"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high_ms);
    EXPECT_EQ(probe(c.high_ms, c.medium_ms), c.picked);
  }
  std::string note;
  probe(58, 24, &note);
  EXPECT_EQ(note,
            "Quality MEDIUM, picked for this machine at the first start (58 ms a frame on high, "
            "24 ms on medium)");
}

TEST(QualityProbe, TheWarmUpsSlowFramesDoNotCountAndAnIdleProbeDecidesNothing) {
  QualityProbe p(true);
  for (int i = 0; i < QualityProbe::kWarmUp; ++i) EXPECT_FALSE(p.add(500));  // loading
  std::optional<std::string> picked;
  for (std::size_t i = 0; i < QualityProbe::kSamples && !picked; ++i) picked = p.add(10);
  EXPECT_EQ(picked, "high");
  QualityProbe idle(false);
  EXPECT_FALSE(idle.active());
  EXPECT_FALSE(idle.add(10));
}
