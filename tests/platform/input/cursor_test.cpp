/*
 * Checks that the cursor state tells its listener the current lock and visibility on registration,
 * and after that only when a setter really changes one of them. The listener gets both values
 * together, and an empty one switches reporting off without stopping later changes.
 */
#include "platform/input/cursor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ny {
namespace {

TEST(Cursor, StartsFreeAndVisibleAndReportsOnlyRealChanges) {
  CursorState cursor;
  EXPECT_EQ(cursor.lock(), CursorLock::None);
  EXPECT_TRUE(cursor.visible());

  std::vector<std::pair<CursorLock, bool>> seen;
  cursor.set_on_change(
      [&seen](CursorLock lock, bool visible) { seen.emplace_back(lock, visible); });
  ASSERT_EQ(seen.size(), 1u);  // the current state, at once
  EXPECT_EQ(seen[0], std::make_pair(CursorLock::None, true));

  // Each setter is called twice, but only the first call of a pair changes anything: two reports
  // join the one from registration, making three.
  cursor.set_lock(CursorLock::Locked);
  cursor.set_lock(CursorLock::Locked);
  cursor.set_visible(false);
  cursor.set_visible(false);
  EXPECT_TRUE(cursor.locked());
  EXPECT_FALSE(cursor.visible());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], std::make_pair(CursorLock::Locked, true));
  EXPECT_EQ(seen[2], std::make_pair(CursorLock::Locked, false));

  cursor.set_on_change({});
  cursor.set_lock(CursorLock::None);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(cursor.lock(), CursorLock::None);
}

TEST(Cursor, AListenerMayReplaceItselfWhileCalled) {
  CursorState cursor;
  int calls = 0;
  cursor.set_on_change([&](CursorLock, bool) {
    ++calls;
    // Registration was call 1 and hiding is call 2, during which the listener removes itself, so
    // showing the cursor again reaches nobody.
    if (calls == 2) cursor.set_on_change({});
  });
  cursor.set_visible(false);
  cursor.set_visible(true);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace ny
