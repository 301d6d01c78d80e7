// Kills a process that saves through the game's store at random moments, while a second
// process reads the same file and holds its lock at random moments, and checks after every kill
// that the file is whole and holds every change the killed process saw reach it.
//
//   store_kill_run [--kills N] [--store FILE] [--seed S]
//
// Each round, a writer process opens the store as the game does and saves a numbered set of
// values once a frame (a counter and three values that follow from it, as one commit), telling
// the parent over a pipe each number it saw committed. A meddler process opens the file with
// SQLite of its own and, at random, reads every row or holds an exclusive lock for up to 0.4 s
// (longer than a frame's save waits). After 5 to 80 ms the writer gets SIGKILL. Then the file
// must pass SQLite's integrity check, hold one consistent set of values (never half of one
// commit and half of another) and a counter no lower than the last one reported committed; a
// fresh open through the store must read the same counter and keep no file aside. Prints one
// line of totals; the exit code is 1 when anything was corrupt or lost (the file is then kept).
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"

namespace fs = std::filesystem;

namespace {

// The values of commit k: one set, written together.
int day_of(int k) { return k % 5 + 1; }
float sens_of(int k) { return static_cast<float>(k % 1000) * 0.5f; }
std::string note_of(int k) {
  std::string s = "n";
  s += std::to_string(k);
  return s;
}

[[noreturn]] void run_writer(const std::string& path, int report_fd) {
  ny::set_log_to_stderr(false);
  ny::PrefStore store(path);
  int k = store.get_int("Serial", 0);
  for (;;) {
    ++k;
    store.set_int("Serial", k);
    store.set_int("Day", day_of(k));
    store.set_float("looksens", sens_of(k));
    store.set_string("note", note_of(k));
    store.save();
    store.end_frame();
    if (!store.has_unwritten_changes()) {
      // Every change so far is in the file: k is committed.
      if (write(report_fd, &k, sizeof k) != sizeof k) _exit(3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

[[noreturn]] void run_meddler(const std::string& path, unsigned seed) {
  std::mt19937 rng(seed);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 30));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      continue;
    }
    sqlite3_busy_timeout(db, 50);
    if (rng() % 2 == 0) {
      sqlite3_exec(db, "SELECT * FROM prefs", nullptr, nullptr, nullptr);
    } else if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 400));
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
  }
}

struct Check {
  bool whole = false;  // integrity check passed and one consistent set of values
  int serial = 0;      // the counter the file holds
  std::string why;     // what was wrong
};

// Reads the file with SQLite directly, as a second opinion on what the store wrote.
Check check_file(const std::string& path) {
  Check c;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    c.why = "cannot open";
    sqlite3_close(db);
    return c;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  std::string integrity;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (integrity != "ok") {
    c.why = "integrity check: ";
    c.why += integrity;
    sqlite3_close(db);
    return c;
  }
  sqlite3_close(db);
  // The values as the game reads them.
  ny::PrefStore store(path);
  c.serial = store.get_int("Serial", 0);
  if (c.serial == 0) {
    c.whole = true;  // nothing committed yet
    return c;
  }
  const bool consistent = store.get_int("Day") == day_of(c.serial) &&
                          store.get_float("looksens") == sens_of(c.serial) &&
                          store.get_string("note") == note_of(c.serial);
  if (!consistent) {
    c.why = "values of different commits side by side (Serial ";
    c.why += std::to_string(c.serial);
    c.why += ", Day ";
    c.why += std::to_string(store.get_int("Day"));
    c.why += ", note ";
    c.why += store.get_string("note");
    c.why += ")";
    return c;
  }
  c.whole = true;
  return c;
}

bool kept_aside(const std::string& path) {
  const fs::path p(path);
  for (const auto& e : fs::directory_iterator(p.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(p.filename().string()) && name != p.filename().string() &&
        !name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal"))
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli("Kills a process saving through the game's store and checks the file after each");
  int kills = 1000;
  std::string path;
  unsigned seed = 1;
  cli.add_option("--kills", kills, "How many kills")->check(CLI::Range(1, 1000000));
  cli.add_option("--store", path, "The store file (default: a new one in the temporary folder)");
  cli.add_option("--seed", seed, "Seed of the kill moments and the meddler");
  CLI11_PARSE(cli, argc, argv);
  fs::path made;  // the folder made for a default store, removed at the end
  if (path.empty()) {
    const fs::path dir =
        fs::temp_directory_path() / ("ny_store_kill_run_" + std::to_string(getpid()));
    fs::create_directories(dir);
    path = (dir / "store.sqlite").string();
    made = dir;
  }
  ny::set_log_to_stderr(false);
  std::mt19937 rng(seed);
  int corrupt = 0, lost = 0, committed_rounds = 0;
  long committed_values = 0;
  int last_committed = 0;
  for (int round = 0; round < kills; ++round) {
    int fds[2];
    if (pipe(fds) != 0) {
      std::perror("pipe");
      return 2;
    }
    const pid_t writer = fork();
    if (writer == 0) {
      close(fds[0]);
      run_writer(path, fds[1]);
    }
    close(fds[1]);
    const pid_t meddler = fork();
    if (meddler == 0) run_meddler(path, seed * 7919u + static_cast<unsigned>(round));

    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 76));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    kill(meddler, SIGKILL);
    waitpid(meddler, nullptr, 0);

    // What the writer saw committed before it died.
    int k = 0, reported = 0;
    while (read(fds[0], &k, sizeof k) == sizeof k) reported = k;
    close(fds[0]);
    if (reported > 0) {
      ++committed_rounds;
      committed_values += reported - last_committed;
      last_committed = reported;
    }

    const Check c = check_file(path);
    if (!c.whole) {
      ++corrupt;
      std::fprintf(stderr, "kill %d: the store is damaged: %s\n", round + 1, c.why.c_str());
    } else if (c.serial < last_committed) {
      ++lost;
      std::fprintf(stderr, "kill %d: commit %d was reported, the file holds %d\n", round + 1,
                   last_committed, c.serial);
    }
    if (kept_aside(path)) {
      ++lost;
      std::fprintf(stderr, "kill %d: the store kept the file aside as unusable\n", round + 1);
      break;
    }
    last_committed = std::max(last_committed, c.serial);
  }
  std::printf(
      "store kill run: %d kills, %d with commits, %ld committed sets of values; %d corrupt, %d "
      "lost (%s)\n",
      kills, committed_rounds, committed_values, corrupt, lost,
      made.empty() ? path.c_str() : "a store in the temporary folder");
  const bool ok = corrupt == 0 && lost == 0;
  std::error_code ec;
  if (!made.empty() && ok) fs::remove_all(made, ec);  // a failed run's file is kept to look at
  return ok ? 0 : 1;
}
