// Runs the built nightyard program and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
};

inline std::string data_dir() { return std::string(NY_SOURCE_DIR) + "/data"; }

// The first night opens on the intro flight; a player skips it as this does: a click offers
// the skip button, a tap on it ends the flight and the player is back two frames later.
inline const std::string kSkipIntro =
    "wait 2f\nmouse_down Left\nmouse_up Left\nwait 2f\ntap SkipButton\nwait 2f\n";

}  // namespace ny::test
