/*
 * Hands console lines, exit codes, buzzes and links to the page's script, and mirrors one folder
 * into the browser's storage. load() asks the page to read that storage, and the page reports back
 * through ny_saves_loaded. From then on after_frame() compares the folder with its last known
 * state and starts a write on a difference, which the page ends with ny_saves_written. The flags
 * are shared by the whole program, not kept per SaveSync.
 */
#include "platform/web/browser.h"

#include <emscripten.h>

#include <filesystem>
#include <system_error>

#include "platform/app/app_info.h"
#include "platform/core/log.h"

// The page's side, in browser.js.
extern "C" {
void ny_js_console_line(const char* text);
void ny_js_ended(int code);
void ny_js_vibrate(int milliseconds);
int ny_js_open_link(const char* url);
int ny_js_mount_saves(const char* dir);
void ny_js_write_saves();
}

namespace {

bool g_loaded = false;
bool g_in_flight = false;
bool g_again = false;  // a change came while a write was in flight
// Nothing sets this back, so after the first refusal no further write starts and the warning is
// logged once.
bool g_refused = false;

void refuse(const char* why) {
  if (g_refused) return;
  g_refused = true;
  ny::log_warning(std::string("saves: the browser keeps no data for this page (") + why +
                  "); progress lasts for this visit only");
  ny::app::set_saves_refused("the browser keeps no data for this page");
}

void start_write() {
  g_in_flight = true;
  ny_js_write_saves();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void ny_saves_loaded(int ok) {
  g_loaded = true;
  if (!ok) refuse("IndexedDB cannot be read");
}

EMSCRIPTEN_KEEPALIVE void ny_saves_written(int ok) {
  g_in_flight = false;
  if (!ok) {
    refuse("IndexedDB refused a write");
    return;
  }
  // Changes made during a write fold into one more write, however many there were.
  if (g_again) {
    g_again = false;
    start_write();
  }
}
}

namespace ny::web {

void console_line(const std::string& text) { ny_js_console_line(text.c_str()); }

void ended(int code) { ny_js_ended(code); }

void vibrate(int milliseconds) { ny_js_vibrate(milliseconds); }

bool open_link(const std::string& url) {
  const bool opened = ny_js_open_link(url.c_str()) != 0;
  log_info(std::string(opened ? "opening link: " : "open link: the browser refused to open ") +
           url);
  return opened;
}

void say_threads() {
#ifdef __EMSCRIPTEN_PTHREADS__
  console_line("threads: the ad networks run on threads of their own");
#else
  console_line(
      "threads: none (the page is not cross-origin isolated); the ad networks run on the frame's "
      "clock");
#endif
}

void SaveSync::load() {
  if (!ny_js_mount_saves(dir_.c_str())) ny_saves_loaded(0);
}

bool SaveSync::loaded() const {
  // The first call after reading takes the files as they stand as the baseline, so after_frame()
  // does not write back what was just read. signature() starts with "-", so an empty written_ can
  // only mean that no baseline was taken.
  if (g_loaded && written_.empty()) const_cast<SaveSync*>(this)->written_ = signature();
  return g_loaded;
}

std::string SaveSync::signature() const {
  std::string s = "-";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
    const auto size = e.file_size(ec);
    const auto time = std::filesystem::last_write_time(e.path(), ec).time_since_epoch().count();
    s += e.path().filename().string() + ":" + std::to_string(ec ? 0ull : size) + ":" +
         std::to_string(static_cast<long long>(time)) + ";";
  }
  return s;
}

void SaveSync::after_frame() {
  if (!g_loaded || g_refused) return;
  const std::string now = signature();
  if (now == written_) return;
  written_ = now;
  sync_now();
}

void SaveSync::sync_now() {
  if (!g_loaded || g_refused) return;
  if (g_in_flight) {
    g_again = true;
    return;
  }
  start_write();
}

}  // namespace ny::web
