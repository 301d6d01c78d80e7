// The bot: a player made of code. It plays whole runs through the input a player gives (keys,
// mouse motion, clicks on what is on screen), reading the scene as a player could: where the
// cards, the lock, the gate and the trains are, what stands between it and a train's eyes, how
// near the monster is, what the HUD says. It plans its walk on the navigation mesh.
//
// It is an event source: the frame asks it for this frame's input where it asks the window for
// its events (the window's own events come first when it plays in a window).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/engine.h"

namespace ny {

class App;

namespace bot {

struct BotOptions {
  // Stop once this many nights have ended (caught, escaped or lost); a run that ends starts a
  // new one from the menu. 0: play one run, to its escape or its loss.
  int nights = 0;
  std::uint64_t seed = 0;
  // A night that brings no card to the lock for this long (game seconds) is given up: the bot
  // is stuck, and the report says so.
  double stuck_after = 420;
  // Play with the on-screen touch controls (the stick, the look panel, the buttons) instead of
  // the keyboard and mouse; the scenes must show them (the program's --touch).
  bool touch = false;
  // A line a second of what the bot is doing (NIGHTYARD_BOT_TRACE=1).
  bool trace = false;
};

// One night as the bot played it.
struct NightRecord {
  int night = 0;            // the game's night counter, 1 to 5
  std::string outcome;      // "caught", "escaped", "lost" (caught on the last night), "stuck",
                            // "unfinished"
  double seconds = 0;       // game seconds from the start of play to its end
  int cards_delivered = 0;  // brought to the lock this night
  int shots = 0;
  int stuns = 0;      // times the monster was shot down for a while
  int sightings = 0;  // times a train turned into the monster
};

struct BotReport {
  std::uint64_t seed = 0;
  std::string outcome = "unfinished";  // of the last run: "escaped", "lost", "stuck", "unfinished"
  int runs = 0;                        // runs begun
  int escapes = 0;
  int night_reached = 0;
  double game_seconds = 0;       // played, summed over the nights
  double seconds_to_escape = 0;  // of the first escape, summed over its nights (0: none)
  int cards_delivered = 0;
  int shots = 0;
  int stuns = 0;
  int catches = 0;
  int sightings = 0;
  std::vector<NightRecord> nights;
  // Resident memory (kB) one simulated minute in and at the end (0 where it cannot be read):
  // a long run that keeps its memory shows the two close together.
  long rss_kb_after_first_minute = 0;
  long rss_kb_end = 0;
  // The allocator's bytes in use (kB), at the same two points: what a leak grows, without the
  // pages the allocator keeps or the kernel has yet to reclaim that make resident memory wander.
  long heap_kb_after_first_minute = 0;
  long heap_kb_end = 0;
  long frames = 0;
  double frame_ms_median = 0;
  double frame_ms_p95 = 0;
  double frame_ms_max = 0;
};

// Writes the report as JSON; false with the reason.
bool write_report(const BotReport& report, const std::string& path, std::string& error);
std::string report_json(const BotReport& report);

class Bot;
// After the bot's run: writes the report if a path is given and logs its outcome. The exit
// code: `code` (the program's own), else 6 when the report could not be written.
int finish_bot_run(const Bot& bot, const std::string& report_path, int code);

class Bot : public EventSource {
 public:
  // `inner`: the window's events, pumped first (null headless).
  Bot(App& app, BotOptions options, EventSource* inner = nullptr);
  ~Bot() override;
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  void pump() override;

  // Every night asked for has ended (the bot has asked the program to quit).
  bool done() const;
  // The report so far (the night in play counts as unfinished).
  BotReport report() const;

 private:
  struct Mind;
  App& app_;
  EventSource* inner_;
  std::unique_ptr<Mind> mind_;
};

}  // namespace bot
}  // namespace ny
