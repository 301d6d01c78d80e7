// PrefStore: the game's persistent key-value store of 32-bit ints, floats and strings, kept in one
// SQLite file. Reads come from memory; saves asked for during a frame reach disk in one
// transaction.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace ny {

// How values sit in the file, table prefs(key, kind, value):
//   kind 'int'    value INTEGER (32-bit signed range)
//   kind 'string' value TEXT (the bytes as given)
//   kind 'float'  value REAL for every non-NaN float: float -> double is exact and so is the way
//                 back, so -0.0, denormals, FLT_MAX and infinities keep their bits and the sqlite3
//                 shell shows them as ordinary numbers. SQLite turns a NaN REAL into NULL, so a
//                 NaN is kept as a 4-byte BLOB holding its bit pattern, most significant byte
//                 first (the shell shows X'7FC00001'), which keeps the payload and the sign.
//
// When things reach disk: set_*, delete_key and delete_all change memory only. save() asks for a
// commit at the end of the frame (end_frame()); commit_now() commits at once. Every commit writes
// all changes made since the last successful one, saved or not, and only those keys. So a
// delete_all with no save after it (the debug wipe) stays in memory until the next commit: the
// next save, a commit_now on quit or focus loss, or the destructor when a save is still pending.
//
// Faults never reach the caller. A regular file that is not a usable store (not a database, fails
// its quick check, holds something other than our table) is renamed to
// "<path>.corrupt-<UTC time>" (with its -wal and -shm beside it) and a fresh store starts there. A
// file or folder that cannot be opened or written leaves the store working in memory; every later
// save tries again, and a failed commit keeps its changes for the next one. Each fault is one
// [error] line in the log, not one per retry.
//
// Another program holding the file (the sqlite3 shell, a backup) is waited for: up to
// StoreWaits::open_ms when the store opens, save_ms for a save at a frame's end (a frame may
// stall that long, no longer), quit_ms for commit_now. A file that exists and still cannot be
// read when the store opens is never written in this run: the game plays without saving, so
// that the defaults it starts from do not replace the player's values (saving_off()). So is a
// path where something other than a file stands (a directory, a device such as /dev/null, a
// FIFO, a socket): it is never renamed or written, whatever it is. Changes
// that never reached the file are counted in one line when the store closes.
//
// Main thread only.
struct StoreWaits {
  int open_ms = 3000;
  int save_ms = 200;
  int quit_ms = 3000;
};

class PrefStore {
 public:
  static constexpr const char* kServiceName = "store";

  // `path` is the SQLite file; its folders are made as needed. An empty path keeps the store in
  // memory only (tests and tools that must not touch the player's data).
  explicit PrefStore(std::string path, StoreWaits waits = {});
  ~PrefStore();  // NOLINT(bugprone-exception-escape): see the definition
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  bool has_key(std::string_view key) const;
  // The key is there and holds that kind: a value of another kind (a hand-edited file, an older
  // build) is read as absent, so the caller keeps its default instead of reading 0.
  bool has_int(std::string_view key) const;
  bool has_float(std::string_view key) const;
  bool has_string(std::string_view key) const;
  // A key that is absent, or holds another kind of value, gives `def`.
  int get_int(std::string_view key, int def = 0) const;
  float get_float(std::string_view key, float def = 0.f) const;
  std::string get_string(std::string_view key, std::string def = {}) const;

  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Asks for a commit at the end of the current frame.
  void save();
  // Called by the frame loop once per frame: commits if a save was asked for.
  void end_frame();
  // Commits every change now, asked for or not (quit, focus loss).
  void commit_now();

  const std::string& path() const { return path_; }
  bool save_pending() const { return save_pending_; }
  // True while memory holds changes that the file does not have yet.
  bool has_unwritten_changes() const { return wipe_pending_ || rewrite_all_ || !dirty_.empty(); }
  // True when the file is open; false for a memory-only store and while opening keeps failing.
  bool file_open() const { return db_ != nullptr; }
  std::size_t size() const { return values_.size(); }
  // True when the file could not be read at the start, or no file stands at the path: nothing
  // is written to it in this run.
  bool saving_off() const { return saving_off_; }
  // Why, for the player: "the save file is in use by another program", "the save file cannot
  // be read (Permission denied)".
  const std::string& saving_off_reason() const { return saving_off_reason_; }
  // Keys whose change the file does not have yet (a wipe counts as one more).
  std::size_t unwritten_count() const;

  // $XDG_DATA_HOME/nightyard/prefs.sqlite, or ~/.local/share/nightyard/prefs.sqlite.
  static std::string default_path();

 private:
  using Value = std::variant<int, float, std::string>;
  enum class OpenResult { Ok, Unusable, NotAFile, Failed };

  void set_value(std::string_view key, Value value);
  bool commit();
  bool write_changes();
  // Opens the file, moving an unusable one aside, and adds the rows memory knows nothing about.
  // A failure to open is logged, or given to `failed_why` when the caller says it.
  bool open_file(std::string* failed_why = nullptr);
  OpenResult try_open(std::string& why);
  // The steps of try_open; each gives Ok to go on, or what stopped it with `why` set.
  OpenResult check_place(std::string& why) const;
  OpenResult check_contents(std::string& prefs_type, std::string& why);
  OpenResult check_prefs_shape(std::string& why);
  OpenResult set_up_journal(bool new_file, std::string& why);
  OpenResult read_rows(std::string& why);
  // A SQLite failure while opening: its code kept, the file bad only for the codes that say so.
  OpenResult open_fault(int code, const std::string& during, std::string& why);
  // Why a file that is there could not be read at the start, for the player.
  std::string unread_reason(const std::string& why) const;
  bool move_aside(std::string& aside, std::string& why);
  void close_file();
  void report_failure(const std::string& what);
  // Waits for another program's lock for up to `ms` in the SQLite calls that follow.
  void allow_wait(int ms);
  static int on_busy(void* self, int tries);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;  // keys set or deleted since the last commit
  bool wipe_pending_ = false;                 // delete_all since the last commit
  bool rewrite_all_ = false;                  // the file is new: it needs every value
  bool save_pending_ = false;
  bool failing_ = false;  // a fault has been logged and not yet cleared by a good commit
  int failed_attempts_ = 0;
  StoreWaits waits_;
  long long wait_until_ns_ = 0;  // steady clock
  bool wait_logged_ = false;
  bool saving_off_ = false;
  std::string saving_off_reason_;
  int last_open_code_ = 0;       // SQLite's code for the last failed open (a lock, a permission)
  bool found_unusable_ = false;  // the last open found a bad file (not one it could not read)
};

}  // namespace ny
