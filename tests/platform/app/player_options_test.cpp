// The player's options file beside the store: kept across runs, a bad file set aside.
#include "platform/app/player_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace ny {
namespace {

namespace fs = std::filesystem;

// The name holds only the process id, so two of these alive at once in one process would share a
// folder and the first to end would delete it for both. Keep one at a time.
struct Folder {
  fs::path dir = fs::temp_directory_path() / ("ny_options_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(dir); }
  ~Folder() { fs::remove_all(dir); }
  std::string file() const { return (dir / "options.json").string(); }
};

TEST(PlayerOptions, AChoiceIsKeptForTheNextRunAndOnlyLowMediumOrHighIsTaken) {
  Folder f;
  {
    // The inner scope is the first run. `again` below opens the same file after this object is
    // gone, so it can know only what was saved.
    PlayerOptions o(f.file());
    EXPECT_FALSE(o.has_quality());
    EXPECT_EQ(o.quality(), "low") << "until the window says what its graphics can do";
    o.set_default_quality("high");
    EXPECT_EQ(o.quality(), "high");
    EXPECT_TRUE(o.set_quality("low"));
    // A refused value changes nothing: the quality stays at the "low" set just before.
    EXPECT_FALSE(o.set_quality("ultra"));
    EXPECT_EQ(o.quality(), "low");
    EXPECT_TRUE(o.pause_on_focus_loss()) << "on until switched off";
    o.set_pause_on_focus_loss(false);
    EXPECT_EQ(PlayerOptions::next_quality("low"), "medium");
    EXPECT_EQ(PlayerOptions::next_quality("medium"), "high");
    EXPECT_EQ(PlayerOptions::next_quality("high"), "low");
    EXPECT_TRUE(o.set_quality("medium"));
    o.set_quality_note("Quality MEDIUM, picked for this machine at the first start");
  }
  PlayerOptions again(f.file());
  // The default is "high" here while the file says "medium", so reading "medium" shows that a
  // saved choice wins over a default set later.
  again.set_default_quality("high");
  EXPECT_EQ(again.quality(), "medium");
  EXPECT_EQ(again.quality_note(), "Quality MEDIUM, picked for this machine at the first start");
  EXPECT_FALSE(again.pause_on_focus_loss());
  EXPECT_FALSE(fs::exists(f.file() + ".new"));
}

TEST(PlayerOptions, ABrokenFileIsSetAsideWithOneWarningAndTheDefaultsAreUsed) {
  // A null text marks the case whose file is built in the loop. `set_aside` is false only for the
  // last row: that file parses as an object, so it stays in place and just its bad value is
  // dropped.
  const struct {
    const char* what;
    const char* text;
    bool set_aside;
  } cases[] = {{"not JSON", "{quality: high", true},
               {"not an object", "[1, 2]", true},
               {"nested past any options file", nullptr, true},
               {"a value out of range", R"({"quality": "ultra", "keep": 1})", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so a .bad file left by one cannot satisfy the check of the next.
    Folder f;
    // Without a text, writes well-formed JSON with 100000 arrays inside one another, so its depth
    // is the only thing to object to.
    std::ofstream(f.file()) << (c.text ? std::string(c.text)
                                       : R"({"bindings": )" + std::string(100000, '[') +
                                             std::string(100000, ']') + "}");
    // Must exist before the options are opened, because the warnings come while the file is read.
    LogCapture log;
    PlayerOptions o(f.file());
    EXPECT_FALSE(o.has_quality());
    EXPECT_EQ(log.count(LogLevel::Warning, "options: "), 1);
    EXPECT_EQ(fs::exists(f.file() + ".bad"), c.set_aside);
  }
}

TEST(PlayerOptions, EveryOptionAndBindingSurvivesARestartAndAStoreWipe) {
  Folder f;
  // A value away from each default, and what it reads as afterwards.
  struct Case {
    const char* name;
    const char* text;
    const char* reads;
  };
  // Text that set_from_text accepts may be adjusted: 2.34 rounds to 2.3, 140 comes down to 110 and
  // 0.01 goes up to 0.1. The third column is the value after a restart, as `read` below prints it.
  const Case cases[] = {
      {"look_sensitivity", "2.34", "2.3"},  // onto its 0.1 step
      {"invert_y", "on", "true"},
      {"field_of_view", "140", "110"},  // into its range
      {"gamepad_look_sensitivity", "0.01", "0.1"},
      {"stick_dead_zone", "0.3", "0.3"},
      {"display_mode", "borderless", "borderless"},
      {"vsync", "off", "false"},
      {"frame_rate_cap", "144", "144"},
      {"brightness", "1.5", "1.5"},
      {"scene_resolution", "75%", "75%"},
      {"master_volume", "0.5", "0.5"},
      {"music_volume", "0", "0"},
      {"effects_volume", "0.75", "0.75"},
      {"captions", "on", "true"},
      {"colour_names", "on", "true"},
      {"sprint_toggle", "on", "true"},
      {"reduced_head_bob", "on", "true"},
      {"pause_on_focus_loss", "off", "false"},
  };
  // Turns an option of any kind into text, so one table can check them all.
  auto read = [](const PlayerOptions& o, const OptionInfo& info) -> std::string {
    switch (info.kind) {
      case OptionInfo::Kind::Toggle:
        return o.toggle(info.name) ? "true" : "false";
      case OptionInfo::Kind::Number: {
        char text[32];
        // %g prints six significant digits, so a stored 2.3000000000000003 still compares equal to
        // "2.3".
        std::snprintf(text, sizeof text, "%g", o.number(info.name));
        return text;
      }
      case OptionInfo::Kind::Choice:
        return o.choice(info.name);
    }
    return {};
  };
  {
    PlayerOptions o(f.file());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string why;
      EXPECT_TRUE(o.set_from_text(c.name, c.text, &why)) << why;
    }
    std::string swapped;
    EXPECT_TRUE(o.bind("action", Control::of(Key::R), &swapped));
    EXPECT_TRUE(swapped.empty());
  }
  // An option added to the table without a row above fails here.
  EXPECT_EQ(PlayerOptions::table().size(), std::size(cases)) << "a case for every option";
  // The run's store is wiped by the menu; the options live in their own file beside it.
  fs::remove(f.dir / "store.sqlite");
  LogCapture log;
  PlayerOptions again(f.file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(again, *PlayerOptions::info(c.name)), c.reads);
  }
  EXPECT_EQ(again.bindings().bound("action"), Control::of(Key::R));
  EXPECT_EQ(log.count(LogLevel::Warning, ""), 0);
}

TEST(PlayerOptions, WrongValuesAreRefusedAndBadOnesInTheFileFallBackToTheirDefaults) {
  Folder f;
  PlayerOptions o(f.file());
  std::string why;
  EXPECT_FALSE(o.set_from_text("invert_y", "maybe", &why));
  EXPECT_NE(why.find("on or off"), std::string::npos);
  EXPECT_FALSE(o.set_from_text("field_of_view", "wide", &why));
  // Number parsers commonly accept "nan", and it compares false with both ends of a range, so it
  // has to be refused in its own right.
  EXPECT_FALSE(o.set_from_text("field_of_view", "nan", &why));
  EXPECT_FALSE(o.set_from_text("display_mode", "tiny", &why));
  EXPECT_FALSE(o.set_from_text("no_such_option", "1", &why));
  // The two refused texts left the default of 60 in place.
  EXPECT_EQ(o.number("field_of_view"), 60);

  // Replaces the file directly, without going through `o`, which is not used again. Good and bad
  // entries are mixed to show that each is judged alone: brightness and the action binding are
  // kept while their neighbours are not.
  std::ofstream(f.file()) << R"({"invert_y": "yes", "field_of_view": 500, "brightness": 1.2,
                                 "bindings": {"fire": "NoSuchKey", "jump": "J", "action": "G"}})";
  LogCapture log;
  PlayerOptions read(f.file());
  EXPECT_FALSE(read.toggle("invert_y"));
  // 500 in the file gives the default 60, not the nearest limit. Only text given to set_from_text
  // is moved into range, as 140 becomes 110 in the test above.
  EXPECT_EQ(read.number("field_of_view"), 60);
  EXPECT_EQ(read.number("brightness"), 1.2);
  EXPECT_EQ(read.bindings().bound("fire"), Control::of(MouseButton::Left));
  EXPECT_EQ(read.bindings().bound("action"), Control::of(Key::G));
  // Each of the four rejected entries gets one warning, found by its option name, its unknown key
  // or its binding's name.
  EXPECT_EQ(log.count(LogLevel::Warning, "\"invert_y\""), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"field_of_view\""), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "NoSuchKey"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"jump\""), 1);
}

}  // namespace
}  // namespace ny
