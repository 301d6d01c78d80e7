#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

namespace ny {

namespace {

std::string error_text(int err) { return std::strerror(err); }

std::string kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

FileRead fault(ReadFault f, std::string why) {
  FileRead r;
  r.fault = f;
  r.why = std::move(why);
  return r;
}

FileRead not_regular(mode_t mode) {
  return fault(ReadFault::NotAFile, "is " + kind_of_mode(mode) + ", not a file");
}

FileRead too_large(std::size_t cap, std::string_view kind) {
  return fault(ReadFault::TooLarge,
               "is larger than the " + size_text(cap) + " " + std::string(kind) + " may be");
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so that an error of the close itself (a delayed write failing) is seen.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes, int& err) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void sync_folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const char* dir = parent.empty() ? "." : parent.c_str();
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a folder; the rename has been made either way.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string size_text(std::size_t bytes) {
  using file_caps::kKiB;
  using file_caps::kMiB;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string not_a_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return kind_of_mode(st.st_mode);
}

FileRead read_file_capped(const std::string& path, std::size_t cap, std::string_view kind) {
  // The kind is looked at before the file is opened: opening a device can have effects of its
  // own, and a FIFO would wait for a writer.
  struct stat st {};
  if (path.empty()) return fault(ReadFault::Missing, "has no name");
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return fault(ReadFault::Missing, "does not exist");
    return fault(ReadFault::Unreadable, "cannot be read: " + error_text(err));
  }
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  // Non-blocking, so that a FIFO put in its place since the look above cannot hold the open.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT) return fault(ReadFault::Missing, "does not exist");
    return fault(ReadFault::Unreadable, "cannot be read: " + error_text(err));
  }
  if (::fstat(fd.get(), &st) != 0)
    return fault(ReadFault::Unreadable, "cannot be read: " + error_text(errno));
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > cap) return too_large(cap, kind);

  // The size said is a hint only (a file still being written, a /proc file that says 0):
  // reading stops one byte past the cap, whatever the file claims.
  FileRead r;
  r.bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char chunk[64 * 1024];
  for (;;) {
    const std::size_t want = std::min(sizeof chunk, cap + 1 - r.bytes.size());
    const ssize_t n = ::read(fd.get(), chunk, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fault(ReadFault::Unreadable, "cannot be read: " + error_text(errno));
    }
    if (n == 0) break;
    r.bytes.append(chunk, static_cast<std::size_t>(n));
    if (r.bytes.size() > cap) return too_large(cap, kind);
  }
  return r;
}

FileRead read_named_file_capped(const std::string& path, std::size_t cap, std::string_view kind,
                                int wait_ms) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
    return read_file_capped(path, cap, kind);
  // Non-blocking, so that the open does not wait for a writer; the reads wait, bounded, below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return fault(ReadFault::Unreadable, "cannot be read: " + error_text(errno));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  FileRead r;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, cap + 1 - r.bytes.size()));
    if (n > 0) {
      r.bytes.append(chunk, static_cast<std::size_t>(n));
      if (r.bytes.size() > cap) return too_large(cap, kind);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN)
      return fault(ReadFault::Unreadable, "cannot be read: " + error_text(errno));
    // Nothing to read now. A pipe's read says 0 once its writers have gone; a named FIFO no
    // one has opened yet says so too, but poll reports a hang-up only once a writer has been.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = left.count() > 0
                          ? ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)))
                          : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (p.revents & POLLIN)) continue;
    if (ready > 0 && (p.revents & POLLHUP)) return r;  // its writer closed it: the whole file
    if (left.count() <= 0)
      return fault(ReadFault::Unreadable,
                   "is a FIFO whose writer did not finish within " +
                       (wait_ms % 1000 == 0 ? std::to_string(wait_ms / 1000) + " s"
                                            : std::to_string(wait_ms) + " ms"));
  }
}

namespace {

// A side file has a name of its own: path + suffix + "." + eight hex digits. Two programs
// writing the same file (two instances sharing a folder) never open each other's, and a
// person's own "dump.json.new" is never truncated.
constexpr std::size_t kSideTagLength = 8;

std::string side_tag() {
  unsigned char raw[kSideTagLength / 2] = {};
  std::uint32_t bits = 0;
  try {
    bits = std::random_device{}();
  } catch (const std::exception&) {
    // No source of entropy (early boot): the clock and the process still make the name unlikely
    // to be taken, and O_EXCL refuses it if it is.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    bits = static_cast<std::uint32_t>(ts.tv_nsec) ^ (static_cast<std::uint32_t>(::getpid()) << 16);
  }
  std::memcpy(raw, &bits, sizeof raw);
  char text[kSideTagLength + 1];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", raw[0], raw[1], raw[2], raw[3]);
  return text;
}

bool is_side_tag(std::string_view tag) {
  return tag.size() == kSideTagLength &&
         tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Makes a new side file for `path`, locked while it is written; -1 with `err` on failure.
int make_side_file(const std::string& path, const std::string& suffix, std::string& side,
                   int& err) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    side = path + suffix + "." + side_tag();
    // The umask applies to the mode, as for any file the player makes.
    const int fd = ::open(side.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // The lock tells a clearing at start that this one is being written.
      (void)::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    err = errno;
    if (err != EEXIST) return -1;
  }
  return -1;
}

// Outputs that are not replaced but opened as they stand: a link (/dev/stdout, or one a person
// made to a file elsewhere: written through, the link kept), a FIFO, a device, and anything
// under /dev or /proc, where a file of our own must never be made.
bool written_in_place(const std::string& path, const struct stat* lst) {
  if (lst && (S_ISLNK(lst->st_mode) || S_ISFIFO(lst->st_mode) || S_ISCHR(lst->st_mode) ||
              S_ISBLK(lst->st_mode)))
    return true;
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  return full.rfind("/dev/", 0) == 0 || full.rfind("/proc/", 0) == 0;
}

bool write_in_place(const std::string& path, std::string_view bytes, std::string& why) {
  // Non-blocking at first: a FIFO nobody reads would hold the open for ever. Once open, the
  // writes block as usual, so a slow reader gets every byte.
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
      why = "cannot write " + path + " (a FIFO that no program is reading)";
    else
      why = "cannot write " + path + " (" + error_text(err) + ")";
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    why = path + " is a socket, not a file";
    return false;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  int err = 0;
  if (!write_all(fd.get(), bytes, err) || fd.close() != 0) {
    why = "cannot write " + path + " (" + error_text(err != 0 ? err : errno) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes, std::string& why,
                  const std::string& suffix) {
  if (const std::string kind = not_a_file(path); !kind.empty()) {
    why = path + " is " + kind + ", not a file; it is left as it is";
    return false;
  }
  std::string side;
  int err = 0;
  Fd fd(make_side_file(path, suffix, side, err));
  if (fd.get() < 0) {
    why = "cannot write " + side + " (" + error_text(err) + ")";
    return false;
  }
  bool written = write_all(fd.get(), bytes, err);
  if (written && ::fsync(fd.get()) != 0) {
    err = errno;
    written = false;
  }
  if (fd.close() != 0 && written) {
    err = errno;
    written = false;
  }
  if (!written) {
    ::unlink(side.c_str());  // our own side file, cut short: never left behind
    why = "cannot write " + side + " (" + error_text(err) + ")";
    return false;
  }
  if (::rename(side.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(side.c_str());
    why = "cannot replace " + path + " (" + error_text(err) + ")";
    return false;
  }
  sync_folder_of(path);
  return true;
}

bool write_output(const std::string& path, std::string_view bytes, std::string& why) {
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0;
  if (written_in_place(path, there ? &st : nullptr)) return write_in_place(path, bytes, why);
  if (there && !S_ISREG(st.st_mode)) {
    why = path + " is " + kind_of_mode(st.st_mode) + ", not a file";
    return false;
  }
  return replace_file(path, bytes, why);
}

int clear_stale_side_files(const std::string& path, const std::string& suffix,
                           int min_age_seconds) {
  int removed = 0;
  struct stat st {};
  // The fixed name earlier versions wrote.
  const std::string old_side = path + suffix;
  if (::lstat(old_side.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(old_side.c_str()) == 0)
    ++removed;

  const std::filesystem::path file(path);
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  const std::string prefix = file.filename().string() + suffix + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return removed;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
        !is_side_tag(name.substr(prefix.size())))
      continue;
    const std::string side = folder + "/" + std::string(name);
    // Another instance's write in progress is fresh, or locked: left to it.
    if (::lstat(side.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        now - st.st_mtime < min_age_seconds)
      continue;
    Fd fd(::open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(side.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::string output_path_problem(const std::string& path) {
  if (path.empty()) return "no file named";
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0;
  if (!there && errno != ENOENT) return "cannot be written (" + error_text(errno) + ")";
  if (written_in_place(path, there ? &st : nullptr)) {
    if (::stat(path.c_str(), &st) != 0) return "cannot be written (" + error_text(errno) + ")";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISSOCK(st.st_mode)) return "is a socket";
    // A reader may open a FIFO at any time before the end; whether one has is seen then.
    if (S_ISFIFO(st.st_mode)) return {};
    // Opened without truncating: what is there stays until the end of the run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return "cannot be written (" + error_text(errno) + ")";
    ::close(fd);
    return {};
  }
  if (there && S_ISDIR(st.st_mode)) return "is a directory";
  if (there && S_ISSOCK(st.st_mode)) return "is a socket";
  // The file is replaced through a side file beside it: that is what must be possible.
  std::string side;
  int err = 0;
  const int fd = make_side_file(path, ".new", side, err);
  if (fd < 0) {
    if (err == ENOENT) return "cannot be written (its folder does not exist)";
    return "cannot be written in its folder (" + error_text(err) + ")";
  }
  ::close(fd);
  ::unlink(side.c_str());  // made for the try only
  return {};
}

}  // namespace ny
