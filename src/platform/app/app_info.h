// What the game may ask about the application and the device, and the few things it may ask
// the application to do (open a link, quit).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ny {

namespace app {

std::string version();
// The system language's name as the game reports it ("English", "German", ..., "Unknown"),
// from the locale environment (LC_ALL, LC_MESSAGES, LANG).
std::string system_language();
// Maps a locale text such as "de_DE.UTF-8" or "pt" to its language name.
std::string language_name_for_locale(std::string_view locale);
// A random identifier made on first use and kept in `dir`/device-id from then on.
std::string device_identifier();
std::string device_model();
// Where the device identifier is kept (the store's folder); set by the program at start.
void set_state_dir(std::string dir);
const std::string& state_dir();

// Opens an http or https address in the desktop's browser, started without a shell. Anything
// else is refused with a warning line. Returns true when a browser was asked to open it.
bool open_link(std::string_view url);
// Checks a link without opening it.
bool link_is_openable(std::string_view url);
// Headless runs and tests replace the opener (nothing is started then).
void set_link_opener(std::function<bool(const std::string&)> opener);

// Why the saved state cannot be kept at all in this run (a browser that keeps no data for the
// page); empty when it can. The window tells the player.
void set_saves_refused(std::string why);
const std::string& saves_refused();

// A short buzz of the device, where it has one and its host lets the game use it (a phone's
// browser); nothing elsewhere. The host that can puts its handler in.
void vibrate(int milliseconds);
void set_vibrator(std::function<void(int)> vibrator);

void quit();
bool quit_requested();
void reset_quit();

}  // namespace app

}  // namespace ny
