#include "platform/store/pref_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace ny {

// Ints are bound with sqlite3_bind_int and range-checked on reading against the limits of int, so
// both must mean 32 bits.
static_assert(sizeof(int) == 4, "stored ints are 32-bit");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "floats are IEEE 754");

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN "
    "('int','float','string')), value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
// The log is cut back to this after each checkpoint: the game's rows are a few kilobytes.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";
// The files SQLite keeps beside the store: its log, the log's index, the rollback journal.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// memcpy is the well-defined way to view the bits; reading through a cast pointer would break the
// aliasing rules.
std::uint32_t float_bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float bits_float(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool same_value(const std::variant<int, float, std::string>& a,
                const std::variant<int, float, std::string>& b) {
  // A change of type counts as a change even when the numbers agree: int 1 and float 1.0 differ.
  if (a.index() != b.index()) return false;
  // Floats compare by bits: -0.0 is not 0.0 and a NaN equals only the same NaN.
  if (const float* fa = std::get_if<float>(&a))
    return float_bits(*fa) == float_bits(std::get<float>(b));
  return a == b;
}

// NOTADB and CORRUPT mean the file itself is bad; every other failure (no permission, read-only
// folder, disk full, locked by another program) is the machine's and may pass.
bool file_is_bad(int rc) {
  // Extended result codes keep the primary code in the low byte: 779, a corrupt index, gives 779 &
  // 0xff = 11, which is SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// The first of SQLite's files beside the store that is there and is not a regular file, named
// with what it is ("\"s.db-wal\" beside it, which is a FIFO"), else empty.
std::string odd_side_file(const std::string& path) {
  for (const char* suffix : kSideSuffixes) {
    const std::string side = path + suffix;
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    std::string kind = S_ISLNK(st.st_mode) ? "a symbolic link" : not_a_file(side);
    if (kind.empty()) kind = "not a regular file";
    return in_quotes(side) + " beside it, which is " + kind;
  }
  return {};
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::array<char, 32> buf{};
  // No colons or spaces, as the stamp becomes part of a file name in move_aside.
  std::strftime(buf.data(), buf.size(), "%Y%m%dT%H%M%SZ", &tm);
  return buf.data();
}

// A row as the file holds it; nullopt when the value does not fit its kind (hand-edited file).
std::optional<std::variant<int, float, std::string>> decode(std::string_view kind,
                                                            sqlite3_stmt* row, int col) {
  const int type = sqlite3_column_type(row, col);
  if (kind == "int") {
    if (type != SQLITE_INTEGER) return std::nullopt;
    // Read as 64 bits so that a number too large for an int is seen and refused instead of being
    // cut down to its low half.
    const sqlite3_int64 v = sqlite3_column_int64(row, col);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(v);
  }
  if (kind == "float") {
    if (type == SQLITE_FLOAT) {
      const double d = sqlite3_column_double(row, col);
      // A finite double beyond the float range cannot be converted with a defined result, so it is
      // refused; infinities convert exactly and pass.
      if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) return std::nullopt;
      return static_cast<float>(d);
    }
    // A whole number typed in by hand, such as 1 instead of 1.0, is accepted for a float.
    if (type == SQLITE_INTEGER) return static_cast<float>(sqlite3_column_int64(row, col));
    if (type == SQLITE_BLOB && sqlite3_column_bytes(row, col) == 4) {
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(row, col));
      // Four bytes, highest first, as write_changes stores a NaN: 7F C0 00 00 gives 0x7FC00000.
      // The order is spelled out, so the file reads the same on any byte order.
      const std::uint32_t bits = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                 (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
      return bits_float(bits);
    }
    return std::nullopt;
  }
  if (kind == "string") {
    if (type != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
    // Asked for after sqlite3_column_text, so it is the length of the UTF-8 text; using it instead
    // of a terminator keeps zero bytes inside a string.
    const int size = sqlite3_column_bytes(row, col);
    return std::string(text ? text : "", static_cast<std::size_t>(size));
  }
  return std::nullopt;
}

std::string column_string(sqlite3_stmt* row, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
  const int size = sqlite3_column_bytes(row, col);
  return std::string(text ? text : "", static_cast<std::size_t>(size));
}

// Runs one statement that needs no parameters, keeping the first column of its first row.
int run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return rc;
  }
  bool seen = false;
  // Stepped to the end even when only the first row is wanted, so that an error in a later row is
  // still returned.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && !seen) *first = column_string(stmt, 0);
    seen = true;
  }
  sqlite3_finalize(stmt);
  // SQLITE_DONE is folded into SQLITE_OK, which leaves callers a single success code to test.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

PrefStore::PrefStore(std::string path, StoreWaits waits) : path_(std::move(path)), waits_(waits) {
  if (path_.empty()) return;
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(path_, ec));
  allow_wait(waits_.open_ms);
  std::string why;
  if (open_file(existed ? &why : nullptr) || saving_off_) return;
  if (existed && !found_unusable_ && fs::exists(fs::symlink_status(path_, ec))) {
    // The file is there but was not read: writing to it later would put this run's defaults
    // over the player's values. (A file known to be bad is moved aside once it can be.)
    saving_off_ = true;
    saving_off_reason_ = unread_reason(why);
    failing_ = true;
    log_error("store: cannot read " + in_quotes(path_) + " (" + why +
              "); playing without saving in this run, the file is left as it is");
  } else if (!why.empty()) {
    report_failure("cannot open " + in_quotes(path_) + " (" + why +
                   "); keeping values in memory and trying again at the next save");
  }
}

std::string PrefStore::unread_reason(const std::string& why) const {
  const int primary = last_open_code_ & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return "the save file is in use by another program";
  if (::access(path_.c_str(), R_OK) != 0)
    return std::string("the save file cannot be read (") + std::strerror(errno) + ")";
  return "the save file cannot be read (" + why + ")";
}

// NOLINTNEXTLINE(bugprone-exception-escape): nothing in it throws but an allocation
PrefStore::~PrefStore() {
  // A save that was asked for is a promise; unsaved changes stay unsaved, as documented.
  if (save_pending_) {
    allow_wait(waits_.quit_ms);
    commit();
  }
  // Evaluated after the last commit, which has emptied the marks if it succeeded. Changes that
  // were never asked to be saved in a healthy store end without a message.
  if (!path_.empty() && (failing_ || saving_off_) && has_unwritten_changes()) {
    log_error("store: " + std::to_string(unwritten_count()) + " change(s) were not saved to " +
              in_quotes(path_));
  }
  close_file();
}

std::size_t PrefStore::unwritten_count() const {
  // A wipe or full rewrite touches every value whatever dirty_ holds, and the wipe counts as one
  // more change: delete_all followed by two new keys gives 3.
  if (wipe_pending_ || rewrite_all_) return values_.size() + (wipe_pending_ ? 1 : 0);
  return dirty_.size();
}

// Sets one deadline on the steady clock rather than a wait per lock, so all statements of an open
// or commit share the same allowance, and a change of the system time does not stretch it. Call it
// before work that may meet a lock; a negative ms counts as 0.
void PrefStore::allow_wait(int ms) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  wait_until_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() +
                   static_cast<long long>(std::max(ms, 0)) * 1000000LL;
}

int PrefStore::on_busy(void* self, int tries) {
  auto* s = static_cast<PrefStore*>(self);
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
  // Returning 0 makes SQLite give up and fail the statement as busy; any other value makes it try
  // the lock again.
  if (now >= s->wait_until_ns_) return 0;
  if (tries == 0 && !s->wait_logged_) {
    s->wait_logged_ = true;
    log_info("store: " + in_quotes(s->path_) + " is held by another program; waiting for it");
  }
  const long long left_ms = (s->wait_until_ns_ - now) / 1000000LL;
  // Sleeps at most 10 ms so that a freed lock is noticed soon, and at least 1 ms so that the last
  // fraction before the deadline does not spin. With 3 ms left it sleeps 3.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(left_ms, 1LL, 10LL)));
  return 1;
}

bool PrefStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

bool PrefStore::has_int(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<int>(it->second);
}

bool PrefStore::has_float(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<float>(it->second);
}

bool PrefStore::has_string(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::string>(it->second);
}

int PrefStore::get_int(std::string_view key, int def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  // A key held as another type yields the default; nothing is converted, so a stored float 2.0 is
  // not found as an int.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float PrefStore::get_float(std::string_view key, float def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PrefStore::get_string(std::string_view key, std::string def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void PrefStore::set_int(std::string_view key, int value) { set_value(key, value); }
void PrefStore::set_float(std::string_view key, float value) { set_value(key, value); }
void PrefStore::set_string(std::string_view key, std::string_view value) {
  set_value(key, std::string(value));
}

// Updates memory and marks the key for the next commit. dirty_ holds keys, not values, so a key
// set five times before a save is written once, with its last value.
void PrefStore::set_value(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else if (same_value(it->second, value)) {
    return;  // the file already has it, or it is already waiting to be written
  } else {
    it->second = std::move(value);
  }
  dirty_.insert(it->first);
}

void PrefStore::delete_key(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  // Marked before the erase, because the key text lives in the entry being removed. A key in
  // dirty_ with no entry in values_ is how write_changes recognises a deletion.
  dirty_.insert(it->first);
  values_.erase(it);
}

void PrefStore::delete_all() {
  values_.clear();
  // The wipe empties the whole table, so single marks from before it have nothing left to say.
  // Keys set afterwards are written too, since a wipe is followed by writing all of values_.
  dirty_.clear();
  wipe_pending_ = true;
}

// Only a flag, so several saves in one frame cost a single transaction at end_frame.
void PrefStore::save() { save_pending_ = true; }

void PrefStore::end_frame() {
  if (!save_pending_) return;
  // Cleared before the attempt: a failed commit is not repeated each frame but waits for the next
  // save, with its changes still marked.
  save_pending_ = false;
  allow_wait(waits_.save_ms);
  commit();
}

// Commits at once, whether or not a save was asked for, and with the longer-lived caller's quit
// allowance for locks instead of the per-frame one.
void PrefStore::commit_now() {
  save_pending_ = false;
  allow_wait(waits_.quit_ms);
  commit();
}

// Returns true when the file holds everything memory does, including when there was nothing to
// write. On failure the marks stay as they were.
bool PrefStore::commit() {
  if (path_.empty()) {
    dirty_.clear();
    wipe_pending_ = rewrite_all_ = false;
    return true;
  }
  if (saving_off_) return false;
  // Opening comes before the check for changes, because try_open may itself set rewrite_all_ when
  // it has to create the table.
  if (!db_ && !open_file()) {
    ++failed_attempts_;
    return false;
  }
  if (has_unwritten_changes() && !write_changes()) {
    ++failed_attempts_;
    // Drop the connection: a folder made writable again, or a file replaced, is seen afresh by
    // the next attempt.
    close_file();
    return false;
  }
  // Reached only once the transaction is in the file; clearing any earlier would lose the changes
  // of a failed write.
  dirty_.clear();
  wipe_pending_ = rewrite_all_ = false;
  // Ends the failing spell, so that report_failure speaks again if trouble returns.
  if (failing_) {
    log_info("store: wrote " + in_quotes(path_) + " again after " +
             std::to_string(failed_attempts_) + " failed attempt(s)");
    failing_ = false;
  }
  failed_attempts_ = 0;
  return true;
}

bool PrefStore::write_changes() {
  auto fail = [this](const char* during) {
    // Copied before the rollback, which would replace the connection's error message.
    const std::string why = sqlite3_errmsg(db_);
    // Some errors make SQLite roll back by itself, and a failed BEGIN opens no transaction;
    // autocommit is back on in both cases and a ROLLBACK would only fail.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    report_failure("cannot write " + in_quotes(path_) + " (" + during + ": " + why +
                   "); keeping the changes in memory and trying again at the next save");
    return false;
  };
  auto write = [this](const std::string& key, const Value& value) {
    sqlite3_stmt* s = upsert_;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // Declared outside the branch that fills it: SQLITE_STATIC makes SQLite keep the pointer
    // rather than copy, so the bytes must live until the step below.
    std::array<unsigned char, 4> nan_bits{};
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_text(s, 2, "int", 3, SQLITE_STATIC);
      sqlite3_bind_int(s, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_text(s, 2, "float", 5, SQLITE_STATIC);
      // SQLite turns a bound NaN into NULL, so its bits are stored as a blob instead and come back
      // through decode unchanged.
      if (std::isnan(*f)) {
        const std::uint32_t bits = float_bits(*f);
        nan_bits = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                    static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
        sqlite3_bind_blob(s, 3, nan_bits.data(), 4, SQLITE_STATIC);
      } else {
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
      }
    } else {
      const std::string& str = std::get<std::string>(value);
      sqlite3_bind_text(s, 2, "string", 6, SQLITE_STATIC);
      sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    // Drops the pointers to key and value, which SQLite did not copy, before the strings can
    // change or go away.
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
  };

  // IMMEDIATE takes the write lock at the start, so a wait for another program happens here and
  // not halfway through the changes.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("begin");
  }
  // Emptying and refilling share one transaction, so a failure in between leaves the file's old
  // rows in place.
  if (wipe_pending_ || rewrite_all_) {
    if (sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return fail("delete all");
    }
    for (const auto& [key, value] : values_) {
      if (!write(key, value)) return fail("write");
    }
  } else {
    for (const std::string& key : dirty_) {
      const auto it = values_.find(key);
      if (it != values_.end()) {
        if (!write(key, it->second)) return fail("write");
      } else {
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(delete_);
        sqlite3_reset(delete_);
        sqlite3_clear_bindings(delete_);
        if (rc != SQLITE_DONE) return fail("delete");
      }
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  return true;
}

bool PrefStore::open_file(std::string* failed_why) {
  std::string why;
  OpenResult result = try_open(why);
  if (result == OpenResult::NotAFile) {
    close_file();
    if (!saving_off_) {
      saving_off_ = true;
      saving_off_reason_ = "the save path " + why;
      failing_ = true;
      log_error("store: " + in_quotes(path_) + " " + why +
                "; playing without saving in this run, it is left as it is");
    }
    return false;
  }
  found_unusable_ = result == OpenResult::Unusable;
  if (result == OpenResult::Unusable) {
    close_file();
    std::string aside, move_why;
    if (!move_aside(aside, move_why)) {
      report_failure(in_quotes(path_) + " is not a usable store (" + why +
                     ") and could not be moved aside (" + move_why +
                     "); keeping values in memory and trying again at the next save");
      return false;
    }
    log_error("store: " + in_quotes(path_) + " is not a usable store (" + why + "); moved it to " +
              in_quotes(aside) + " and started a fresh store");
    result = try_open(why);
    if (result == OpenResult::Unusable || result == OpenResult::NotAFile)
      result = OpenResult::Failed;
  }
  if (result == OpenResult::Failed) {
    close_file();
    if (failed_why) {
      *failed_why = why;
    } else {
      report_failure("cannot open " + in_quotes(path_) + " (" + why +
                     "); keeping values in memory and trying again at the next save");
    }
    return false;
  }
  return true;
}

PrefStore::OpenResult PrefStore::check_place(std::string& why) const {
  std::error_code ec;
  const fs::path file(path_);
  // Not ours to move aside or write, whatever it is: SQLite would open a device or a FIFO as
  // readily as a file.
  if (const std::string kind = not_a_file(path_); !kind.empty()) {
    why = "is " + kind + ", not a file";
    return OpenResult::NotAFile;
  }
  // SQLite opens, writes and deletes the files beside the store as its own (a FIFO at s.db-wal
  // was once deleted): whatever is there and is not a regular file belongs to someone else.
  if (const std::string odd = odd_side_file(path_); !odd.empty()) {
    why = "has " + odd + ", not a file";
    return OpenResult::NotAFile;
  }
  // Every row is read into memory: a file far larger than the game ever writes is not its
  // store. The log is not counted: it never shrinks on its own (journal_size_limit below cuts
  // it back after a checkpoint), and a long session must not get the player's store set aside.
  const std::uintmax_t bytes = fs::file_size(path_, ec);
  if (!ec && bytes > file_caps::kStore) {
    why = "larger than the " + size_text(file_caps::kStore) + " a store may be";
    return OpenResult::Unusable;
  }
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      why = "cannot make folder " + in_quotes(file.parent_path().string()) + ": " + ec.message();
      return OpenResult::Failed;
    }
  }
  return OpenResult::Ok;
}

PrefStore::OpenResult PrefStore::open_fault(int code, const std::string& during, std::string& why) {
  last_open_code_ = code;
  why = during + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
  return file_is_bad(code) ? OpenResult::Unusable : OpenResult::Failed;
}

// The file is sound and its prefs table, if any, is ours: a view, another program's database or
// an older shape is not written. `prefs_type` is left empty when there is no table yet.
PrefStore::OpenResult PrefStore::check_contents(std::string& prefs_type, std::string& why) {
  std::string check;
  int rc = run(db_, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return open_fault(rc, "quick check", why);
  if (check != "ok") {
    why = "quick check: " + check;
    return OpenResult::Unusable;
  }
  rc = run(db_, "SELECT type FROM sqlite_master WHERE name = 'prefs'", &prefs_type);
  if (rc != SQLITE_OK) return open_fault(rc, "schema", why);
  if (prefs_type.empty()) {
    std::string others;
    rc = run(db_, "SELECT count(*) FROM sqlite_master", &others);
    if (rc != SQLITE_OK) return open_fault(rc, "schema", why);
    if (others != "0") {
      why = "a database without a prefs table";
      return OpenResult::Unusable;
    }
    return OpenResult::Ok;
  }
  if (prefs_type != "table") {
    why = "prefs is a " + prefs_type + ", not a table";
    return OpenResult::Unusable;
  }
  return check_prefs_shape(why);
}

PrefStore::OpenResult PrefStore::check_prefs_shape(std::string& why) {
  sqlite3_stmt* info = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &info, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(info);
    return open_fault(rc, "schema", why);
  }
  // Columns: cid, name, type, notnull, default, pk.
  std::string shape;
  while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
    shape += column_string(info, 1) + " " + column_string(info, 2) + " " + column_string(info, 3) +
             " " + column_string(info, 5) + ";";
  }
  sqlite3_finalize(info);
  if (rc != SQLITE_DONE) return open_fault(rc, "schema", why);
  if (shape != "key TEXT 0 1;kind TEXT 1 0;value  0 0;") {
    why = "prefs table of another shape";
    return OpenResult::Unusable;
  }
  return OpenResult::Ok;
}

// The write-ahead log, full syncs and the log's size limit; the table when the file is new.
PrefStore::OpenResult PrefStore::set_up_journal(bool new_file, std::string& why) {
  std::string mode;
  int rc = run(db_, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return open_fault(rc, "journal mode", why);
  if (mode != "wal" && !sqlite3_db_readonly(db_, "main")) {
    log_warning("store: " + in_quotes(path_) + " stays in journal mode " + in_quotes(mode) +
                " (no write-ahead log on this file system)");
  }
  rc = run(db_, "PRAGMA synchronous=FULL");
  if (rc != SQLITE_OK) return open_fault(rc, "synchronous", why);
  rc = run(db_, kJournalSizeLimit);
  if (rc != SQLITE_OK) return open_fault(rc, "journal size limit", why);
  if (new_file) {
    rc = run(db_, kCreateTable);
    if (rc != SQLITE_OK) return open_fault(rc, "create table", why);
    if (!values_.empty()) rewrite_all_ = true;
  }
  return OpenResult::Ok;
}

// Rows join memory only where memory knows nothing newer: a key set or deleted since, or a
// delete_all, wins over what the file still says.
PrefStore::OpenResult PrefStore::read_rows(std::string& why) {
  sqlite3_stmt* rows = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &rows, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(rows);
    return open_fault(rc, "read", why);
  }
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    std::string key = column_string(rows, 0);
    const std::string kind = column_string(rows, 1);
    auto value = decode(kind, rows, 2);
    if (!value) {
      log_warning("store: " + in_quotes(path_) + ": ignoring key " + in_quotes(key) +
                  ", whose value does not fit its kind " + in_quotes(kind));
      continue;
    }
    if (wipe_pending_ || dirty_.count(key) || values_.count(key)) continue;
    values_.emplace(std::move(key), std::move(*value));
  }
  sqlite3_finalize(rows);
  if (rc != SQLITE_DONE) return open_fault(rc, "read", why);
  return OpenResult::Ok;
}

PrefStore::OpenResult PrefStore::try_open(std::string& why) {
  if (const OpenResult r = check_place(why); r != OpenResult::Ok) return r;
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return open_fault(rc, "open", why);
  sqlite3_extended_result_codes(db_, 1);
  // Another program's lock is waited for as long as the caller allowed (allow_wait).
  sqlite3_busy_handler(db_, &PrefStore::on_busy, this);

  // Until the file has passed every check, closing must not fold its log into it or delete the
  // log: a bad file is kept as found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string prefs_type;
  if (const OpenResult r = check_contents(prefs_type, why); r != OpenResult::Ok) return r;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  if (const OpenResult r = set_up_journal(prefs_type.empty(), why); r != OpenResult::Ok) return r;
  rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v3(db_, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr);
  }
  if (rc != SQLITE_OK) return open_fault(rc, "prepare", why);
  return read_rows(why);
}

bool PrefStore::move_aside(std::string& aside, std::string& why) {
  // Only a regular file is ever renamed (looked at again: it may have been replaced since).
  if (const std::string kind = not_a_file(path_); !kind.empty()) {
    why = "it is " + kind + " now";
    return false;
  }
  // The store goes only with its log: a log left behind (a link SQLite would follow) would be
  // replayed into the fresh store.
  if (const std::string odd = odd_side_file(path_); !odd.empty()) {
    why = "it has " + odd;
    return false;
  }
  const std::string stem = path_ + ".corrupt-" + utc_stamp();
  std::error_code ec;
  aside = stem;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) || fs::exists(aside + "-wal", ec);
       ++n) {
    if (n > 1000) {
      why = "no free name beside it";
      return false;
    }
    aside = stem + "-" + std::to_string(n);
  }
  fs::rename(path_, aside, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // The log and its index belong to the old file: left behind, the log would be replayed into
  // the fresh one.
  for (const char* suffix : kSideSuffixes) {
    const std::string from = path_ + suffix;
    if (!fs::is_regular_file(fs::symlink_status(from, ec))) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) {
      log_warning("store: could not move " + in_quotes(from) + " beside " + in_quotes(aside) +
                  ": " + ec.message());
    }
  }
  return true;
}

void PrefStore::close_file() {
  // Statements go before the connection, since sqlite3_close_v2 would keep it half alive while any
  // remain. Finalizing a null statement does nothing, so this may be called at any stage of
  // opening, or twice.
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  upsert_ = delete_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void PrefStore::report_failure(const std::string& what) {
  // One message for each failing spell; retries at later saves stay quiet until a commit succeeds.
  if (failing_) return;
  failing_ = true;
  log_error("store: " + what);
}

std::string PrefStore::default_path() {
  // Relative XDG paths are to be ignored, so only an absolute one counts.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      // With no HOME set, the folder comes from the user database; if that has none either, the
      // current folder is used.
      const passwd* pw = getpwuid(getuid());
      home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
    }
    base = home && home[0] ? fs::path(home) / ".local" / "share" : fs::path(".");
  }
  return (base / "nightyard" / "prefs.sqlite").string();
}

PrefStore& Component::prefs() const { return service<PrefStore>(); }

}  // namespace ny
