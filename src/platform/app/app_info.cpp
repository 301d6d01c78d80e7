/*
 * Answers questions about the program and its device (version, language, identifier, model) and
 * carries out small requests such as opening a link, buzzing or quitting. State set from outside
 * (the folder, the link opener, the vibrator, the reason saves are refused) sits in function-local
 * statics behind accessor functions, and each setter simply replaces the previous value. The
 * folder should be set before the identifier is asked for, since an empty one means the working
 * directory. Quitting only raises a flag, which others have to poll.
 */
#include "platform/app/app_info.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/log.h"

extern char** environ;

namespace ny::app {

namespace {

// A static inside a function is built on first use, so a call made during another file's static
// initialisation still finds a constructed string.
std::string& dir_storage() {
  static std::string d;
  return d;
}

std::function<bool(const std::string&)>& opener() {
  static std::function<bool(const std::string&)> o;
  return o;
}

// Atomic, so that one thread can ask to quit while another polls.
std::atomic<bool> g_quit{false};

// One row of the language table. Codes are lower case because the lookup folds its input before
// comparing; "zh" has no row, as its name depends on the region.
struct LangCode {
  const char* code;
  const char* name;
};

// ISO 639-1 codes of the languages the game's reports can name.
const LangCode kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},
    {"be", "Belarusian"},    {"bg", "Bulgarian"},     {"ca", "Catalan"},
    {"cs", "Czech"},         {"da", "Danish"},        {"nl", "Dutch"},
    {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},
    {"el", "Greek"},         {"he", "Hebrew"},        {"iw", "Hebrew"},
    {"hu", "Hungarian"},     {"is", "Icelandic"},     {"id", "Indonesian"},
    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},
    {"no", "Norwegian"},     {"nb", "Norwegian"},     {"nn", "Norwegian"},
    {"pl", "Polish"},        {"pt", "Portuguese"},    {"ro", "Romanian"},
    {"ru", "Russian"},       {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},
    {"sl", "Slovenian"},     {"es", "Spanish"},       {"sv", "Swedish"},
    {"th", "Thai"},          {"tr", "Turkish"},       {"uk", "Ukrainian"},
    {"vi", "Vietnamese"},
};

// Gives an empty text when the file cannot be read, so callers need only one test for "nothing
// there". Trailing white space goes too, such as the '\r' of a CRLF line.
std::string read_first_line(const char* path) {
  const FileRead file = read_file_capped(path, file_caps::kOneLine, "a one-line file");
  std::string line = file.ok() ? file.bytes.substr(0, file.bytes.find('\n')) : std::string();
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

}  // namespace

std::string version() { return NY_VERSION; }

// Chinese is settled by region first, then the table is searched, and a code in neither gives
// "Unknown". For example "zh_TW.UTF-8" is cut to "zh_TW", split into "zh" and "TW", and gives
// "ChineseTraditional"; "pt" has no region and gives "Portuguese".
std::string language_name_for_locale(std::string_view locale) {
  // "de_DE.UTF-8@euro" -> language "de", region "DE".
  const auto cut = locale.find_first_of(".@");
  std::string_view base = locale.substr(0, cut);
  const auto sep = base.find_first_of("_-");
  std::string lang(base.substr(0, sep));
  std::string region(sep == std::string_view::npos ? "" : base.substr(sep + 1));
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (lang == "zh") {
    if (region == "CN" || region == "SG" || region == "HANS") return "ChineseSimplified";
    if (region == "TW" || region == "HK" || region == "MO" || region == "HANT")
      return "ChineseTraditional";
    return "Chinese";
  }
  for (const auto& l : kLanguages)
    if (lang == l.code) return l.name;
  return "Unknown";
}

// The first variable that is set and not empty decides, even when its language is unknown:
// LC_ALL=C gives "Unknown" although LANG may name a language.
std::string system_language() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return language_name_for_locale(v);
  }
  return "Unknown";
}

void set_state_dir(std::string dir) { dir_storage() = std::move(dir); }
const std::string& state_dir() { return dir_storage(); }

std::string device_identifier() {
  static std::string cached;
  static std::string cached_dir;
  namespace fs = std::filesystem;
  const std::string dir = dir_storage();
  // The cache holds for one folder only, so a call after set_state_dir() with another folder reads
  // that folder's file.
  if (!cached.empty() && cached_dir == dir) return cached;
  const fs::path file = fs::path(dir.empty() ? "." : dir) / "device-id";
  clear_stale_side_files(file.string());
  std::string id = read_first_line(file.c_str());
  // Exactly the form written below: 32 lower-case hex digits. A missing, cut or edited file fails
  // this test and gets a new identifier.
  const bool valid =
      id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!valid) {
    std::random_device rd;
    std::ostringstream os;
    // Four 32-bit values of eight digits each make the 32 characters; the ninth byte of the buffer
    // is the terminating null.
    for (int i = 0; i < 4; ++i) {
      char buf[9];
      std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
      os << buf;
    }
    id = os.str();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string why;
    if (!replace_file(file.string(), id + "\n", why))
      log_warning("device identifier could not be kept: " + why);
  }
  // Cached even if the write failed, so the identifier stays the same for the rest of the run.
  cached = id;
  cached_dir = dir;
  return id;
}

std::string device_model() {
  std::string vendor = read_first_line("/sys/devices/virtual/dmi/id/sys_vendor");
  std::string product = read_first_line("/sys/devices/virtual/dmi/id/product_name");
  std::string model = vendor;
  // The space is added only when there is a vendor to separate from. With neither text, uname()
  // supplies something like "Linux x86_64".
  if (!product.empty()) model += (model.empty() ? "" : " ") + product;
  if (model.empty()) {
    utsname u{};
    if (uname(&u) == 0)
      model = std::string(u.sysname) + " " + u.machine;
    else
      model = "Linux PC";
  }
  return model;
}

bool link_is_openable(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  std::size_t rest;
  if (starts("https://"))
    rest = 8;
  else if (starts("http://"))
    rest = 7;
  else
    return false;
  if (rest >= url.size() || url[rest] == '/') return false;  // no host
  // The cast matters where char is signed: bytes above 0x7f would otherwise be negative and count
  // as controls.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f) return false;  // spaces, controls
  return true;
}

void set_link_opener(std::function<bool(const std::string&)> o) { opener() = std::move(o); }

bool open_link(std::string_view url) {
  // Checked before the replacement opener too, so a handler put in by set_link_opener() receives
  // only addresses that passed.
  if (!link_is_openable(url)) {
    log_warning("open link refused: \"" + std::string(url) + "\" is not an http or https address");
    return false;
  }
  const std::string u(url);
  if (opener()) return opener()(u);
#ifdef __EMSCRIPTEN__
  log_warning("open link: nothing opens links in this build: " + u);
  return false;
#else
  // xdg-open gets the address as one argument; no shell ever sees it.
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(u.c_str()), nullptr};
  // Success means only that the launcher started; whether a browser then showed the page is not
  // known here.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log_warning("open link: no browser could be started for " + u);
    return false;
  }
  log_info("opening link: " + u);
  // Waiting on a detached thread keeps the caller from stalling until the launcher ends; pid is
  // captured by value because this function returns first.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reap the launcher
  return true;
#endif
}

namespace {
std::string& refused_storage() {
  static std::string why;
  return why;
}
}  // namespace

namespace {
std::function<void(int)>& vibrator() {
  static std::function<void(int)> v;
  return v;
}
}  // namespace

void vibrate(int milliseconds) {
  // Without a handler, or for a length of zero or less, nothing happens.
  if (vibrator() && milliseconds > 0) vibrator()(milliseconds);
}
void set_vibrator(std::function<void(int)> v) { vibrator() = std::move(v); }

void set_saves_refused(std::string why) { refused_storage() = std::move(why); }
const std::string& saves_refused() { return refused_storage(); }

// The flag stays raised until reset_quit(), so every poll after a quit sees it.
void quit() { g_quit = true; }
bool quit_requested() { return g_quit; }
void reset_quit() { g_quit = false; }

}  // namespace ny::app
