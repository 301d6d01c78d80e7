// The engine's log: info, warning and error lines to stderr as "[level] text", and to any
// capture a test has opened. Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ny {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

void log_info(std::string_view text);
void log_warning(std::string_view text);
void log_error(std::string_view text);
void log_line(LogLevel level, std::string_view text);

// Lines below this level are dropped (stderr and captures alike).
void set_log_level(LogLevel level);
LogLevel log_level();
// Parses "info", "warning" or "error"; false on anything else.
bool parse_log_level(std::string_view text, LogLevel& out);
// Turns stderr output off (captures still see every line); tests use it to keep output short.
void set_log_to_stderr(bool on);

struct LogEntry {
  LogLevel level;
  std::string text;
};

// Collects every line logged while it is alive. Captures nest; each sees all lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  std::vector<std::string> lines(LogLevel level) const;  // texts of one level only
  // Number of lines of this level whose text contains `needle`.
  int count(LogLevel level, std::string_view needle) const;
  bool contains(std::string_view needle) const;  // any level
  void clear();

 private:
  friend void log_line(LogLevel, std::string_view);
  void add(LogLevel level, std::string_view text);
  struct Impl;
  Impl* impl_;
};

const char* log_level_name(LogLevel level);

}  // namespace ny
