// A shed's echo in "GameScene 1": on while the player is inside, off again outside.
#include "player/reverb_zone.h"

#include <gtest/gtest.h>

#include "flow/night_app.h"
#include "platform/audio/audio_system.h"

using namespace ny;
using namespace ny::flow_test;

TEST(ReverbZone, TheShedEchoesWhileThePlayerIsInsideAndTheYardIsOpenAirAgainOutside) {
  NightApp s;
  AudioSystem& audio = s.app.app().audio();
  s.run_for(0.2);
  EXPECT_EQ(audio.reverb(), 0.f) << "the start is open air";
  // The player is moved directly, so the result depends on position alone and not on walking or
  // doors.
  warp_object(s.player(),
              s.object("Yard/Sheds/ShedWest").transform().position() + glm::vec3(0, 1, 0));
  s.run_for(0.2);
  EXPECT_FLOAT_EQ(audio.reverb(), 0.75f);
  // Only the offset along z differs from the first move, so leaving the shed is what must silence
  // the echo.
  warp_object(s.player(),
              s.object("Yard/Sheds/ShedWest").transform().position() + glm::vec3(0, 1, 8));
  s.run_for(0.2);
  EXPECT_EQ(audio.reverb(), 0.f);
}
