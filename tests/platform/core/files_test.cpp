// Bytes off the disk and back: what is not a file is refused without blocking, nothing is read
// past its cap, and a replaced file is the old one or the new one, never half of one.
#include "platform/core/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace ny {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "ny_files_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
    dir = tmpl;
  }
  ~Folder() { fs::remove_all(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST(Files, WhatIsNotAReadableFileOfItsSizeIsRefusedInOneLineWithoutBlocking) {
  Folder f;
  f.write("ten.txt", "0123456789");
  fs::create_directory(f.at("folder"));
  ASSERT_EQ(::mkfifo(f.at("fifo").c_str(), 0644), 0);  // no writer: an open would wait forever
  fs::create_symlink("/dev/zero", f.at("zeros"));      // endless
  const struct {
    const char* what;
    std::string path;
    std::size_t cap;
    ReadFault fault;
    const char* why;
  } cases[] = {
      {"a file within its cap", f.at("ten.txt"), 10, ReadFault::None, ""},
      {"a file one byte past it", f.at("ten.txt"), 9, ReadFault::TooLarge,
       "is larger than the 9 bytes a test file may be"},
      {"nothing", f.at("missing.txt"), 10, ReadFault::Missing, "does not exist"},
      {"under a file", f.at("ten.txt") + "/x", 10, ReadFault::Missing, "does not exist"},
      {"a folder", f.at("folder"), 10, ReadFault::NotAFile, "is a directory, not a file"},
      {"a FIFO", f.at("fifo"), 10, ReadFault::NotAFile, "is a FIFO, not a file"},
      {"a device", "/dev/zero", 1 << 20, ReadFault::NotAFile, "is a character device, not a file"},
      {"a link to a device", f.at("zeros"), 1 << 20, ReadFault::NotAFile,
       "is a character device, not a file"},
      // A file that says it is empty and is not: the cap holds for what is read.
      {"a file that says less than it holds", "/proc/self/maps", 16, ReadFault::TooLarge,
       "is larger than the 16 bytes a test file may be"},
      // Unreadable even for root: reading a process's memory at address 0 fails.
      {"a file that cannot be read", "/proc/self/mem", 1 << 20, ReadFault::Unreadable,
       "cannot be read: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileRead r = read_file_capped(c.path, c.cap, "a test file");
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.why, c.why);
    EXPECT_EQ(r.bytes, c.fault == ReadFault::None ? "0123456789" : "");
  }
  const FileRead maps = read_file_capped("/proc/self/maps", 1 << 20, "a test file");
  EXPECT_TRUE(maps.ok()) << maps.why;
  EXPECT_GT(maps.bytes.size(), 16u);
  EXPECT_EQ(size_text(1 << 20), "1 MiB");
  EXPECT_EQ(size_text(256 * 1024), "256 KiB");
}

TEST(Files, AReplacedFileIsWholeAndWhatIsNotAFileIsLeftAsItIs) {
  Folder f;
  std::string why;
  ASSERT_TRUE(replace_file(f.at("a.json"), "one", why)) << why;
  ASSERT_TRUE(replace_file(f.at("a.json"), "two", why)) << why;
  EXPECT_EQ(f.read("a.json"), "two");
  EXPECT_FALSE(fs::exists(f.at("a.json.new")));

  fs::create_directory(f.at("folder"));
  ASSERT_EQ(::mkfifo(f.at("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", f.at("null"));
  const struct {
    const char* what;
    std::string path;
    const char* says;
  } refused[] = {
      {"a folder", f.at("folder"), "is a directory, not a file"},
      {"a FIFO", f.at("fifo"), "is a FIFO, not a file"},
      {"a link to /dev/null", f.at("null"), "is a character device, not a file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    why.clear();
    EXPECT_FALSE(replace_file(c.path, "new bytes", why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  EXPECT_TRUE(fs::is_directory(f.at("folder")));
  EXPECT_EQ(fs::symlink_status(f.at("fifo")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status(f.at("null")).type(), fs::file_type::character);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void age(const std::string& path, int seconds) {
  const timespec now{::time(nullptr) - seconds, 0};
  const timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What stands at the fixed side-file name is someone else's (a person's own dump.json.new, the
// side file of a second instance sharing the folder): a write never opens it, and the clearing
// at start takes only what a killed run of ours left, long enough ago that no one writes it.
TEST(Files, ASideFileIsOurOwnAndOnlyStaleOnesOfOursAreCleared) {
  Folder f;
  std::string why;
  f.write("dump.json.new", "a person's own file");
  f.write("precious", "keep me");
  fs::create_symlink(f.at("precious"), f.at("b.json.new"));
  ASSERT_EQ(::mkfifo(f.at("c.json.new").c_str(), 0644), 0);
  for (const char* name : {"dump.json", "b.json", "c.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(replace_file(f.at(name), "new bytes", why)) << why;
    EXPECT_EQ(f.read(name), "new bytes");
  }
  EXPECT_EQ(f.read("dump.json.new"), "a person's own file");
  EXPECT_EQ(fs::symlink_status(f.at("b.json.new")).type(), fs::file_type::symlink);
  EXPECT_EQ(f.read("precious"), "keep me");
  EXPECT_EQ(fs::symlink_status(f.at("c.json.new")).type(), fs::file_type::fifo);
  EXPECT_EQ(names_in(f.dir),
            (std::vector<std::string>{"b.json", "b.json.new", "c.json", "c.json.new", "dump.json",
                                      "dump.json.new", "precious"}))
      << "no side file is left";

  // Start-up of the program that keeps a.json, with a second instance writing beside it.
  f.write("a.json", "whole");
  f.write("a.json.new", "left by an earlier version");
  f.write("a.json.new.0badcafe", "killed an hour ago");
  age(f.at("a.json.new.0badcafe"), 3600);
  f.write("a.json.new.12345678", "the other instance's, being written now");
  f.write("a.json.new.feedf00d", "the other instance's, slow, but still held");
  age(f.at("a.json.new.feedf00d"), 3600);
  // Locks of two opens conflict even in one process: this one stands for the other instance.
  const int held = ::open(f.at("a.json.new.feedf00d").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  f.write("a.json.new.mine", "a person's");
  age(f.at("a.json.new.mine"), 3600);
  fs::create_symlink(f.at("precious"), f.at("a.json.new.abcdef01"));
  age(f.at("a.json.new.abcdef01"), 3600);
  fs::create_directory(f.at("a.json.new.abcdef02"));
  age(f.at("a.json.new.abcdef02"), 3600);

  EXPECT_EQ(clear_stale_side_files(f.at("a.json")), 2);
  ::close(held);
  EXPECT_EQ(names_in(f.dir),
            (std::vector<std::string>{"a.json", "a.json.new.12345678", "a.json.new.abcdef01",
                                      "a.json.new.abcdef02", "a.json.new.feedf00d",
                                      "a.json.new.mine", "b.json", "b.json.new", "c.json",
                                      "c.json.new", "dump.json", "dump.json.new", "precious"}));
  EXPECT_EQ(f.read("precious"), "keep me");
  // Not a regular file at the old fixed name: left.
  EXPECT_EQ(clear_stale_side_files(f.at("b.json")), 0);
  EXPECT_EQ(clear_stale_side_files(f.at("c.json")), 0);
  EXPECT_EQ(fs::symlink_status(f.at("b.json.new")).type(), fs::file_type::symlink);
  EXPECT_EQ(fs::symlink_status(f.at("c.json.new")).type(), fs::file_type::fifo);
}

// A full disk, as the file size limit makes one: the write fails part way, the old file stays
// and no partial side file is left. In a child process, so the limit is its own.
TEST(Files, AFullDiskLeavesTheOldFileAndNoPartialOne) {
  Folder f;
  f.write("device-id", "old\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of killing
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    const bool big = replace_file(f.at("device-id"), std::string(10000, 'x'), why);
    const bool fresh = replace_file(f.at("new-file"), std::string(10000, 'x'), why);
    ::_exit(!big && !fresh && why.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "both writes fail, saying why";
  EXPECT_EQ(f.read("device-id"), "old\n");
  EXPECT_EQ(names_in(f.dir), std::vector<std::string>{"device-id"}) << "no side file is left";
}

TEST(Files, AnOutputIsTriedBeforeTheRunAndNothingIsLeftOfTheTry) {
  Folder f;
  fs::create_directory(f.at("folder"));
  f.write("old.json", "kept");
  const struct {
    const char* what;
    std::string path;
    const char* problem;  // empty: it can be written
  } cases[] = {
      {"a new file", f.at("out.json"), ""},
      {"a file that is there", f.at("old.json"), ""},
      {"a device", "/dev/null", ""},
      {"a folder", f.at("folder"), "is a directory"},
      {"in a folder that is not there", f.at("no/out.json"),
       "cannot be written (its folder does not exist)"},
      {"under a file", f.at("old.json") + "/out.json", "cannot be written (Not a directory)"},
      {"no name", "", "no file named"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(output_path_problem(c.path), c.problem);
  }
  EXPECT_FALSE(fs::exists(f.at("out.json"))) << "the try leaves nothing behind";
  EXPECT_EQ(f.read("old.json"), "kept");
}

// An output through a link is written through it: `--dump-scene /dev/stdout > dump.json` once
// replaced the link with a file of its own (as root, /dev/stdout itself), and a person's link
// to a file elsewhere lost the link. Each in a child whose stdout is a file, as the shell's
// redirection makes it.
TEST(Files, AnOutputThroughALinkIsWrittenThroughAndTheLinkIsKept) {
  Folder f;
  fs::create_symlink("/proc/self/fd/1", f.at("to-stdout"));
  for (const std::string& out : {f.at("to-stdout"), std::string("/proc/self/fd/1")}) {
    SCOPED_TRACE(out);
    const std::string captured = f.at("stdout.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, 1) != 1) ::_exit(2);
      std::string why;
      const bool ok =
          output_path_problem(out).empty() && write_output(out, "{\"scene\": 1}\n", why);
      if (!ok) (void)!::write(2, why.data(), why.size());
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(f.read("stdout.txt"), "{\"scene\": 1}\n");
  }
  EXPECT_EQ(fs::symlink_status(f.at("to-stdout")).type(), fs::file_type::symlink);

  f.write("real.json", "old");
  fs::create_symlink(f.at("real.json"), f.at("to-real"));
  std::string why;
  EXPECT_EQ(output_path_problem(f.at("to-real")), "");
  EXPECT_EQ(f.read("real.json"), "old") << "the try does not truncate";
  ASSERT_TRUE(write_output(f.at("to-real"), "new", why)) << why;
  EXPECT_EQ(fs::symlink_status(f.at("to-real")).type(), fs::file_type::symlink);
  EXPECT_EQ(f.read("real.json"), "new");
  EXPECT_EQ(names_in(f.dir),
            (std::vector<std::string>{"real.json", "stdout.txt", "to-real", "to-stdout"}));

  // A FIFO is written only while a program reads it: with none, the write is refused at once
  // instead of waiting for ever at the end of a run.
  ASSERT_EQ(::mkfifo(f.at("fifo").c_str(), 0644), 0);
  EXPECT_EQ(output_path_problem(f.at("fifo")), "") << "a reader may come before the end";
  EXPECT_FALSE(write_output(f.at("fifo"), "lost", why));
  EXPECT_EQ(why, "cannot write " + f.at("fifo") + " (a FIFO that no program is reading)");
  const int reader = ::open(f.at("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(write_output(f.at("fifo"), "read", why)) << why;
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "read");
  ::close(reader);
}

// A file that may be written, in a folder that may not: the file is replaced through a side file
// in that folder, so the run would play to its end and fail. As a user without rights there
// (root has them everywhere, so its child takes the nobody user's).
TEST(Files, AnOutputInAFolderThatCannotBeWrittenIsRefusedAtTheStart) {
  Folder f;
  fs::permissions(f.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(f.at("locked"));
  f.write("locked/out.json", "old");
  fs::permissions(f.at("locked/out.json"), fs::perms::all & ~fs::perms::owner_exec &
                                               ~fs::perms::group_exec & ~fs::perms::others_exec);
  fs::permissions(f.at("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const bool ok = output_path_problem(f.at("locked/out.json")) ==
                        "cannot be written in its folder (Permission denied)" &&
                    output_path_problem(f.at("locked/new.json")) ==
                        "cannot be written in its folder (Permission denied)";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::permissions(f.at("locked"), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(f.read("locked/out.json"), "old");
}

// A script or settings a person names may come through a pipe (`--script <(...)`): read to its
// writer's end within the cap. One that never ends, or never comes, is refused, not waited on
// for ever; the program's own files stay refused as FIFOs (the first test).
TEST(Files, ANamedPipeIsReadToItsEndWithinTheCapAndABoundedWait) {
  Folder f;
  int closed[2], held[2], flood[2];
  ASSERT_EQ(::pipe(closed), 0);
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(flood), 0);
  ASSERT_EQ(::write(closed[1], "wait 3f\n", 8), 8);
  ::close(closed[1]);
  ASSERT_EQ(::write(held[1], "wait", 4), 4);  // its writer keeps it open
  ASSERT_EQ(::write(flood[1], std::string(20, 'x').data(), 20), 20);
  ASSERT_EQ(::mkfifo(f.at("fifo").c_str(), 0644), 0);  // no writer ever comes
  auto fd_path = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
  const struct {
    const char* what;
    std::string path;
    ReadFault fault;
    const char* why;
    const char* bytes;
  } cases[] = {
      {"a pipe its writer closed", fd_path(closed[0]), ReadFault::None, "", "wait 3f\n"},
      {"a pipe past the cap", fd_path(flood[0]), ReadFault::TooLarge,
       "is larger than the 10 bytes a script may be", ""},
      {"a pipe its writer holds", fd_path(held[0]), ReadFault::Unreadable,
       "is a FIFO whose writer did not finish within 50 ms", ""},
      {"a FIFO no one writes", f.at("fifo"), ReadFault::Unreadable,
       "is a FIFO whose writer did not finish within 50 ms", ""},
      {"a folder, as before", f.dir.string(), ReadFault::NotAFile, "is a directory, not a file",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileRead r = read_named_file_capped(c.path, 10, "a script", 50);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.why, c.why);
    EXPECT_EQ(r.bytes, c.bytes);
  }
  for (int fd : {closed[0], held[0], held[1], flood[0], flood[1]}) ::close(fd);
}

}  // namespace
}  // namespace ny
