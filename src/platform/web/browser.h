// What the program needs from the browser page around it: console lines, the end of a run, the
// saved state kept in IndexedDB. Built for the browser only.
#pragma once

#include <string>

namespace ny::web {

// One line on the browser's console, as it stands.
void console_line(const std::string& text);
// Tells the page the run is over with this exit code (Module.onExit, when the page set one).
void ended(int code);
// A short buzz where the browser offers one (a phone; nothing on a desktop).
void vibrate(int milliseconds);
// Opens an address in a new tab, where the browser lets the page (after a tap). The URL has been
// checked (app::open_link).
bool open_link(const std::string& url);
// Says once on the console whether the ad networks run on threads of their own or, without the
// page's cross-origin isolation, on the frame's clock.
void say_threads();

// The folder the saved state lives in, mirrored to the browser's IndexedDB: read once before the
// game starts, written back whenever a file in it changed (the store's commits, the player's
// options), so that a reload or a later visit finds them. A browser that keeps no data for the
// page (a private window, a full quota) leaves the files in memory for this visit only, and the
// game says that progress is not saved.
class SaveSync {
 public:
  explicit SaveSync(std::string dir) : dir_(std::move(dir)) {}
  void load();  // starts reading; loaded() turns true when it is done, either way
  bool loaded() const;
  void after_frame();  // starts a write if a file changed since the last one
  void sync_now();     // starts a write whether or not anything changed

 private:
  std::string signature() const;
  std::string dir_;
  std::string written_;  // the files' sizes and times at the last write
};

}  // namespace ny::web
