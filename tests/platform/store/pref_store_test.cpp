/*
 * Checks that PrefStore keeps int, float and string values under string keys and moves them to a
 * SQLite file at the right moment. Setters change memory, save() asks for a write, and the write
 * happens at end_frame() or when the store closes, while commit_now() writes without a save. Tests
 * mostly write in an inner scope so that the store closes, then open the same path again or look
 * at it through Probe and the commit count of the write-ahead log. The rest kill a child process
 * between commits, run a store without a file, lend one to a World, and derive the default path
 * from the environment.
 */
#include "platform/store/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/store/store_test_support.h"

namespace ny {
namespace {

using store_test::Probe;
using store_test::StoreDirTest;
using store_test::wal_commits;
namespace fs = std::filesystem;

// Copies the bytes instead of converting the number, so 0x7fc01234 becomes a NaN with exactly that
// payload; memcpy also avoids the undefined behaviour of a pointer cast.
float from_bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
std::uint32_t to_bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

using Stored = std::variant<int, float, std::string>;
struct Entry {
  std::string key;
  Stored value;
};

// Values at the edges of each kind, under keys that are not plain identifiers either.
std::vector<Entry> edge_entries() {
  // Keys must stay distinct, since the reopen test compares the store's size with the length of
  // this list. The embedded nul needs its explicit length of 3, because construction from a plain
  // literal would stop after "a".
  return {
      {"Sound", 1},
      {"looksens", 30.f},
      {"int min", INT_MIN},
      {"int max", INT_MAX},
      {"minus one", -1},
      {"AdsController: IsRewardedTurn", 0},
      {"point one", 0.1f},
      {"minus zero", -0.f},
      {"smallest denormal", std::numeric_limits<float>::denorm_min()},
      {"a denormal", from_bits(0x00400001u)},
      {"flt max", FLT_MAX},
      {"minus flt max", -FLT_MAX},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"minus infinity", -std::numeric_limits<float>::infinity()},
      {"quiet nan with payload", from_bits(0x7fc01234u)},
      {"negative nan", from_bits(0xffc00001u)},
      {"signalling nan", from_bits(0x7f800001u)},
      {"empty", std::string()},
      {"unicode", std::string("ночь 夜 🌙 é")},
      {"quotes", std::string("it's \"quoted\" '); DROP TABLE prefs; --")},
      {"embedded nul", std::string("a\0b", 3)},
      {"newlines", std::string("line 1\nline 2\r\n")},
      {"", std::string("the empty key")},
      {"key with 'quotes' and \"more\"; --", 7},
      {"ключ ✓", 8},
  };
}

void put(PrefStore& s, const Entry& e) {
  if (const int* i = std::get_if<int>(&e.value))
    s.set_int(e.key, *i);
  else if (const float* f = std::get_if<float>(&e.value))
    s.set_float(e.key, *f);
  else
    s.set_string(e.key, std::get<std::string>(e.value));
}

// The ASSERT leaves only this function when the key is missing, so the caller's loop still checks
// the remaining entries.
void expect_holds(const PrefStore& s, const Entry& e) {
  SCOPED_TRACE("key \"" + e.key + "\"");
  ASSERT_TRUE(s.has_key(e.key));
  if (const int* i = std::get_if<int>(&e.value)) {
    // No entry holds 12345, so a getter that falls back to its default cannot pass by accident.
    EXPECT_EQ(s.get_int(e.key, 12345), *i);
  } else if (const float* f = std::get_if<float>(&e.value)) {
    // Compared as bits because a NaN is unequal even to itself, while -0.f == 0.f would hide a
    // lost sign.
    EXPECT_EQ(to_bits(s.get_float(e.key, 12345.f)), to_bits(*f));
  } else {
    EXPECT_EQ(s.get_string(e.key, "absent"), std::get<std::string>(e.value));
  }
}

using PrefStoreTest = StoreDirTest;

TEST_F(PrefStoreTest, EdgeValuesSurviveCloseAndReopenBitForBit) {
  const auto entries = edge_entries();
  {
    PrefStore s(file());
    for (const Entry& e : entries) {
      // Every entry is saved, but the frame ends only after the first round of checks, so those
      // reads are answered before end_frame() has run.
      put(s, e);
      s.save();
    }
    for (const Entry& e : entries) expect_holds(s, e);  // memory, before any commit
    s.end_frame();
  }
  // The first store was destroyed at the end of the block above, so these values can only come
  // from the file.
  PrefStore again(file());
  EXPECT_EQ(again.size(), entries.size());
  for (const Entry& e : entries) expect_holds(again, e);
}

TEST_F(PrefStoreTest, OrdinaryValuesLookOrdinaryToOtherSqliteTools) {
  {
    PrefStore s(file());
    s.set_float("looksens", 30.f);
    s.set_int("Sound", 1);
    // SQLite turns a NaN bound as a double into NULL, so this value needs another form in the
    // file: the check below expects a blob of its four bytes, high byte first.
    s.set_float("nan", from_bits(0x7fc01234u));
    s.set_string("name", "it's");
    s.commit_now();
  }
  Probe probe(file());
  EXPECT_EQ(probe.one("SELECT kind, typeof(value), value FROM prefs WHERE key = 'looksens'"),
            "float|real|30.0");
  EXPECT_EQ(probe.one("SELECT kind, typeof(value), value FROM prefs WHERE key = 'Sound'"),
            "int|integer|1");
  EXPECT_EQ(probe.one("SELECT kind, typeof(value), hex(value) FROM prefs WHERE key = 'nan'"),
            "float|blob|7FC01234");
  EXPECT_EQ(probe.one("SELECT kind, typeof(value), value FROM prefs WHERE key = 'name'"),
            "string|text|it's");
  EXPECT_EQ(probe.one("PRAGMA journal_mode"), "wal");
}

TEST_F(PrefStoreTest, AKeyHoldsOneKindAndOtherKindsReadAsTheDefault) {
  PrefStore s(file());
  s.set_int("k", 5);
  EXPECT_EQ(s.get_float("k", 2.5f), 2.5f);
  EXPECT_EQ(s.get_string("k", "def"), "def");
  s.set_float("k", 1.5f);  // a set of another kind replaces the kind
  EXPECT_EQ(s.get_int("k", -7), -7);
  EXPECT_EQ(s.get_float("k"), 1.5f);
  EXPECT_FALSE(s.has_key("absent"));
  EXPECT_EQ(s.get_int("absent", 1), 1);
  EXPECT_EQ(s.get_int("absent"), 0);
  // No save() came before this, yet the second store below must see the float: commit_now() does
  // not depend on a pending save. The first store is still open at that point.
  s.commit_now();

  PrefStore again(file());
  EXPECT_EQ(again.get_float("k"), 1.5f);
  EXPECT_EQ(again.get_int("k", -7), -7);
}

TEST_F(PrefStoreTest, SavesOfAFrameReachTheFileInOneTransactionAtTheFrameEnd) {
  // A log table filled by triggers shows, from outside, every row the store writes.
  {
    // The table has to exist before the store opens, so that the triggers are in place for its
    // first write. Deleted keys are logged with a leading '-'.
    Probe setup(file());
    setup.exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN "
        "('int','float','string')), value);"
        "CREATE TABLE written(what TEXT);"
        "CREATE TRIGGER w_ins AFTER INSERT ON prefs BEGIN INSERT INTO written VALUES(new.key); END;"
        "CREATE TRIGGER w_upd AFTER UPDATE ON prefs BEGIN INSERT INTO written VALUES(new.key); END;"
        "CREATE TRIGGER w_del AFTER DELETE ON prefs BEGIN INSERT INTO written VALUES('-' || "
        "old.key);"
        "END;");
  }
  PrefStore s(file());
  Probe probe(file());  // keeps the log from being folded back into the file between commits
  // Taken after the store has opened, so commits made while opening are not counted against the
  // frame.
  const int before = wal_commits(file());

  // The pick-up of a key card: eight spawner records and nine inventory keys, each saved.
  const char* keys[] = {"Red",     "Orange",  "Yellow",    "Green",     "Cyan",      "Blue",
                        "Purple",  "Pink",    "RedKey",    "OrangeKey", "YellowKey", "GreenKey",
                        "CyanKey", "BlueKey", "PurpleKey", "PinkKey",   "KeyInHand"};
  for (const char* k : keys) {
    s.set_int(k, 1);
    s.save();
  }
  EXPECT_TRUE(s.save_pending());
  EXPECT_EQ(wal_commits(file()), before);
  // The probe is a separate connection and sees committed rows only, so 0 here means that the 17
  // saves are still held back.
  EXPECT_EQ(probe.one("SELECT count(*) FROM prefs"), "0");

  s.end_frame();
  EXPECT_FALSE(s.save_pending());
  EXPECT_EQ(wal_commits(file()), before + 1);
  EXPECT_EQ(probe.one("SELECT count(*) FROM prefs"), "17");
  // One logged row per key: the frame end must not write a key again for each of the 17 save()
  // calls.
  EXPECT_EQ(probe.one("SELECT count(*) FROM written"), "17");

  // Next frame: one changed key, one unchanged and one deleted; only the two changes are written.
  probe.exec("DELETE FROM written");
  // The probe's own DELETE is a commit in the same log, so the baseline must be read again after
  // it.
  const int cleared = wal_commits(file());
  s.set_int("KeyInHand", 0);
  // "Red" already holds 1, so this set must not produce a row in the written table.
  s.set_int("Red", 1);
  s.delete_key("Pink");
  s.save();
  s.end_frame();
  EXPECT_EQ(wal_commits(file()), cleared + 1);
  // '-' sorts before 'K', which puts the deletion first.
  EXPECT_EQ(probe.rows("SELECT what FROM written ORDER BY what"),
            (std::vector<std::string>{"-Pink", "KeyInHand"}));

  // A frame without a save writes nothing.
  s.set_int("Day", 2);
  // "Day" was set without a save(), so ending the frame must leave the commit count at cleared +
  // 1.
  s.end_frame();
  EXPECT_EQ(wal_commits(file()), cleared + 1);
}

// What reaches the file when the store closes after each kind of change.
struct ClosingCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*act)(PrefStore&);
  // Also stands for "other" = 3, which no case touches by name; it tells a wipe of everything from
  // a change to single keys.
  bool kept_old;  // "old" = 1, written before, still there
  bool has_new;   // "new" = 2 reached the file
};

const ClosingCase kClosingCases[] = {
    {"set and save, closed before the frame end",
     [](PrefStore& s) {
       s.set_int("new", 2);
       // No end_frame() follows, so the destructor has to write the saved change.
       s.save();
     },
     true, true},
    {"set without save", [](PrefStore& s) { s.set_int("new", 2); }, true, false},
    {"set without save, then commit_now",
     [](PrefStore& s) {
       s.set_int("new", 2);
       s.commit_now();
     },
     true, true},
    {"set without save, carried by a later save of another key",
     [](PrefStore& s) {
       s.set_int("new", 2);
       // Sets the value "old" already has; the save() after it must still carry the earlier change
       // to "new", since saving covers the store and not just the last key.
       s.set_int("old", 1);
       s.save();
       s.end_frame();
     },
     true, true},
    {"delete all without save (debug wipe)", [](PrefStore& s) { s.delete_all(); }, true, false},
    {"delete all then save",
     [](PrefStore& s) {
       s.delete_all();
       s.save();
       s.end_frame();
     },
     false, false},
    {"delete all without save, then commit_now",
     [](PrefStore& s) {
       s.delete_all();
       s.commit_now();
     },
     false, false},
    {"delete all, write back one key and save (menu wipe)",
     [](PrefStore& s) {
       s.delete_all();
       // The wipe and this set go out with the same save, so "old" and "other" must vanish while
       // the key set after the wipe survives.
       s.set_int("new", 2);
       s.save();
       s.end_frame();
     },
     false, true},
};

class PrefStoreClosingTest : public StoreDirTest,
                             public testing::WithParamInterface<ClosingCase> {};

TEST_P(PrefStoreClosingTest, ReachesTheFileAsDocumented) {
  const ClosingCase& c = GetParam();
  {
    PrefStore s(file());
    s.set_int("old", 1);
    s.set_int("other", 3);
    s.save();
    s.end_frame();
  }
  {
    PrefStore s(file());
    // The store closes at the end of this block, and what that leaves in the file is the thing
    // under test.
    c.act(s);
  }
  PrefStore again(file());
  EXPECT_EQ(again.has_key("old"), c.kept_old);
  EXPECT_EQ(again.has_key("other"), c.kept_old);
  EXPECT_EQ(again.has_key("new"), c.has_new);
  if (c.has_new) {
    EXPECT_EQ(again.get_int("new"), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreClosingTest, testing::ValuesIn(kClosingCases),
                         [](const testing::TestParamInfo<ClosingCase>& p) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "delete
                           // all then save" becomes "delete_all_then_save". Case names must stay
                           // distinct after this replacement. The cast is needed because isalnum
                           // is undefined for negative char values.
                           for (const char* c = p.param.name; *c; ++c) {
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return n;
                         });

TEST_F(PrefStoreTest, AKillRightAfterAFrameCommitKeepsEveryValueOfThatCommit) {
  const std::string path = file();
  // Each process opens its own store after the fork, since a SQLite connection must not be carried
  // across one.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    PrefStore s(path);
    s.set_int("Day", 3);
    s.set_float("looksens", 0.1f);
    s.set_string("note", "kept");
    s.save();
    s.end_frame();
    s.set_int("Day", 4);  // saved, but its frame never ends
    s.save();
    // SIGKILL cannot be caught, so no destructor runs and the store gets no chance to write Day 4
    // on closing.
    raise(SIGKILL);
    // Reached only if raise fails; it ends the child without running the parent's remaining tests
    // or exit handlers, and the WIFSIGNALED check then fails.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // Must exist before the store opens, so that errors logged while it takes up the leftover files
  // are counted.
  LogCapture log;
  PrefStore again(path);
  // 3 comes from the finished frame; 4 was saved but never committed.
  EXPECT_EQ(again.get_int("Day"), 3);
  EXPECT_EQ(again.get_float("looksens"), 0.1f);
  EXPECT_EQ(again.get_string("note"), "kept");
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

TEST_F(PrefStoreTest, AMemoryOnlyStoreKeepsValuesAndTouchesNoFile) {
  // Braces, because PrefStore s(std::string()) would declare a function.
  PrefStore s{std::string()};
  s.set_int("Day", 2);
  s.save();
  s.end_frame();
  EXPECT_EQ(s.get_int("Day"), 2);
  // Without a file there is nothing left to write after the frame end, so the store must not
  // report changes as outstanding for good.
  EXPECT_FALSE(s.has_unwritten_changes());
  EXPECT_FALSE(s.file_open());
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Writes "Sound" 0 through the store of its world, as the game's components do.
class SoundOff : public Component {
  NY_COMPONENT(SoundOff)
 public:
  void created() override {
    prefs().set_int("Sound", 0);
    // Reached only when prefs() and set_int() return normally, so done tells the test whether the
    // callback ran to its end.
    done = true;
  }
  bool done = false;
};

TEST(PrefsServiceTest, AComponentReachesTheStoreLentToItsWorldAndNoOther) {
  // Declared before the world that borrows it, so it is destroyed after that world.
  PrefStore mine{std::string()};
  World with;
  with.services().lend(mine);
  EXPECT_TRUE(with.create_object("a").add_component<SoundOff>().done);
  // The default of 1 differs from the 0 the component writes, so a missing key would fail here.
  EXPECT_EQ(mine.get_int("Sound", 1), 0);

  // Without a store the callback ends with one error that names the service: no stand-in.
  LogCapture log;
  World without;
  EXPECT_FALSE(without.create_object("b").add_component<SoundOff>().done);
  EXPECT_EQ(log.count(LogLevel::Error, "no store service"), 1);
  EXPECT_TRUE(log.contains("SoundOff.created: no store service in this world"));
}

// Sets the environment for one test and puts it back afterwards.
class EnvTest : public testing::Test {
 protected:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // Copied at once, because the setenv below may invalidate the pointer from getenv. An empty
    // optional records that the variable was unset, which is not the same as set to an empty
    // string.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  void TearDown() override {
    // Newest first: a name set several times has several entries, and only the oldest holds the
    // value from before the test, so it must be restored last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EnvTest, DefaultPathFollowsTheDataHomeOfTheUser) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Only an absolute XDG_DATA_HOME is used; unset, empty and relative values all fall back to
  // .local/share under HOME.
  const Case cases[] = {
      {"/data/home", "/home/p", "/data/home/nightyard/prefs.sqlite"},
      {nullptr, "/home/p", "/home/p/.local/share/nightyard/prefs.sqlite"},
      {"", "/home/p", "/home/p/.local/share/nightyard/prefs.sqlite"},
      {"relative/dir", "/home/p", "/home/p/.local/share/nightyard/prefs.sqlite"},
  };
  for (const Case& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(PrefStore::default_path(), c.expected)
        << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "unset");
  }
}

TEST_F(EnvTest, TheDefaultPlaceIsMadeWhenMissing) {
  std::string tmpl = testing::TempDir() + "ny_xdg_XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real folder name from here on.
  // The folder starts empty, which means the store has to create "nightyard" itself.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  set("XDG_DATA_HOME", tmpl.c_str());
  {
    PrefStore s(PrefStore::default_path());
    s.set_int("Day", 1);
    s.commit_now();
  }
  EXPECT_TRUE(fs::exists(fs::path(tmpl) / "nightyard" / "prefs.sqlite"));
  // This fixture restores only the environment, so the folder is removed by hand.
  fs::remove_all(tmpl);
}

}  // namespace
}  // namespace ny
