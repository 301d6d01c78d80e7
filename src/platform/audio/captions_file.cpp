/*
 * Reads captions by sound name from a JSON file and checks them entry by entry. An unreadable
 * file, a root that is not an object, or a missing or malformed table ends the reading with an
 * empty result. Other faults are collected while reading goes on, and a faulty caption is left
 * out, so the table returned may be partial.
 */
#include "platform/audio/captions_file.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/level/field_io.h"
#include "platform/level/library.h"

namespace ny {

std::map<std::string, std::string> read_captions_file(
    const std::string& file, const std::function<bool(const std::string&)>& clip_exists,
    std::vector<std::string>& errors) {
  std::map<std::string, std::string> table;
  const auto fault = [&](const std::string& pointer, const std::string& what) {
    errors.push_back(file + ": " + pointer + ": " + what);
  };
  const std::optional<nlohmann::json> read = read_json_file(file, file, errors);
  if (!read) return table;
  const nlohmann::json& j = *read;
  if (!j.is_object()) {
    fault("/", "expected an object with a \"captions\" table, found " + json_kind(j));
    return table;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string p = "/";
    // Keys are escaped because a '/' inside one would otherwise read as a further step of the
    // pointer.
    p += escape_pointer(it.key());
    if (it.key() == "comment") {
      if (!it->is_string()) fault(p, "expected a string, found " + json_kind(*it));
    } else if (it.key() != "captions") {
      fault(p, "unknown key \"" + it.key() + "\"");
    }
  }
  const auto captions = j.find("captions");
  if (captions == j.end()) {
    fault("/captions", "missing: the table of captions by sound name");
    return table;
  }
  if (!captions->is_object()) {
    fault("/captions",
          "expected an object of captions by sound name, found " + json_kind(*captions));
    return table;
  }
  for (auto it = captions->begin(); it != captions->end(); ++it) {
    std::string p = "/captions/";
    p += escape_pointer(it.key());
    if (!clip_exists(it.key())) {
      fault(p, "no sound named \"" + it.key() + "\"");
      continue;
    }
    if (!it->is_string()) {
      fault(p, "expected a string, found " + json_kind(*it));
      continue;
    }
    const std::string line = it->get<std::string>();
    bool control = false;
    // The byte must be unsigned: where char is signed, the bytes of accented letters in UTF-8 are
    // negative and would count as below 0x20.
    for (unsigned char c : line) control = control || c < 0x20 || c == 0x7f;
    // Catches both an empty string and one of spaces alone. In the length check that follows, 120
    // bytes pass and 121 do not.
    if (line.find_first_not_of(' ') == std::string::npos)
      fault(p, "an empty caption");
    else if (line.size() > kMaxCaptionBytes)
      fault(p, "a caption of " + std::to_string(line.size()) + " bytes, longer than the " +
                   std::to_string(kMaxCaptionBytes) + " the caption bar shows");
    else if (control)
      fault(p, "a caption is one line of text, without control characters");
    else
      table[it.key()] = line;
  }
  return table;
}

}  // namespace ny
