/*
 * Collects the device texts for the reports and brings the language into the server's vocabulary.
 * The facts come from a replaceable source or, when none is set, from the platform.
 * gather_static_data reads them once and moves them into the result.
 */
#include "telemetry/static_data.h"

#include <utility>

#include "platform/app/app_info.h"

namespace ny {

namespace {

// The position is the language's code, English being 10, so inserting or reordering names would
// shift the codes after it.
const char* const kNames[] = {"Afrikaans",
                              "Arabic",
                              "Basque",
                              "Belarusian",
                              "Bulgarian",
                              "Catalan",
                              "Chinese",
                              "Czech",
                              "Danish",
                              "Dutch",
                              "English",
                              "Estonian",
                              "Faroese",
                              "Finnish",
                              "French",
                              "German",
                              "Greek",
                              "Hebrew",
                              "Hungarian",
                              "Icelandic",
                              "Indonesian",
                              "Italian",
                              "Japanese",
                              "Korean",
                              "Latvian",
                              "Lithuanian",
                              "Norwegian",
                              "Polish",
                              "Portuguese",
                              "Romanian",
                              "Russian",
                              "SerboCroatian",
                              "Slovak",
                              "Slovenian",
                              "Spanish",
                              "Swedish",
                              "Thai",
                              "Turkish",
                              "Ukrainian",
                              "Vietnamese",
                              "ChineseSimplified",
                              "ChineseTraditional",
                              "Unknown"};

// A static inside the function is built on first use, so it is ready even if called during static
// initialisation. Reader and setter share this one object.
std::function<DeviceFacts()>& facts_source() {
  static std::function<DeviceFacts()> source;
  return source;
}

}  // namespace

const char* const* language_names() { return kNames; }
// The division works only on the array itself, not on the pointer language_names returns. It gives
// 43.
int language_name_count() { return static_cast<int>(sizeof kNames / sizeof kNames[0]); }

// The match is exact, including case: "English" passes through, "english" becomes "Unknown".
std::string reported_language(const std::string& name) {
  for (const char* n : kNames)
    if (name == n) return name;
  return "Unknown";
}

DeviceFacts read_device_facts() {
  // An empty function tests false, which is how clearing the source brings the platform's values
  // back.
  if (facts_source()) return facts_source()();
  return {app::version(), app::device_identifier(), app::device_model(), app::system_language()};
}

void set_device_facts_source(std::function<DeviceFacts()> source) {
  facts_source() = std::move(source);
}

// The store goes in as its number, so GOOGLE_PLAY becomes the text "2". The language is the one
// fact not moved, as it is only compared with the known names.
StaticData gather_static_data(STORE store) {
  DeviceFacts facts = read_device_facts();
  return StaticData(static_cast<int>(store), std::move(facts.appVersion),
                    std::move(facts.deviceUniqueIdentifier), std::move(facts.deviceModel),
                    reported_language(facts.systemLanguage));
}

}  // namespace ny
