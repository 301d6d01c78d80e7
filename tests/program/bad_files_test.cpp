// The program among files that are not what they should be: a device, a FIFO or a folder where
// its store, options or data should be, files without end, a full disk. It says what is wrong
// in a line, never hangs or aborts, never moves or writes what is not its own file, and a run
// whose state was not saved does not end as one that was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;
namespace fs = std::filesystem;

namespace {

std::string data_flag() { return " --data " + quote(data_dir()); }

void make_fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }

TEST(BadFiles, AStorePathThatIsNotAFileIsLeftAsItIsAndTheRunSaysItDidNotSave) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
    const char* says;
  };
  std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory,
       "is a directory, not a file"},
      {"a FIFO", make_fifo, fs::file_type::fifo, "is a FIFO, not a file"},
      {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       fs::file_type::character, "is a character device, not a file"},
  };
  // As the report had it: mknod X c 1 3, the null device's own numbers. Without the right to
  // make device nodes (a user, or root in a container without CAP_MKNOD) a link to /dev/null
  // stands for it: the program sees the same character device either way.
  cases.push_back({"a device node",
                   [](const fs::path& p) {
                     if (::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) return;
                     ASSERT_EQ(errno, EPERM) << p;
                     fs::create_symlink("/dev/null", p);
                   },
                   fs::file_type::character, "is a character device, not a file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir d;
    const fs::path store = d / "X";
    c.make(store);
    const RunResult r =
        d.run("--headless --frames 10 --store " + quote(store.string()) + data_flag());
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.err.find("[error] store: \"" + store.string() + "\" " + c.says +
                         "; playing without saving in this run"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::status(store).type(), c.type) << "left as it was";
    for (const auto& e : fs::directory_iterator(d.path()))
      EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
  }
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

// Options and the device id where a folder, a FIFO or a file too large stands: one line, the
// defaults, and the run goes on; what is not a file is not touched.
TEST(BadFiles, OptionsAndTheDeviceIdThatAreNotUsableFilesGetOneLineAndTheDefaults) {
  const struct {
    const char* what;
    void (*make)(const ProgramDir& d);
    const char* says;
    void (*after)(const ProgramDir& d);
  } cases[] = {
      {"options.json is a folder",
       [](const ProgramDir& d) { fs::create_directory(d / "options.json"); },
       "options.json is a directory, not a file; the defaults are used",
       [](const ProgramDir& d) { EXPECT_TRUE(fs::is_directory(d / "options.json")); }},
      {"options.json is a FIFO", [](const ProgramDir& d) { make_fifo(d / "options.json"); },
       "options.json is a FIFO, not a file; the defaults are used",
       [](const ProgramDir& d) {
         EXPECT_EQ(fs::symlink_status(d / "options.json").type(), fs::file_type::fifo);
       }},
      {"options.json is too large",
       [](const ProgramDir& d) {
         d.write("options.json",
                 R"({"invert_y": true, "junk": ")" + std::string(300000, 'x') + "\"}");
       },
       "options.json is larger than the 256 KiB an options file may be",
       [](const ProgramDir& d) { EXPECT_TRUE(fs::is_regular_file(d / "options.json.bad")); }},
      {"device-id is a FIFO", [](const ProgramDir& d) { make_fifo(d / "device-id"); },
       "device-id is a FIFO, not a file; it is left as it is",
       [](const ProgramDir& d) {
         EXPECT_EQ(fs::symlink_status(d / "device-id").type(), fs::file_type::fifo);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir d;
    c.make(d);
    d.write("run.txt", "option master_volume 0.5\nwait 5f\n");
    const RunResult r =
        d.run("--headless --script " + quote((d / "run.txt").string()) + data_flag());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("scene loaded: Menu"), std::string::npos) << r.err;
    c.after(d);
  }
}

TEST(BadFiles, SettingsAndLevelDataThatAreNotFilesOrTooLargeAreNamedAndRefused) {
  ProgramDir d;
  // Read through, /dev/zero never ends: it once grew the program past 15 GB.
  RunResult r = d.run("--headless --frames 3 --settings /dev/zero" + data_flag());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/dev/zero: /: is a character device, not a file"), std::string::npos)
      << r.err;
  d.write("big.json", "{\"store\": 1, \"pad\": \"" + std::string(1100000, ' ') + "\"}");
  r = d.run("--headless --frames 3 --settings " + quote((d / "big.json").string()) + data_flag());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("big.json: /: is larger than the 1 MiB a settings file may be"),
            std::string::npos)
      << r.err;

  // A data copy with each kind of file replaced by something that is not one.
  const fs::path data = d / "data";
  fs::copy(data_dir(), data, fs::copy_options::recursive);
  auto replace = [](const fs::path& p, const std::function<void(const fs::path&)>& with) {
    fs::remove(p);
    with(p);
  };
  const auto to_zero = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
  replace(data / "settings.json", to_zero);
  replace(data / "templates/KeyCard.json", make_fifo);
  replace(data / "sounds/door.wav", make_fifo);
  replace(data / "navmesh/Railway Yard.navmesh",
          [](const fs::path& p) { fs::create_directory(p); });
  replace(data / "textures/gravel.png", to_zero);
  r = d.run("--check-data --data " + quote(data.string()));
  EXPECT_NE(r.code, 0);
  for (const std::string line :
       {"settings.json: /: is a character device, not a file",
        "templates/KeyCard.json: /: is a FIFO, not a file", "door.wav: is a FIFO, not a file",
        "Railway Yard.navmesh: is a directory, not a file",
        "/materials/gravel/texture: the picture textures/gravel.png: the file is a character "
        "device, "
        "not a file"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
}

// A disk with no room (every write of the program fails): the old files stay, no empty or half
// file is left, and the run that could not save ends with the code that says so.
TEST(BadFiles, AFullDiskLeavesNoPartialFileAndTheRunSaysItDidNotSave) {
  ProgramDir d;
  d.write("run.txt", "option master_volume 0.5\nwait 5f\n");
  const RunResult r = d.run_with_file_limit(
      "--headless --script " + quote((d / "run.txt").string()) + data_flag(), 0);
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_NE(r.err.find("change(s) were not saved"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("options: cannot write"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(d.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.rfind("device-id", 0), 0u) << name;
    EXPECT_NE(name.rfind("options.json", 0), 0u) << name;
  }
}

TEST(BadFiles, WhatAKilledRunLeftBesideTheOptionsIsClearedAtTheStart) {
  ProgramDir d;
  d.write("options.json", R"({"invert_y": true})");
  d.write("options.json.new", R"({"invert_y": fa)");
  d.write("device-id.new", "0123");
  const RunResult r = d.run("--headless --frames 5" + data_flag());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(d / "options.json.new"));
  EXPECT_FALSE(fs::exists(d / "device-id.new"));
  EXPECT_EQ(slurp(d / "options.json"), R"({"invert_y": true})");
  EXPECT_NE(r.err.find("player options (" + (d / "options.json").string() + "): invert_y on"),
            std::string::npos)
      << r.err;
}

// Runs nightyard with `args` and a stdout that no program reads (the read end of its pipe closed
// before it starts, as `| head -c 10` ends up); its stderr to err.txt.
RunResult run_into_closed_pipe(const ProgramDir& d, const std::string& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  ::close(fds[0]);
  const std::string cmd =
      "exec " + quote(NY_PROGRAM) + " " + args + " 2>" + quote((d / "err.txt").string());
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  RunResult r;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  r.err = slurp(d / "err.txt");
  return r;
}

std::string store_rows(const ProgramDir& d) {
  const auto out = d / "rows.txt";
  const std::string cmd = "sqlite3 " + quote((d / "prefs.sqlite").string()) +
                          " \"select key, value from prefs order by key\" >" + quote(out.string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return slurp(out);
}

// `--dump-scene /dev/stdout > dump.json` once replaced /dev/stdout (a link) with a file of its
// own; a reader that went away killed the run before its state was saved; a FIFO that no one
// reads held the end of the run for ever. The dump goes through the link, the store is saved
// first, and an output that cannot be written is a line and exit 4.
TEST(BadFiles, AnOutputThroughStdoutIsWrittenThroughAndOneNoOneReadsCostsNoSave) {
  {
    ProgramDir d;
    const RunResult r = d.run("--headless --frames 30 --dump-scene /dev/stdout" + data_flag());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["scene"], "Menu");
    EXPECT_EQ(fs::symlink_status("/dev/stdout").type(), fs::file_type::symlink);
  }
  {
    ProgramDir d;
    const RunResult r =
        run_into_closed_pipe(d, "--headless --frames 30 --dump-scene /dev/stdout --store " +
                                    quote((d / "prefs.sqlite").string()) + data_flag());
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find("[error] scene dump: cannot write /dev/stdout (Broken pipe)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(store_rows(d), "Day|1\nSound|1\nlooksens|30.0\n");
  }
  {
    ProgramDir d;
    const fs::path fifo = d / "dump.fifo";
    make_fifo(fifo);
    const RunResult r =
        d.run("--headless --frames 30 --dump-scene " + quote(fifo.string()) + data_flag());
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find("[error] scene dump: cannot write " + fifo.string() +
                         " (a FIFO that no program is reading)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(store_rows(d), "Day|1\nSound|1\nlooksens|30.0\n");
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  }
}

// What a person names on the command line may come through a pipe, as a shell's `<(...)` or
// `... | nightyard --script /dev/stdin` makes it: it is read, not refused as a FIFO.
TEST(BadFiles, AScriptOrSettingsThroughAPipeAreRead) {
  ProgramDir d;
  d.write("run.txt", "wait 3f\nquit\n");
  d.write("over.json", R"({"store": 2})");
  for (const std::string flag : {"--script", "--settings"}) {
    SCOPED_TRACE(flag);
    const std::string file = flag == "--script" ? "run.txt" : "over.json";
    const auto out = d / "err.txt";
    const std::string cmd = "cat " + quote((d / file).string()) + " | " + quote(NY_PROGRAM) +
                            " --headless --frames 10 " + flag + " /dev/stdin --store " +
                            quote((d / "prefs.sqlite").string()) + data_flag() + " 2>" +
                            quote(out.string());
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(out);
    EXPECT_NE(slurp(out).find("scene loaded: Menu"), std::string::npos) << slurp(out);
    EXPECT_EQ(slurp(out).find("FIFO"), std::string::npos) << slurp(out);
  }
}

}  // namespace
