#include "platform/input/cursor.h"

#include <utility>

namespace ny {

std::string_view cursor_lock_name(CursorLock lock) {
  return lock == CursorLock::Locked ? "Locked" : "None";
}

void CursorState::set_lock(CursorLock lock) {
  if (lock == lock_) return;
  lock_ = lock;
  notify();
}

void CursorState::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  notify();
}

void CursorState::set_on_change(ChangeCallback callback) {
  on_change_ = std::move(callback);
  notify();
}

void CursorState::notify() {
  if (!on_change_) return;
  // A copy, so a listener that replaces itself does not destroy the function it runs in.
  const ChangeCallback callback = on_change_;
  callback(lock_, visible_);
}

}  // namespace ny
