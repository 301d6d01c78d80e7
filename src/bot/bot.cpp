/*
 * Runs once a frame as an event source: the window's own events go through first, then the time
 * since the last pump is booked, and only then does the mind take its step. The figures it gathers
 * feed the report.
 */
#include "bot/bot.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "bot/mind.h"
#include "platform/app/app.h"

namespace ny::bot {

Bot::Bot(App& app, BotOptions options, EventSource* inner)
    : app_(app), inner_(inner), mind_(std::make_unique<Mind>(app, options)) {}

Bot::~Bot() = default;

void Bot::pump() {
  if (inner_) inner_->pump();
  Mind& m = *mind_;
  const auto now = std::chrono::steady_clock::now();
  if (m.timing) {
    const double ms = std::chrono::duration<double, std::milli>(now - m.last_pump).count();
    // Ten microseconds a bucket: a 5 ms frame falls in bucket 500, and 50 ms or longer all land in
    // the last, 5000.
    ++m.frame_buckets[std::min(Mind::kBuckets - 1, static_cast<std::size_t>(ms * 100.0))];
    ++m.frames_timed;
    m.frame_ms_max = std::max(m.frame_ms_max, ms);
  }
  m.last_pump = now;
  m.timing = true;
  if (m.report.rss_kb_after_first_minute == 0 && app_.world().time().unscaled_time >= 60.0) {
    m.report.rss_kb_after_first_minute = resident_kb();
    m.report.heap_kb_after_first_minute = heap_in_use_kb();
  }
  m.step(app_.world().time().unscaled_delta);
}

bool Bot::done() const { return mind_->ended; }

}  // namespace ny::bot
