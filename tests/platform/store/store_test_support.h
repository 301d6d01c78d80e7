// Helpers for the store tests: a scratch folder, a second SQLite connection that looks at the file
// from outside, and a count of the transactions in a write-ahead log.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ny::store_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own per test, removed afterwards (made writable again first).
class StoreDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "ny_store_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name = "prefs.sqlite") const {
    return (dir_ / name).string();
  }

  // Names in the folder that start with `prefix`.
  std::vector<fs::path> entries_starting(const std::string& prefix) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

// A plain SQLite connection to the same file, as another program (or the sqlite3 shell) sees it.
class Probe {
 public:
  explicit Probe(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "probe cannot open " << path;
    }
  }
  ~Probe() { sqlite3_close_v2(db_); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (err ? err : "?");
    }
    sqlite3_free(err);
  }
  int exec_rc(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

  // Every row of a query, columns joined by '|', each column as text (NULL as "NULL").
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (c) row += '|';
        const auto* t = sqlite3_column_text(s, c);
        row += t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, c))
                 : std::string("NULL");
      }
      out.push_back(row);
    }
    sqlite3_finalize(s);
    return out;
  }
  std::string one(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? std::string("<none>") : r.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

// Number of committed transactions in the write-ahead log beside `db_path`: frames whose salts
// match the log header and whose "database size after commit" field is set.
inline int wal_commits(const std::string& db_path) {
  const std::string wal = read_bytes(db_path + "-wal");
  if (wal.size() < 32) return 0;
  auto be32 = [&](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(wal.data() + at);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
  };
  const std::uint32_t page_size = be32(8);
  const std::uint32_t salt1 = be32(16), salt2 = be32(20);
  int commits = 0;
  for (std::size_t at = 32; at + 24 + page_size <= wal.size(); at += 24 + page_size) {
    if (be32(at + 8) != salt1 || be32(at + 12) != salt2) break;
    if (be32(at + 4) != 0) ++commits;
  }
  return commits;
}

// True when this process may write into a folder whose mode forbids it (root, or a capability).
inline bool permissions_ignored(const fs::path& dir) {
  const fs::path locked = dir / "perm_probe";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  const fs::path f = locked / "x";
  const bool ignored = [&] {
    std::ofstream out(f);
    return static_cast<bool>(out);
  }();
  ::chmod(locked.c_str(), 0755);
  std::error_code ec;
  fs::remove_all(locked, ec);
  return ignored;
}

// Runs `body` where file modes hold. As root (CI runs as root) that is a child process that has
// dropped to the unprivileged user "nobody" and owns `dir`; its failures are printed by the
// child and fail the test here.
inline void with_file_modes_enforced(const fs::path& dir, const std::function<void()>& body) {
  if (!permissions_ignored(dir)) {
    body();
    return;
  }
  if (::geteuid() != 0) {
    GTEST_SKIP() << "this process writes through file modes by a capability, not as root";
  }
  constexpr uid_t kNobody = 65534;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork failed";
  if (pid == 0) {
    std::error_code ec;
    if (::chown(dir.c_str(), kNobody, kNobody) != 0) ::_exit(10);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) ::_exit(10);
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(11);
    }
    if (permissions_ignored(dir)) ::_exit(12);
    body();
    std::fflush(stdout);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child did not exit (signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 10) << "could not give the test folder to the unprivileged user";
  EXPECT_NE(code, 11) << "could not drop to the unprivileged user";
  EXPECT_NE(code, 12) << "the unprivileged user still writes through file modes";
  EXPECT_EQ(code, 0) << "the test failed as the unprivileged user (see its lines above)";
}

}  // namespace ny::store_test
