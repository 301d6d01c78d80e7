/*
 * Clicks a button for a web address, an empty one and a file path, and checks that only the first
 * reaches the link opener, which LinkRecorder replaces. The log capture counts the refusals.
 */
#include "flow/button_open_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/ui/button.h"

namespace ny::flow_test {
namespace {

TEST(ButtonOpenUrl, AClickOpensTheLinkAndOnlyAWebLink) {
  ScratchDir dir;
  LinkRecorder links;
  LogCapture log;
  FlowApp f("Empty", dir.store());
  ASSERT_TRUE(f.started());
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/night-yard", true},
      {"", false},
      {"file:///etc/passwd", false},
  };
  int refused = 0;
  for (auto [url, opens] : cases) {
    SCOPED_TRACE(url);
    GameObject& o = f.world().create_object("Rate");
    auto& button = o.add_component<Button>();
    o.add_component<Button_OpenURL>().url = url;
    links.opened.clear();
    // The click itself succeeds even when its link is refused.
    EXPECT_TRUE(button.click());
    EXPECT_EQ(links.opened, opens ? std::vector<std::string>{url} : std::vector<std::string>{});
    // Adds 1 for each refused case, so 2 warnings are expected.
    refused += !opens;
  }
  EXPECT_EQ(log.count(LogLevel::Warning, "open link refused"), refused);
}

}  // namespace
}  // namespace ny::flow_test
