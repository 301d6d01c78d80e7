// The data folder's captions.json: the line shown for each captioned sound, by clip name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ny {

// Longest caption drawn in full on the caption bar (bytes of UTF-8).
inline constexpr std::size_t kMaxCaptionBytes = 120;

// Reads `file`; each fault is one line in `errors` ("file: /pointer: what is wrong") and the
// lines that are sound are returned. `clip_exists` says whether a sound of that name exists.
std::map<std::string, std::string> read_captions_file(
    const std::string& file, const std::function<bool(const std::string&)>& clip_exists,
    std::vector<std::string>& errors);

}  // namespace ny
