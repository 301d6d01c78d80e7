// The player's options file beside the store: kept across runs, a bad file set aside.
#include "platform/app/player_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace ny {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir = fs::temp_directory_path() / ("ny_options_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(dir); }
  ~Folder() { fs::remove_all(dir); }
  std::string file() const { return (dir / "options.json").string(); }
};

TEST(PlayerOptions, AChoiceIsKeptForTheNextRunAndOnlyLowOrHighIsTaken) {
  Folder f;
  {
    PlayerOptions o(f.file());
    EXPECT_FALSE(o.has_quality());
    EXPECT_EQ(o.quality(), "low") << "until the window says what its graphics can do";
    o.set_default_quality("high");
    EXPECT_EQ(o.quality(), "high");
    EXPECT_TRUE(o.set_quality("low"));
    EXPECT_FALSE(o.set_quality("ultra"));
    EXPECT_EQ(o.quality(), "low");
    EXPECT_TRUE(o.pause_on_focus_loss()) << "on until switched off";
    o.set_pause_on_focus_loss(false);
  }
  PlayerOptions again(f.file());
  again.set_default_quality("high");
  EXPECT_EQ(again.quality(), "low");
  EXPECT_FALSE(again.pause_on_focus_loss());
  EXPECT_FALSE(fs::exists(f.file() + ".new"));
}

TEST(PlayerOptions, ABrokenFileIsSetAsideWithOneWarningAndTheDefaultsAreUsed) {
  const struct {
    const char* what;
    const char* text;
    bool set_aside;
  } cases[] = {{"not JSON", "{quality: high", true},
               {"not an object", "[1, 2]", true},
               {"a value out of range", R"({"quality": "ultra", "keep": 1})", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    std::ofstream(f.file()) << c.text;
    LogCapture log;
    PlayerOptions o(f.file());
    EXPECT_FALSE(o.has_quality());
    EXPECT_EQ(log.count(LogLevel::Warning, "options: "), 1);
    EXPECT_EQ(fs::exists(f.file() + ".bad"), c.set_aside);
  }
}

}  // namespace
}  // namespace ny
