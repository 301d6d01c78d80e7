/*
 * Turns what the bot's mind has counted into a report, writes it as JSON and settles the exit code
 * of the run. finish_bot_run drives this: Bot::report copies the live counters and adds memory and
 * frame figures, report_json lays the copy out, and write_report stores it. Taking a report leaves
 * the mind's own counters alone, so it also works in the middle of a night.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "bot/mind.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <nlohmann/json.hpp>

#include "platform/app/app_info.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace ny::bot {

// This process's resident memory in kB, 0 where /proc cannot say.
long resident_kb() {
  const FileRead statm = read_file_capped("/proc/self/statm", file_caps::kOneLine, "a /proc file");
  long pages = 0, resident = 0;
  // Both fields must parse, as the second one, the resident count, is the one used.
  if (!statm.ok() || std::sscanf(statm.bytes.c_str(), "%ld %ld", &pages, &resident) != 2) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  // The file counts in pages: with 4096-byte pages, 2500 resident ones give 2500 * 4 = 10000 kB.
  return page > 0 ? resident * (page / 1024) : 0;
}

// The heap's bytes in use in kB (small blocks and mapped large ones), 0 where the C library
// cannot say.
long heap_in_use_kb() {
#if defined(__GLIBC__)
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
#else
  return 0;
#endif
}

BotReport Bot::report() const {
  const Mind& m = *mind_;
  BotReport r = m.report;
  // close_night adds a night to the list and its seconds to the total, so an open one is in
  // neither yet. It goes into the copy only, or closing it later would count it twice.
  if (m.night_open) {
    NightRecord n = m.night;
    n.outcome = "unfinished";
    r.nights.push_back(n);
    r.game_seconds += n.seconds;
  }
  r.rss_kb_end = resident_kb();
  r.heap_kb_end = heap_in_use_kb();
  r.frames = m.frames_timed;
  // The middle of the bucket where the share is reached.
  auto share = [&](double q) {
    // With 200 frames timed, a share of 0.5 gives 100, so the bucket holding the 101st frame is
    // chosen; bucket 1650 reads as 16.505 ms.
    const long goal = static_cast<long>(q * static_cast<double>(m.frames_timed));
    long seen = 0;
    for (std::size_t i = 0; i < Mind::kBuckets; ++i) {
      seen += m.frame_buckets[i];
      if (seen > goal) return (static_cast<double>(i) + 0.5) / 100.0;
    }
    return m.frame_ms_max;
  };
  if (m.frames_timed > 0) {
    r.frame_ms_median = share(0.5);
    r.frame_ms_p95 = share(0.95);
    r.frame_ms_max = m.frame_ms_max;
  }
  return r;
}

std::string report_json(const BotReport& r) {
  nlohmann::ordered_json j;
  j["seed"] = r.seed;
  j["outcome"] = r.outcome;
  j["runs"] = r.runs;
  j["escapes"] = r.escapes;
  j["night_reached"] = r.night_reached;
  j["game_seconds"] = r.game_seconds;
  j["seconds_to_escape"] = r.seconds_to_escape;
  j["cards_delivered"] = r.cards_delivered;
  j["shots"] = r.shots;
  j["stuns"] = r.stuns;
  j["catches"] = r.catches;
  j["sightings"] = r.sightings;
  // This reference points into j, whose ordered storage may move when keys are added, so the
  // nights are filled before the next key.
  auto& nights = j["nights"] = nlohmann::ordered_json::array();
  for (const NightRecord& n : r.nights) {
    nlohmann::ordered_json o;
    o["night"] = n.night;
    o["outcome"] = n.outcome;
    o["seconds"] = n.seconds;
    o["cards_delivered"] = n.cards_delivered;
    o["shots"] = n.shots;
    o["stuns"] = n.stuns;
    o["sightings"] = n.sightings;
    nights.push_back(std::move(o));
  }
  j["rss_kb_after_first_minute"] = r.rss_kb_after_first_minute;
  j["heap_kb_after_first_minute"] = r.heap_kb_after_first_minute;
  j["heap_kb_end"] = r.heap_kb_end;
  j["rss_kb_end"] = r.rss_kb_end;
  j["heap_kb_after_first_minute"] = r.heap_kb_after_first_minute;
  j["heap_kb_end"] = r.heap_kb_end;
  j["frames"] = r.frames;
  j["frame_ms"] = {{"median", r.frame_ms_median}, {"p95", r.frame_ms_p95}, {"max", r.frame_ms_max}};
  return j.dump(2) + "\n";
}

bool write_report(const BotReport& report, const std::string& path, std::string& error) {
  return write_output(path, report_json(report), error);
}

int finish_bot_run(const Bot& bot, const std::string& report_path, int code) {
  const BotReport r = bot.report();
  if (!bot.done()) log_info("bot: stopped before the end (" + r.outcome + ")");
  if (report_path.empty()) return code;
  std::string error;
  if (!write_report(r, report_path, error)) {
    log_error("bot report: " + error);
    // A state not saved is already said in the log; the lost report is the one only the exit
    // code can tell a script about.
    if (code == kExitNotSaved)
      log_error("bot report: the run's state did not reach the store either; exiting with 6");
    // An earlier failure with another code keeps that code; only success or an unsaved state
    // becomes 6.
    return code == 0 || code == kExitNotSaved ? 6 : code;
  }
  log_info("bot report written: " + report_path);
  return code;
}

}  // namespace ny::bot
