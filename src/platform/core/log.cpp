/*
 * Filters each log line by level, writes it to stderr and hands it to the open captures. The level
 * and the stderr switch are atomics read without a lock, while the list of captures is shared
 * under one mutex. A capture joins that list when constructed and leaves it when destroyed, and
 * keeps its entries under a mutex of its own. Logging takes the list mutex first and then a
 * capture's mutex; the readers take only the latter.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace ny {

namespace {

std::atomic<int> g_level{0};
std::atomic<bool> g_stderr{true};

// Built on first use, so a line logged while other globals are still being constructed finds it
// ready. Hold it for every access to captures().
std::mutex& capture_mutex() {
  static std::mutex m;
  return m;
}

std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> c;
  return c;
}

}  // namespace

struct LogCapture::Impl {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

const char* log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the enum, for instance one cast from an integer.
  return "info";
}

void log_line(LogLevel level, std::string_view text) {
  // With the level at Warning (1), an info line (0) stops here, before any text is built or lock
  // taken.
  if (static_cast<int>(level) < g_level.load(std::memory_order_relaxed)) return;
  if (g_stderr.load(std::memory_order_relaxed)) {
    // One fwrite per line so that lines from several threads never interleave.
    std::string line;
    // The longest prefix, "[warning] ", takes 10 characters and the newline one more, so 12 spare
    // bytes avoid a second allocation.
    line.reserve(text.size() + 12);
    line += '[';
    line += log_level_name(level);
    line += "] ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // Held across the whole loop, so no capture can be destroyed between being found in the list and
  // receiving the line.
  std::lock_guard lock(capture_mutex());
  for (LogCapture* c : captures()) c->add(level, text);
}

void log_info(std::string_view text) { log_line(LogLevel::Info, text); }
void log_warning(std::string_view text) { log_line(LogLevel::Warning, text); }
void log_error(std::string_view text) { log_line(LogLevel::Error, text); }

void set_log_level(LogLevel level) { g_level.store(static_cast<int>(level)); }
LogLevel log_level() { return static_cast<LogLevel>(g_level.load()); }
void set_log_to_stderr(bool on) { g_stderr.store(on); }

// On false, out keeps its earlier value. The match is exact, so "Info" is refused.
bool parse_log_level(std::string_view text, LogLevel& out) {
  if (text == "info")
    out = LogLevel::Info;
  else if (text == "warning")
    out = LogLevel::Warning;
  else if (text == "error")
    out = LogLevel::Error;
  else
    return false;
  return true;
}

LogCapture::LogCapture() : impl_(new Impl) {
  std::lock_guard lock(capture_mutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  {
    // Waits for a log_line in progress; once this block ends no thread can reach the capture, and
    // impl_ can be deleted.
    std::lock_guard lock(capture_mutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  delete impl_;
}

void LogCapture::add(LogLevel level, std::string_view text) {
  std::lock_guard lock(impl_->mutex);
  impl_->entries.push_back({level, std::string(text)});
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(impl_->mutex);
  // The copy is made under the lock, so the caller can walk it while other threads go on logging.
  return impl_->entries;
}

std::vector<std::string> LogCapture::lines(LogLevel level) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> out;
  for (const auto& e : impl_->entries)
    if (e.level == level) out.push_back(e.text);
  return out;
}

// Counts lines, not matches: a needle found twice in one text adds one. An empty needle matches
// every line of the level.
int LogCapture::count(LogLevel level, std::string_view needle) const {
  std::lock_guard lock(impl_->mutex);
  int n = 0;
  for (const auto& e : impl_->entries)
    if (e.level == level && e.text.find(needle) != std::string::npos) ++n;
  return n;
}

bool LogCapture::contains(std::string_view needle) const {
  std::lock_guard lock(impl_->mutex);
  for (const auto& e : impl_->entries)
    if (e.text.find(needle) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->entries.clear();
}

}  // namespace ny
