// The heaviest save burst of the game (a key-card pick-up: 17 ints, each set and saved) through
// PrefStore and its frame end, against the same 17 upserts in one hand-written SQLite transaction
// on a file with the same table and pragmas. Both run in turn in one process, on files in one
// folder, so the disk and its sync cost are shared; the figures are medians of interleaved
// repetitions.
//
//   bench_store_burst [--dir DIR] [benchmark flags]
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "support/ratios.h"

namespace {

namespace fs = std::filesystem;

const char* const kKeys[] = {"Red",       "Orange",   "Yellow",  "Green",   "Cyan",
                             "Blue",      "Purple",   "Pink",    "RedKey",  "OrangeKey",
                             "YellowKey", "GreenKey", "CyanKey", "BlueKey", "PurpleKey",
                             "PinkKey",   "KeyInHand"};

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

struct Files {
  ny::PrefStore store;
  RawWriter raw;
  int value = 100;  // a new value each burst, so every key really changes
  int last_stored = 0;
  explicit Files(const std::string& dir)
      : store((fs::path(dir) / "store.sqlite").string()),
        raw((fs::path(dir) / "raw.sqlite").string()) {}
};

Files* g_files = nullptr;

void BM_StoreBurst(benchmark::State& state) {
  Files& f = *g_files;
  // The store's own bookkeeping too: the 17 sets and saves, before the commit at the frame's end.
  double bookkeeping_s = 0;
  for (auto _ : state) {
    const int v = ++f.value;
    const auto t0 = std::chrono::steady_clock::now();
    for (const char* key : kKeys) {
      f.store.set_int(key, v);
      f.store.save();
    }
    bookkeeping_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.store.end_frame();
    f.last_stored = v;
  }
  state.counters["bookkeeping_us"] =
      benchmark::Counter(bookkeeping_s * 1e6, benchmark::Counter::kAvgIterations);
  if (f.store.has_unwritten_changes()) state.SkipWithError("store left changes unwritten");
}

void BM_RawTransaction(benchmark::State& state) {
  Files& f = *g_files;
  for (auto _ : state)
    if (!f.raw.write(++f.value)) {
      state.SkipWithError("raw write failed");
      break;
    }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
      dir = argv[++i];
    else
      rest.push_back(argv[i]);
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

  int status = 0;
  int last = 0;
  {
    Files files(dir);
    if (!files.store.file_open() || !files.raw.ok()) {
      std::fprintf(stderr, "cannot open the files in %s\n", dir.c_str());
      return 1;
    }
    g_files = &files;
    benchmark::RegisterBenchmark("store_burst/store", BM_StoreBurst)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("store_burst/raw_sqlite", BM_RawTransaction)
        ->Unit(benchmark::kMillisecond);
    status = ny::bench::run_and_print_ratios(
        static_cast<int>(rest.size()), rest.data(),
        {{"store_burst/store", "store_burst/raw_sqlite", 1.2}}, 15,
        [](const ny::bench::RatioReporter& r) {
          if (const auto* s = r.find("store_burst/store"))
            std::printf("store frame work %.3f ms (goal < 2 ms)\n",
                        s->real_time / benchmark::GetTimeUnitMultiplier(s->unit) * 1e3);
          return 0;
        });
    last = files.last_stored;
    g_files = nullptr;
  }
  {
    ny::PrefStore check((fs::path(dir) / "store.sqlite").string());
    if (last != 0 && check.get_int("KeyInHand") != last) {
      std::fprintf(stderr, "store file does not hold the last burst\n");
      status = 1;
    }
  }
  if (own_dir) fs::remove_all(dir);
  return status;
}
