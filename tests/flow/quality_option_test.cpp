// The settings panel's quality button: it switches, shows what it is and the next run keeps it.
#include "flow/quality_option.h"

#include <gtest/gtest.h>

#include "flow/night_app.h"

using namespace ny;
using namespace ny::flow_test;

TEST(QualityOption, TheButtonSwitchesTheQualityAndTheNextRunKeepsIt) {
  ScratchDir dir;
  {
    FlowApp app("Menu", dir.store(), kGameData);
    app.frame();
    ASSERT_TRUE(app.tap("SettingsButton"));
    app.frame();
    Text& label = app.object("Canvas/Settings/QualityButton/Label").require_component<Text>();
    EXPECT_EQ(label.text(), "QUALITY: LOW") << "headless: no graphics card to offer more";
    // Low, medium, high, and round again.
    ASSERT_TRUE(app.tap("QualityButton"));
    EXPECT_EQ(label.text(), "QUALITY: MEDIUM");
    app.frame();
    ASSERT_TRUE(app.tap("QualityButton"));
    EXPECT_EQ(label.text(), "QUALITY: HIGH");
    EXPECT_EQ(app.app().options().quality(), "high");
  }
  FlowApp next("GameScene 1", dir.store(), kGameData);
  next.frame();
  EXPECT_EQ(next.app().options().quality(), "high") << "the menu's wipe leaves it alone";
}
