// Bytes off the disk and back: what is not a file is refused without blocking, nothing is read
// past its cap, and a replaced file is the old one or the new one, never half of one.
#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

  // A stale side file of a killed run is cleared; what is not a file is not.
  f.write("a.json.new", "half");
  EXPECT_TRUE(clear_stale_side_file(f.at("a.json")));
  EXPECT_FALSE(fs::exists(f.at("a.json.new")));
  EXPECT_FALSE(clear_stale_side_file(f.at("a.json")));

  fs::create_directory(f.at("folder"));
  ASSERT_EQ(::mkfifo(f.at("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", f.at("null"));
  f.write("precious", "keep me");
  fs::create_symlink(f.at("precious"), f.at("b.json.new"));  // the side file leads elsewhere
  ASSERT_EQ(::mkfifo(f.at("c.json.new").c_str(), 0644), 0);
  const struct {
    const char* what;
    std::string path;
    const char* says;
  } refused[] = {
      {"a folder", f.at("folder"), "is a directory, not a file"},
      {"a FIFO", f.at("fifo"), "is a FIFO, not a file"},
      {"a link to /dev/null", f.at("null"), "is a character device, not a file"},
      {"a side file that is a link", f.at("b.json"), "is a symbolic link, not a file"},
      {"a side file that is a FIFO", f.at("c.json"), "is a FIFO, not a file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    why.clear();
    EXPECT_FALSE(replace_file(c.path, "new bytes", why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_FALSE(clear_stale_side_file(c.path));
  }
  EXPECT_TRUE(fs::is_directory(f.at("folder")));
  EXPECT_EQ(fs::symlink_status(f.at("fifo")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status(f.at("null")).type(), fs::file_type::character);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_EQ(fs::symlink_status(f.at("b.json.new")).type(), fs::file_type::symlink);
  EXPECT_EQ(f.read("precious"), "keep me");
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
  EXPECT_FALSE(fs::exists(f.at("device-id.new")));
  EXPECT_FALSE(fs::exists(f.at("new-file")));
  EXPECT_FALSE(fs::exists(f.at("new-file.new")));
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

}  // namespace
}  // namespace ny
