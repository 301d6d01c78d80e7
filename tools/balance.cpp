// balance: lets the bot play one run on each of many seeds and prints what the level data makes
// of them: how often it escapes, how long an escape takes, how often it is caught.
//
//   build/balance [--seeds 100] [--first 1] [--jobs N] [--nightyard PATH] [--touch] [--list]
//
// Each run is its own nightyard process (`--headless --bot --seed S --report ...`) with a store
// of its own, several at a time; the figures come from the reports.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

// Starts one game process per seed, keeps up to the job limit alive at once, and turns their JSON
// reports into totals and rates. The main loop alternates between filling free slots and waiting
// for a child to end; the child's pid leads back to the run it belongs to. Exit codes and parsed
// reports stay in the run records until no more children are awaited. The records are then read in
// seed order, so the printed lines do not depend on which process ended first.
extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
  long seed = 0;
  pid_t pid = -1;
  fs::path dir;
  // Stays -1 for a run that never started, was not collected, or did not exit normally, so any
  // nonzero value counts as failed.
  int code = -1;
  nlohmann::json report;
};

pid_t start(const std::string& program, Run& run, bool touch) {
  // The folder must exist before the spawn: O_CREAT makes the log file but not its parent
  // directories.
  fs::create_directories(run.dir);
  const std::string seed = std::to_string(run.seed);
  const std::string store = (run.dir / "prefs.sqlite").string();
  const std::string report = (run.dir / "report.json").string();
  const std::string log = (run.dir / "log.txt").string();
  std::vector<std::string> args = {program, "--headless",  "--bot",  "--seed",
                                   seed,    "--store",     store,    "--report",
                                   report,  "--log-level", "warning"};
  if (touch) args.push_back("--touch");
  std::vector<char*> argv;
  // These pointers refer to the strings inside args, so args must not grow or change from here
  // until the spawn; that is why the optional flag is added earlier.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Order matters: descriptor 1 is already the log when 2 is duplicated from it, so both streams
  // share one file and one offset.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// Takes a copy because it sorts. For 10, 20, 40, 100 it averages the middle two and gives 30; an
// empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string default_program() {
  std::error_code ec;
  // On Linux this link names the running executable, so build/balance finds build/nightyard
  // whatever the working directory is.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("nightyard") : (self.parent_path() / "nightyard").string();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Plays the bot on many seeds and prints the escape rate and catches per night"};
  long seeds = 100, first = 1;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::string program = default_program();
  bool list = false, touch = false;
  cli.add_option("--seeds", seeds, "How many seeds")->check(CLI::Range(1L, 100000L));
  cli.add_option("--first", first, "The first seed")->check(CLI::NonNegativeNumber);
  cli.add_option("--jobs", jobs, "Runs at a time")->check(CLI::Range(1u, 256u));
  cli.add_option("--nightyard", program, "The game program");
  cli.add_flag("--list", list, "A line per seed");
  cli.add_flag("--touch", touch, "The bot plays with the on-screen touch controls");
  CLI11_PARSE(cli, argc, argv);
  if (!fs::exists(program)) {
    std::fprintf(stderr, "balance: no game program at %s (--nightyard PATH)\n", program.c_str());
    return 2;
  }
  // The process id keeps the folders of simultaneous balance processes apart.
  const fs::path work = fs::temp_directory_path() / ("ny_balance_" + std::to_string(getpid()));
  // Sized once and never resized, because the running map holds pointers to its elements.
  std::vector<Run> runs(static_cast<std::size_t>(seeds));
  for (long i = 0; i < seeds; ++i) {
    runs[static_cast<std::size_t>(i)].seed = first + i;
    runs[static_cast<std::size_t>(i)].dir = work / std::to_string(first + i);
  }
  std::map<pid_t, Run*> running;
  std::size_t next = 0, finished = 0;
  while (finished < runs.size()) {
    while (running.size() < jobs && next < runs.size()) {
      Run& r = runs[next++];
      r.pid = start(program, r, touch);
      if (r.pid < 0) {
        std::fprintf(stderr, "balance: cannot start %s\n", program.c_str());
        // No child will ever be reaped for this run, so it is counted as finished here.
        ++finished;
        continue;
      }
      running[r.pid] = &r;
    }
    if (running.empty()) break;
    int status = 0;
    // Waits for whichever child ends first, so one slow seed does not hold up the other slots.
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    auto it = running.find(done);
    if (it == running.end()) continue;
    Run& r = *it->second;
    running.erase(it);
    ++finished;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(r.dir / "report.json");
    // With exceptions off, a missing or malformed report yields a discarded value, which the tally
    // below counts as a failure.
    r.report = nlohmann::json::parse(in, nullptr, false);
  }

  int played = 0, escapes = 0, lost = 0, stuck = 0, failed = 0, nights = 0, catches = 0, shots = 0,
      stuns = 0;
  std::vector<double> escape_times;
  std::map<int, int> escape_night;
  for (const Run& r : runs) {
    if (r.code != 0 || r.report.is_discarded() || !r.report.is_object()) {
      ++failed;
      std::fprintf(stderr, "seed %ld: the run failed (exit %d); its log: %s\n", r.seed, r.code,
                   (r.dir / "log.txt").c_str());
      continue;
    }
    ++played;
    const auto& j = r.report;
    const std::string outcome = j.value("outcome", "");
    if (outcome == "escaped") {
      ++escapes;
      escape_times.push_back(j.value("seconds_to_escape", 0.0));
      ++escape_night[j.value("night_reached", 0)];
    } else if (outcome == "lost") {
      ++lost;
    } else {
      // Takes every other outcome, including a report that has none.
      ++stuck;
    }
    nights += static_cast<int>(j["nights"].size());
    catches += j.value("catches", 0);
    shots += j.value("shots", 0);
    stuns += j.value("stuns", 0);
    if (list)
      std::printf("seed %ld: %s on night %d, %d card(s), %d catch(es), %d shot(s), %.0f s\n",
                  r.seed, outcome.c_str(), j.value("night_reached", 0),
                  j.value("cards_delivered", 0), j.value("catches", 0), j.value("shots", 0),
                  j.value("game_seconds", 0.0));
  }
  std::printf("seeds %ld to %ld: %d played", first, first + seeds - 1, played);
  if (failed) std::printf(", %d failed", failed);
  std::printf("\n");
  if (played == 0) return 1;
  std::printf("escape rate          %.0f %% (%d escaped, %d lost on the last night, %d stuck)\n",
              100.0 * escapes / played, escapes, lost, stuck);
  std::printf("median time to escape %.0f s (over the nights of the run, game time)\n",
              median(escape_times));
  std::printf("escaped on night     ");
  for (const auto& [night, n] : escape_night) std::printf(" %d: %d ", night, n);
  std::printf("\n");
  // Pooled over all nights, not averaged per run: 6 catches over 4 nights print 1.50.
  std::printf("catches per night    %.2f (%d catches over %d nights)\n",
              nights ? static_cast<double>(catches) / nights : 0.0, catches, nights);
  std::printf("shots per run        %.2f, the monster stunned %d time(s)\n",
              static_cast<double>(shots) / played, stuns);
  std::error_code ec;
  fs::remove_all(work, ec);
  return failed ? 1 : 0;
}
