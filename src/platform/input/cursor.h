// The mouse cursor's lock mode and visibility as the game wants them. The window layer listens
// for changes and applies them to the real cursor; headless runs just keep the state.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ny {

enum class CursorLock : std::uint8_t { None, Locked };

std::string_view cursor_lock_name(CursorLock lock);

class CursorState {
 public:
  static constexpr const char* kServiceName = "cursor";

  using ChangeCallback = std::function<void(CursorLock lock, bool visible)>;

  CursorLock lock() const { return lock_; }
  bool locked() const { return lock_ == CursorLock::Locked; }
  bool visible() const { return visible_; }

  // Each setter calls the change callback only when the state actually changes.
  void set_lock(CursorLock lock);
  void set_visible(bool visible);

  // One listener (the window layer); it is called once at once with the current state, so a
  // window that attaches late still starts in step. An empty function detaches.
  void set_on_change(ChangeCallback callback);

 private:
  void notify();

  CursorLock lock_ = CursorLock::None;
  bool visible_ = true;
  ChangeCallback on_change_;
};

}  // namespace ny
