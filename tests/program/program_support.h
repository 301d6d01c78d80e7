// Runs the built nightyard program and collects what it printed.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ny::test {

struct RunResult {
  int code = -1;
  std::string err;  // stderr
  std::string out;  // stdout
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ProgramDir {
 public:
  ProgramDir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("ny_prog_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
  }
  ~ProgramDir() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }

  // Runs nightyard with `args` (already quoted where needed); the store defaults to this folder.
  RunResult run(const std::string& args, bool own_store = true) const {
    const auto out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    std::string cmd = quote(NY_PROGRAM) + " " + args;
    if (own_store && args.find("--store") == std::string::npos &&
        args.find("--headless") != std::string::npos)
      cmd += " --store " + quote((dir_ / "prefs.sqlite").string());
    cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  // As run, with every file the program writes limited to `max_bytes` (a disk that fills up):
  // a write past it fails (EFBIG) instead of stopping the program. Its output comes through a
  // pipe, which the limit does not touch.
  RunResult run_with_file_limit(const std::string& args, rlim_t max_bytes) const {
    std::string cmd = "exec " + quote(NY_PROGRAM) + " " + args + " --store " +
                      quote((dir_ / "prefs.sqlite").string()) + " 2>&1";
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipe_fds[1], 1);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
      const rlimit limit{max_bytes, max_bytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    RunResult r;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      r.err.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child)
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
};

inline std::string data_dir() { return std::string(NY_SOURCE_DIR) + "/data"; }

// A headless run's scene dump and log, with lookups by path, tag, component and field.
struct Played {
  nlohmann::json dump;
  std::string log;
  const nlohmann::json* find(const std::string& path) const {
    for (const auto& o : dump["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  const nlohmann::json& at(const std::string& path) const {
    if (const nlohmann::json* o = find(path)) return *o;
    throw std::runtime_error("no object " + path + " in the dump");
  }
  std::vector<const nlohmann::json*> tagged(const std::string& tag) const {
    std::vector<const nlohmann::json*> out;
    for (const auto& o : dump["objects"])
      if (o["tag"] == tag && o["active"].get<bool>()) out.push_back(&o);
    return out;
  }
  const nlohmann::json& component(const nlohmann::json& o, const std::string& cls) const {
    for (const auto& c : o["components"])
      if (c["class"] == cls) return c;
    throw std::runtime_error("no " + cls);
  }
  const nlohmann::json& field(const nlohmann::json& o, const std::string& cls,
                              const std::string& name) const {
    return component(o, cls)["fields"][name];
  }
  int log_count(const std::string& line) const {
    int n = 0;
    for (std::size_t at = 0; (at = log.find(line, at)) != std::string::npos; at += line.size()) ++n;
    return n;
  }
};

// Plays `script` headless from a fresh store in this folder (prefs.sqlite) with `flags` (the
// scene, the seed), and returns the dump at the end. The run must end cleanly with no error.
inline Played play_game(const ProgramDir& d, const std::string& script, const std::string& flags) {
  d.write("run.txt", script);
  const auto dump = d / "dump.json";
  std::filesystem::remove(d / "prefs.sqlite");
  const RunResult r =
      d.run("--headless " + flags + " --script " + quote((d / "run.txt").string()) +
            " --dump-scene " + quote(dump.string()) + " --data " + quote(data_dir()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
  return {nlohmann::json::parse(slurp(dump)), r.err};
}

// What the store in the folder holds under `key` (empty when absent), through sqlite3.
inline std::string stored(const ProgramDir& d, const std::string& key) {
  const auto out = d / "rows.txt";
  const std::string cmd = "sqlite3 " + quote((d / "prefs.sqlite").string()) +
                          " \"select value from prefs where key = '" + key + "'\" >" +
                          quote(out.string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string v = slurp(out);
  if (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

inline double dist(const nlohmann::json& a, const nlohmann::json& b) {
  const double dx = a["position"][0].get<double>() - b["position"][0].get<double>();
  const double dz = a["position"][2].get<double>() - b["position"][2].get<double>();
  return std::sqrt(dx * dx + dz * dz);
}

// Out of the fenced start northwards, to the west line.
inline const std::string kLeaveStart = "wait 30f\nhold W\nwait 3s\nrelease W\n";

// The first night opens on the intro flight; a player skips it as this does: a click offers
// the skip button, a tap on it ends the flight and the player is back two frames later.
inline const std::string kSkipIntro =
    "wait 2f\nmouse_down Left\nmouse_up Left\nwait 2f\ntap SkipButton\nwait 2f\n";

}  // namespace ny::test
