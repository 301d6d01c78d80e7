// The heaviest save burst of the game (a key-card pick-up: 17 ints, each set and saved) through
// PrefStore and its frame end, against the same 17 upserts in one hand-written SQLite transaction
// on a file with the same table and pragmas. Both run in turn in one process, on files in one
// folder, so the disk and its sync cost are shared; the figures are medians.
//
//   bench_store_burst [--dir DIR] [--reps N] [--seconds S]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kKeys[] = {"Red",       "Orange",   "Yellow",  "Green",   "Cyan",
                             "Blue",      "Purple",   "Pink",    "RedKey",  "OrangeKey",
                             "YellowKey", "GreenKey", "CyanKey", "BlueKey", "PurpleKey",
                             "PinkKey",   "KeyInHand"};

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[i];
}

bool exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}

// The baseline: what a careful hand-written writer does, statement prepared once.
class RawWriter {
 public:
  explicit RawWriter(const std::string& path) {
    ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && exec(db_, "PRAGMA journal_mode=WAL") &&
          exec(db_, "PRAGMA synchronous=FULL") &&
          exec(db_,
               "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL "
               "CHECK(kind IN ('int','float','string')), value)") &&
          sqlite3_prepare_v3(db_,
                             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON "
                             "CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = "
                             "excluded.value",
                             -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
  }
  ~RawWriter() {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  bool write(int value) {
    if (!exec(db_, "BEGIN IMMEDIATE")) return false;
    for (const char* key : kKeys) {
      sqlite3_bind_text(upsert_, 1, key, -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert_, 2, "int", 3, SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 3, value);
      const int rc = sqlite3_step(upsert_);
      sqlite3_reset(upsert_);
      if (rc != SQLITE_DONE) return false;
    }
    return exec(db_, "COMMIT");
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int reps = 3000;
  double seconds = 15.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--reps"))
      reps = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--seconds"))
      seconds = std::atof(argv[i + 1]);
  }
  bool own_dir = false;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/ny_store_burst_XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = tmpl;
    own_dir = true;
  }
  ny::set_log_to_stderr(true);

  std::vector<double> store_ms, raw_ms, bookkeeping_ms, paired_ratio;
  int last = 0;
  {
    ny::PrefStore store((fs::path(dir) / "store.sqlite").string());
    RawWriter raw((fs::path(dir) / "raw.sqlite").string());
    if (!store.file_open() || !raw.ok()) {
      std::fprintf(stderr, "cannot open the files in %s\n", dir.c_str());
      return 1;
    }
    const auto started = Clock::now();
    for (int rep = -20; rep < reps; ++rep) {  // the first 20 warm the caches and the log
      if (rep >= 0 && ms_since(started) > seconds * 1000.0) break;
      const int value = rep + 100;  // a new value each time, so every key really changes
      double s_ms = 0, r_ms = 0, b_ms = 0;
      auto run_store = [&] {
        const auto t0 = Clock::now();
        for (const char* key : kKeys) {
          store.set_int(key, value);
          store.save();
        }
        b_ms = ms_since(t0);
        store.end_frame();
        s_ms = ms_since(t0);
      };
      auto run_raw = [&] {
        const auto t0 = Clock::now();
        if (!raw.write(value)) std::fprintf(stderr, "raw write failed\n");
        r_ms = ms_since(t0);
      };
      // Alternate the order so that neither side always follows the other's sync.
      if (rep % 2) {
        run_store();
        run_raw();
      } else {
        run_raw();
        run_store();
      }
      if (rep < 0) continue;
      store_ms.push_back(s_ms);
      raw_ms.push_back(r_ms);
      bookkeeping_ms.push_back(b_ms);
      paired_ratio.push_back(s_ms / r_ms);
      last = value;
    }
    if (store.has_unwritten_changes()) std::fprintf(stderr, "store left changes unwritten\n");
  }
  {
    ny::PrefStore check((fs::path(dir) / "store.sqlite").string());
    if (check.get_int("KeyInHand") != last)
      std::fprintf(stderr, "store file does not hold the burst\n");
  }
  if (own_dir) fs::remove_all(dir);

  const double s_med = percentile(store_ms, 0.5), r_med = percentile(raw_ms, 0.5);
  std::printf("store burst: 17 set+save and end_frame vs one raw transaction of 17 upserts\n");
  std::printf("  repetitions           %zu\n", store_ms.size());
  std::printf("  store frame   median %.3f ms  p10 %.3f  p90 %.3f\n", s_med,
              percentile(store_ms, 0.1), percentile(store_ms, 0.9));
  std::printf("  raw SQLite    median %.3f ms  p10 %.3f  p90 %.3f\n", r_med,
              percentile(raw_ms, 0.1), percentile(raw_ms, 0.9));
  std::printf("  store bookkeeping (17 set+save, before the commit)  median %.4f ms\n",
              percentile(bookkeeping_ms, 0.5));
  std::printf("  ratio store/raw: of medians %.3f, median of pairs %.3f   (goal <= 1.2)\n",
              s_med / r_med, percentile(paired_ratio, 0.5));
  std::printf("  store frame work %.3f ms   (goal < 2 ms)\n", s_med);
  return 0;
}
