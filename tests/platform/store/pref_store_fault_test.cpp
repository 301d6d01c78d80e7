// The store meets bad files and places it cannot write: it keeps the old file, keeps the player's
// values in memory, logs one error and writes again once it can.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_test_support.h"

namespace ny {
namespace {

using store_test::Probe;
using store_test::read_bytes;
using store_test::StoreDirTest;
using store_test::with_file_modes_enforced;
using store_test::write_bytes;
namespace fs = std::filesystem;

// The value column has no declared type, so SQLite keeps whatever type each row is given. That
// lets a test put an integer under kind 'float' or a NULL under any kind without the table
// refusing it.
constexpr const char* kTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN "
    "('int','float','string')), value);";

// The same length and seed give the same bytes on every run, so a failing case can be repeated.
// The unsigned seed wraps on overflow by definition.
std::string garbage(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after very few
    // steps.
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// Puts something that is not a usable store at `path`.
struct UnusableCase {
  const char* name;
  // Runs before any store opens the path, so whatever it leaves there is what the store meets
  // first.
  void (*make)(const std::string& path);
  bool with_log;  // a -wal file lies beside it
};

const UnusableCase kUnusable[] = {
    {"garbage_bytes", [](const std::string& p) { write_bytes(p, garbage(5000, 1)); }, false},
    {"sqlite_header_then_garbage",
     [](const std::string& p) {
       write_bytes(p, std::string("SQLite format 3\0", 16) + garbage(4080, 2));
     },
     false},
    {"damaged_pages",
     [](const std::string& p) {
       {
         Probe db(p);
         db.exec(std::string("PRAGMA journal_mode=DELETE;") + kTable);
         db.exec(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
             "INSERT INTO prefs SELECT 'key' || i, 'string', printf('%.200c', 'x') FROM n");
       }
       std::string bytes = read_bytes(p);
       for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = '\x5a';
       write_bytes(p, bytes);
     },
     false},
    {"another_programs_database",
     [](const std::string& p) {
       Probe db(p);
       db.exec("CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1)");
     },
     false},
    {"prefs_of_another_shape",
     [](const std::string& p) {
       Probe db(p);
       db.exec(
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES('Day', 3)");
     },
     false},
    {"prefs_is_a_view",
     [](const std::string& p) {
       Probe db(p);
       db.exec("CREATE VIEW prefs AS SELECT 'Day' AS key, 'int' AS kind, 3 AS value");
     },
     false},
    // A good store grown past any the game writes (every row would be read into memory).
    {"far_too_large",
     [](const std::string& p) {
       {
         Probe db(p);
         db.exec(std::string("PRAGMA journal_mode=DELETE;") + kTable +
                 "INSERT INTO prefs VALUES('Day', 'int', 3)");
       }
       fs::resize_file(p, (std::uintmax_t{64} << 20) + 1);
     },
     false},
    {"garbage_with_a_log_beside_it",
     [](const std::string& p) {
       write_bytes(p, garbage(8192, 3));
       write_bytes(p + "-wal", garbage(4000, 4));
     },
     true},
};

class UnusableFileTest : public StoreDirTest, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFileTest, IsMovedAsideWhole_AndAFreshStoreWorks) {
  const std::string path = file();
  GetParam().make(path);
  const std::string bytes = read_bytes(path);
  const std::string log_bytes = GetParam().with_log ? read_bytes(path + "-wal") : std::string();

  LogCapture log;
  {
    PrefStore s(path);
    EXPECT_TRUE(s.file_open());
    EXPECT_EQ(s.size(), 0u);
    s.set_int("Day", 2);
    s.set_float("looksens", 12.5f);
    s.save();
    s.end_frame();
  }

  // Sorted names: the old file comes first, its -wal (and the -shm index SQLite made) after it.
  const auto aside = entries_starting("prefs.sqlite.corrupt-");
  ASSERT_FALSE(aside.empty());
  const fs::path& old = aside.front();
  for (const fs::path& p : aside) {
    EXPECT_TRUE(p == old || p.string() == old.string() + "-wal" ||
                p.string() == old.string() + "-shm")
        << p;
  }
  EXPECT_TRUE(read_bytes(old) == bytes) << "the old file must be kept as it was";
  if (GetParam().with_log) {
    EXPECT_TRUE(read_bytes(old.string() + "-wal") == log_bytes) << "its log goes with it";
  }

  const auto errors = log.lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(old.string()), std::string::npos) << errors[0];

  PrefStore again(path);
  EXPECT_EQ(again.get_int("Day"), 2);
  EXPECT_EQ(again.get_float("looksens"), 12.5f);
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableFileTest, testing::ValuesIn(kUnusable),
                         [](const testing::TestParamInfo<UnusableCase>& p) {
                           // GoogleTest puts this into the test's name, so each case name must be
                           // unique and use only letters, digits and underscores.
                           return std::string(p.param.name);
                         });

using StoreFaultTest = StoreDirTest;

// What stands where the store's file should be and is no file at all belongs to someone else
// (run as root, --store /dev/null once renamed the system's /dev/null): it is never renamed or
// written, and the run plays without saving.
TEST_F(StoreFaultTest, SomethingThatIsNotAFileIsNeverMovedNorWritten) {
  const struct {
    const char* what;
    void (*make)(const std::string& path);
    fs::file_type type;  // of what the path leads to
    const char* says;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, fs::file_type::directory,
       "is a directory, not a file"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       fs::file_type::fifo, "is a FIFO, not a file"},
      {"a link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
       fs::file_type::character, "is a character device, not a file"},
      {"a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         ASSERT_LT(p.size(), sizeof addr.sun_path);
         std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
       },
       fs::file_type::socket, "is a socket, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file();
    fs::remove_all(path);
    c.make(path);
    LogCapture log;
    {
      PrefStore s(path);
      EXPECT_TRUE(s.saving_off());
      EXPECT_EQ(s.saving_off_reason(), std::string("the save path ") + c.says) << "on screen";
      EXPECT_FALSE(s.file_open());
      s.set_int("Day", 2);
      s.save();
      s.end_frame();
      s.commit_now();
      EXPECT_TRUE(s.has_unwritten_changes());
    }
    EXPECT_EQ(fs::status(path).type(), c.type);
    EXPECT_TRUE(entries_starting("prefs.sqlite.").empty()) << "nothing is moved aside";
    EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-journal"));
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    const auto errors = log.lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u) << "what it is, then the count of what was not saved";
    EXPECT_NE(errors[0].find("\"" + path + "\" " + c.says), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("playing without saving"), std::string::npos) << errors[0];
    fs::remove_all(path);
  }
}

// The files SQLite keeps beside the store are its own to open, write and delete: anything else
// at those names (a FIFO at the -wal SQLite once deleted, a link it would follow) turns saving
// off, and neither the store nor what stands beside it is moved or written.
TEST_F(StoreFaultTest, WhatStandsBesideTheStoreAndIsNotAFileTurnsSavingOff) {
  const struct {
    const char* what;
    const char* suffix;
    bool good_store;  // else a bad one, which would be moved aside
    void (*make)(const std::string& side, const std::string& elsewhere);
    const char* kind;
  } cases[] = {
      {"a FIFO as the log", "-wal", true,
       [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "a FIFO"},
      {"a folder as the index", "-shm", true,
       [](const std::string& p, const std::string&) { fs::create_directory(p); }, "a directory"},
      {"a link to /dev/null as the journal", "-journal", true,
       [](const std::string& p, const std::string&) { fs::create_symlink("/dev/null", p); },
       "a symbolic link"},
      {"a link to a file as the log of a bad store", "-wal", false,
       [](const std::string& p, const std::string& elsewhere) { fs::create_symlink(elsewhere, p); },
       "a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file();
    const std::string side = path + c.suffix;
    const std::string elsewhere = file("precious");
    if (c.good_store) {
      PrefStore first(path);
      first.set_int("Day", 4);
      first.commit_now();
    } else {
      write_bytes(path, garbage(5000, 7));
    }
    const std::string bytes = read_bytes(path);
    write_bytes(elsewhere, "keep me");
    c.make(side, elsewhere);
    LogCapture log;
    {
      PrefStore s(path);
      EXPECT_TRUE(s.saving_off());
      EXPECT_FALSE(s.file_open());
      s.set_int("Day", 2);
      s.commit_now();
    }
    const std::string says = "\"" + path + "\" has \"" + side + "\" beside it, which is " + c.kind +
                             ", not a file; playing without saving";
    const auto errors = log.lines(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(says), std::string::npos) << errors[0];
    EXPECT_TRUE(read_bytes(path) == bytes) << "the store is left as it was";
    EXPECT_TRUE(entries_starting("prefs.sqlite.").empty()) << "nothing is moved aside";
    EXPECT_NE(fs::symlink_status(side).type(), fs::file_type::regular);
    EXPECT_NE(fs::symlink_status(side).type(), fs::file_type::not_found);
    EXPECT_EQ(read_bytes(elsewhere), "keep me");
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm",
                             "prefs.sqlite-journal", "precious"})
      fs::remove_all(file(name));
  }
}

// The log never shrinks on its own: a long session's -wal beside a small store is no reason to
// set the player's store aside. Only the store itself has a cap, and the log is cut back.
TEST_F(StoreFaultTest, ALargeLogBesideASmallStoreIsNoReasonToSetItAside) {
  const std::string path = file();
  {
    PrefStore first(path);
    first.set_int("Day", 4);
    first.commit_now();
  }
  // A log of which nothing is valid (no header), larger than any store may be.
  write_bytes(path + "-wal", "");
  fs::resize_file(path + "-wal", (std::uintmax_t{64} << 20) + 1);
  LogCapture log;
  {
    PrefStore s(path);
    EXPECT_TRUE(s.file_open());
    EXPECT_EQ(s.get_int("Day"), 4);
    s.set_int("Day", 5);
    s.commit_now();
    EXPECT_LE(fs::file_size(path + "-wal"), std::uintmax_t{1} << 20) << "cut back while open";
  }
  EXPECT_TRUE(log.lines(LogLevel::Error).empty());
  EXPECT_TRUE(entries_starting("prefs.sqlite.").empty()) << "nothing is moved aside";
  EXPECT_LE(fs::exists(path + "-wal") ? fs::file_size(path + "-wal") : 0, std::uintmax_t{1} << 20);
  PrefStore again(path);
  EXPECT_EQ(again.get_int("Day"), 5);
}

TEST_F(StoreFaultTest, APlaceThatCannotBeMadeKeepsValuesInMemoryAndIsTriedAgainAtEachSave) {
  // An ordinary file sits where the parent folder should be, so neither the folder nor the store
  // in it can be created. This fails for root too, unlike a folder mode.
  const fs::path blocker = dir_ / "data";
  write_bytes(blocker, "a file where the folder should be");
  const std::string path = (blocker / "prefs.sqlite").string();

  LogCapture log;
  PrefStore s(path);
  EXPECT_FALSE(s.file_open());
  for (int frame = 0; frame < 3; ++frame) {
    s.set_int("Day", frame + 1);
    s.save();
    s.end_frame();
  }
  s.commit_now();
  EXPECT_EQ(s.get_int("Day"), 3);
  EXPECT_TRUE(s.has_unwritten_changes());
  EXPECT_EQ(log.count(LogLevel::Error, ""), 1) << "one error, not one per retry";
  EXPECT_EQ(log.count(LogLevel::Error, path), 1);

  // With the blocker gone, the next save must create the folder and the file and write the pending
  // value. Day was set to 1, 2 and 3 meanwhile, and only the last value counts.
  fs::remove(blocker);
  s.save();
  s.end_frame();
  EXPECT_TRUE(s.file_open());
  EXPECT_FALSE(s.has_unwritten_changes());
  EXPECT_EQ(log.count(LogLevel::Info, "again"), 1);

  PrefStore again(path);
  EXPECT_EQ(again.get_int("Day"), 3);
}

// Changes made while another program holds the write lock, and what the file holds once the
// lock is gone and the next save has run.
struct OutageCase {
  const char* name;
  void (*change)(PrefStore&);
  bool commit_now;  // the retry comes from commit_now instead of a save at the frame end
  // Each row as "key|value" in key order. SQLite compares text by bytes, so capitals sort first
  // and "gone" comes after "Sound".
  std::vector<std::string> rows;
};

const OutageCase kOutages[] = {
    {"set", [](PrefStore& s) { s.set_int("Day", 4); }, false, {"Day|4", "Sound|1", "gone|1"}},
    {"set_retried_by_commit_now",
     [](PrefStore& s) { s.set_int("Day", 4); },
     true,
     {"Day|4", "Sound|1", "gone|1"}},
    {"delete_key_stays_deleted",
     [](PrefStore& s) { s.delete_key("gone"); },
     false,
     {"Day|3", "Sound|1"}},
    {"delete_all_and_write_back",
     [](PrefStore& s) {
       // The wipe has to survive the failed commit together with the later set. Retrying only the
       // set would leave Day and gone in the file; retrying the wipe last would lose Sound.
       s.delete_all();
       s.set_int("Sound", 0);
     },
     false,
     {"Sound|0"}},
};

class StoreOutageTest : public StoreDirTest, public testing::WithParamInterface<OutageCase> {};

TEST_P(StoreOutageTest, AFailedCommitKeepsItsChangesForTheNextSave) {
  const OutageCase& c = GetParam();
  const std::string path = file();
  PrefStore s(path);
  s.set_int("Day", 3);
  s.set_int("Sound", 1);
  s.set_int("gone", 1);
  s.save();
  s.end_frame();

  LogCapture log;
  Probe other(path);
  // Takes the write lock at once without changing anything, so the store's commits fail while the
  // rows stay as they were.
  other.exec("BEGIN IMMEDIATE");
  c.change(s);
  s.save();
  s.end_frame();
  s.save();
  s.end_frame();  // still locked: a second failure, not a second error line
  EXPECT_TRUE(s.has_unwritten_changes());
  EXPECT_EQ(log.count(LogLevel::Error, ""), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "locked"), 1);
  other.exec("ROLLBACK");
  // Read before the retry: neither failed commit may have left part of its changes behind.
  EXPECT_EQ(other.rows("SELECT key, value FROM prefs ORDER BY key"),
            (std::vector<std::string>{"Day|3", "Sound|1", "gone|1"}));

  if (c.commit_now) {
    s.commit_now();
  } else {
    s.save();
    s.end_frame();
  }
  EXPECT_FALSE(s.has_unwritten_changes());
  EXPECT_EQ(other.rows("SELECT key, value FROM prefs ORDER BY key"), c.rows);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 1);

  PrefStore again(path);
  EXPECT_EQ(again.size(), c.rows.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreOutageTest, testing::ValuesIn(kOutages),
                         [](const testing::TestParamInfo<OutageCase>& p) {
                           return std::string(p.param.name);
                         });

// Eight rows go in, two are kept and six are skipped with a warning each. 4294967296 is 2^32, too
// big for a 32-bit int; 1e300 is beyond the float range of about 3.4e38; the blob has two bytes
// where a float has four. The integer 30 under 'float' still converts.
TEST_F(StoreFaultTest, HandEditedRowsThatDoNotFitTheirKindAreIgnored) {
  {
    Probe db(file());
    db.exec(kTable);
    db.exec(
        "INSERT INTO prefs VALUES('looksens', 'float', 30);"  // typed in the shell as 30
        "INSERT INTO prefs VALUES('Sound', 'int', 1);"
        "INSERT INTO prefs VALUES('too big', 'int', 4294967296);"
        "INSERT INTO prefs VALUES('text int', 'int', 'one');"
        "INSERT INTO prefs VALUES('null float', 'float', NULL);"
        "INSERT INTO prefs VALUES('huge float', 'float', 1e300);"
        "INSERT INTO prefs VALUES('short blob', 'float', x'7fc0');"
        "INSERT INTO prefs VALUES('number string', 'string', 5);");
  }
  LogCapture log;
  PrefStore s(file());
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.get_float("looksens"), 30.f);
  EXPECT_EQ(s.get_int("Sound"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "ignoring key"), 6);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
  // Bad rows do not make the file bad, so it stays in place with its good rows.
  EXPECT_TRUE(entries_starting("prefs.sqlite.corrupt-").empty());
}

// Another program holds the whole file (BEGIN EXCLUSIVE) while the game starts, for `hold_ms`.
// Written by a store, so in the store's own journal mode (write-ahead log: readers are not
// blocked), or switched back to a rollback journal as a copied-in file may be, where the lock
// keeps every reader out.
struct HeldCase {
  const char* name;
  bool rollback_journal;
  int hold_ms;
};

// Runs on its own thread. The promise is fulfilled only once the lock is held, so the test cannot
// open its store too early. The update writes Day back to itself: a real write inside the
// transaction that changes no value.
void hold_exclusive(const std::string& path, bool rollback, int ms, std::promise<void>& held) {
  Probe other(path);
  if (rollback) other.exec("PRAGMA journal_mode=DELETE");
  other.exec("BEGIN EXCLUSIVE");
  other.exec("UPDATE prefs SET value = value WHERE key = 'Day'");
  held.set_value();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  other.exec("COMMIT");
}

class HeldAtStartTest : public StoreDirTest, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldAtStartTest, TheGameWaitsForTheFileOrPlaysWithoutWritingOverIt) {
  const HeldCase& c = GetParam();
  const std::string path = file();
  {
    PrefStore s(path);
    s.set_int("Day", 5000);
    s.set_float("looksens", 77.f);
    s.commit_now();
  }
  StoreWaits waits;
  waits.open_ms = 1000;
  waits.save_ms = 20;
  waits.quit_ms = 50;
  const bool outlasts = c.rollback_journal && c.hold_ms > waits.open_ms;

  LogCapture log;
  std::promise<void> held;
  std::thread holder(hold_exclusive, path, c.rollback_journal, c.hold_ms, std::ref(held));
  held.get_future().wait();
  {
    PrefStore s(path, waits);
    EXPECT_EQ(s.saving_off(), outlasts);
    if (outlasts) {
      EXPECT_EQ(s.saving_off_reason(), "the save file is in use by another program");
    }
    if (!outlasts) {
      EXPECT_EQ(s.get_int("Day"), 5000);
      EXPECT_EQ(s.get_float("looksens"), 77.f);
    }
    // What the menu does with a store it believes empty: defaults, saved.
    s.delete_all();
    s.set_int("Day", 1);
    s.set_float("looksens", 30.f);
    s.save();
    s.end_frame();
    holder.join();
    s.save();
    s.end_frame();
    s.commit_now();
  }
  PrefStore again(path);
  if (outlasts) {
    EXPECT_EQ(again.get_int("Day"), 5000) << "the player's values are never written over";
    EXPECT_EQ(again.get_float("looksens"), 77.f);
    EXPECT_EQ(log.count(LogLevel::Error, "playing without saving"), 1);
    EXPECT_EQ(log.count(LogLevel::Error, ""), 2) << "one line at the start, one at the end";
    EXPECT_EQ(log.count(LogLevel::Error, "3 change(s) were not saved"), 1);
  } else {
    EXPECT_EQ(again.get_int("Day"), 1) << "read, then saved as any run saves";
    EXPECT_EQ(log.count(LogLevel::Error, "could not be read"), 0);
    EXPECT_EQ(log.count(LogLevel::Error, "not saved"), 0);
  }
  if (c.rollback_journal) {
    EXPECT_EQ(log.count(LogLevel::Info, "held by another program"), 1);
  }
}

const HeldCase kHeld[] = {
    {"a_moment", false, 300},
    {"a_moment_rollback_journal", true, 300},
    {"the_whole_start", false, 1500},
    {"the_whole_start_rollback_journal", true, 1500},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeldAtStartTest, testing::ValuesIn(kHeld),
                         [](const testing::TestParamInfo<HeldCase>& p) {
                           return std::string(p.param.name);
                         });

// Day=2 reaches the file before the lock is taken; Day=3 and looksens do not. The lock is released
// only after the store is destroyed, so its last attempt fails as well. Two saves were asked for,
// but the count is of changes, not of attempts.
TEST_F(StoreFaultTest, ChangesThatNeverReachTheFileAreCountedAtQuit) {
  const std::string path = file();
  StoreWaits waits;
  waits.save_ms = waits.quit_ms = 20;
  LogCapture log;
  Probe other(path);
  {
    PrefStore s(path, waits);
    s.set_int("Day", 2);
    s.commit_now();
    other.exec("BEGIN IMMEDIATE");
    s.set_int("Day", 3);
    s.set_float("looksens", 12.f);
    s.save();
    s.end_frame();
    s.save();
  }
  other.exec("ROLLBACK");
  EXPECT_EQ(log.count(LogLevel::Error, "2 change(s) were not saved"), 1);
  EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'Day'"), "2");
}

// Folders and files the user cannot write. Root writes through any mode, so as root these run as
// an unprivileged user in a child process.
using ReadOnlyTest = StoreDirTest;

TEST_F(ReadOnlyTest, AReadOnlyFolderKeepsValuesInMemoryUntilItCanBeWritten) {
  with_file_modes_enforced(dir_, [&] {
    const fs::path folder = dir_ / "ro";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string path = (folder / "prefs.sqlite").string();

    LogCapture log;
    PrefStore s(path);
    s.set_float("looksens", 40.f);
    s.save();
    s.end_frame();
    s.save();
    s.end_frame();
    EXPECT_EQ(s.get_float("looksens"), 40.f);
    EXPECT_EQ(log.count(LogLevel::Error, ""), 1);

    ::chmod(folder.c_str(), 0755);
    // The folder is writable again, so this save has to create the file as well as write the value
    // kept since the start.
    s.save();
    s.end_frame();
    EXPECT_FALSE(s.has_unwritten_changes());
    PrefStore again(path);
    EXPECT_EQ(again.get_float("looksens"), 40.f);
  });
}

TEST_F(ReadOnlyTest, AReadOnlyFileIsReadAndWrittenOnceItIsWritableAgain) {
  with_file_modes_enforced(dir_, [&] {
    const std::string path = file();
    {
      PrefStore s(path);
      s.set_int("Day", 3);
      s.commit_now();
    }
    ::chmod(path.c_str(), 0444);

    LogCapture log;
    // Opening must not depend on write access: the old value is read, and only the later save
    // fails.
    PrefStore s(path);
    EXPECT_EQ(s.get_int("Day"), 3);
    s.set_int("Day", 4);
    s.save();
    s.end_frame();
    EXPECT_TRUE(s.has_unwritten_changes());
    EXPECT_EQ(log.count(LogLevel::Error, ""), 1);
    EXPECT_TRUE(entries_starting("prefs.sqlite.corrupt-").empty()) << "a read-only file is not bad";

    // SQLite made the -wal and -shm beside it with the file's own mode; all of them are freed.
    for (const fs::path& p : entries_starting("prefs.sqlite")) ::chmod(p.c_str(), 0644);
    s.save();
    s.end_frame();
    EXPECT_FALSE(s.has_unwritten_changes());
    PrefStore again(path);
    EXPECT_EQ(again.get_int("Day"), 4);
  });
}

// The player is told the real reason: a file no one holds but that may not be read is not "in
// use by another program".
TEST_F(ReadOnlyTest, AFileThatMayNotBeReadIsNotSaidToBeInUse) {
  with_file_modes_enforced(dir_, [&] {
    const std::string path = file();
    {
      PrefStore s(path);
      s.set_int("Day", 3);
      s.commit_now();
    }
    const std::string bytes = read_bytes(path);
    ::chmod(path.c_str(), 0);
    LogCapture log;
    {
      PrefStore s(path);
      EXPECT_TRUE(s.saving_off());
      EXPECT_EQ(s.saving_off_reason(), "the save file cannot be read (Permission denied)");
      s.set_int("Day", 4);
      s.commit_now();
    }
    EXPECT_EQ(log.count(LogLevel::Error, "playing without saving"), 1);
    ::chmod(path.c_str(), 0644);
    EXPECT_TRUE(read_bytes(path) == bytes) << "left as it is";
  });
}

// Renaming a file needs write permission on its folder, so the folder's mode is what blocks the
// move. Since the store cannot put the bad file aside, it must not write over it either.
TEST_F(ReadOnlyTest, ABadFileThatCannotBeMovedIsLeftAloneAndValuesStayInMemory) {
  with_file_modes_enforced(dir_, [&] {
    const std::string path = file();
    const std::string bytes = garbage(3000, 9);
    write_bytes(path, bytes);
    ::chmod(dir_.c_str(), 0555);

    LogCapture log;
    PrefStore s(path);
    s.set_int("Day", 2);
    s.save();
    s.end_frame();
    EXPECT_EQ(s.get_int("Day"), 2);
    EXPECT_EQ(log.count(LogLevel::Error, "could not be moved aside"), 1);
    EXPECT_EQ(log.count(LogLevel::Error, ""), 1);
    EXPECT_EQ(read_bytes(path), bytes);

    ::chmod(dir_.c_str(), 0755);
    s.save();
    s.end_frame();
    // The save first moves the bad file aside, as a normal start would, and then writes Day to a
    // fresh one.
    EXPECT_EQ(entries_starting("prefs.sqlite.corrupt-").size(), 1u);
    PrefStore again(path);
    EXPECT_EQ(again.get_int("Day"), 2);
  });
}

}  // namespace
}  // namespace ny
