// What a test's log capture holds, as one text to search: each message on its own line, or with
// its level in front where the test checks the level too.
#pragma once

#include <string>

#include "platform/core/log.h"

namespace ny::test {

inline std::string log_text(const LogCapture& log) {
  std::string text;
  for (const LogEntry& e : log.entries()) text += e.text + "\n";
  return text;
}

inline std::string log_text_with_levels(const LogCapture& log) {
  std::string text;
  for (const LogEntry& e : log.entries())
    text += std::string(log_level_name(e.level)) + ": " + e.text + "\n";
  return text;
}

}  // namespace ny::test
