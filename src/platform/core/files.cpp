#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

bool replace_file(const std::string& path, std::string_view bytes, std::string& why,
                  const std::string& suffix) {
  if (const std::string kind = not_a_file(path); !kind.empty()) {
    why = path + " is " + kind + ", not a file; it is left as it is";
    return false;
  }
  const std::string side = path + suffix;
  struct stat st {};
  if (::lstat(side.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = side + " is " + kind_of_mode(st.st_mode) + ", not a file; it is left as it is";
    return false;
  }
  // No link is followed and nothing blocks: what is opened is the side file itself.
  Fd fd(::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               0644));
  if (fd.get() < 0) {
    why = "cannot write " + side + " (" + error_text(errno) + ")";
    return false;
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = side + " is not a regular file; it is left as it is";
    return false;
  }
  int err = 0;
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
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return replace_file(path, bytes, why);
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) {
    why = path + " is " + kind_of_mode(st.st_mode) + ", not a file";
    return false;
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  int err = 0;
  if (fd.get() < 0 || !write_all(fd.get(), bytes, err) || fd.close() != 0) {
    why = "cannot write " + path + " (" + error_text(err != 0 ? err : errno) + ")";
    return false;
  }
  return true;
}

bool clear_stale_side_file(const std::string& path, const std::string& suffix) {
  const std::string side = path + suffix;
  struct stat st {};
  if (::lstat(side.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::unlink(side.c_str()) == 0;
}

std::string output_path_problem(const std::string& path) {
  if (path.empty()) return "no file named";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISSOCK(st.st_mode)) return "is a socket";
    // A pipe or a device (/dev/stdout, /dev/null) is written as it is, at the end.
    if (!S_ISREG(st.st_mode)) return {};
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return "cannot be written (" + error_text(errno) + ")";
    ::close(fd);
    return {};
  }
  if (errno != ENOENT) return "cannot be written (" + error_text(errno) + ")";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return "cannot be written (its folder does not exist)";
    return "cannot be written (" + error_text(err) + ")";
  }
  ::close(fd);
  ::unlink(path.c_str());  // made for the try only
  return {};
}

}  // namespace ny
