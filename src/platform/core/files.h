// How the program's bytes come off the disk and go back onto it. Every file the program reads
// goes through read_file_capped: a directory, FIFO, device or socket where a file should be, an
// unreadable file or one larger than its kind may be is refused with one line, and nothing ever
// blocks or reads without end. Every file the program keeps (options, the device id, bakes)
// is replaced through replace_file, which never leaves half a file and never moves, truncates
// or deletes anything that is not a regular file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ny {

// The largest file of each kind the program reads. Each is far above what the game ships
// (the yard's scene is 0.4 MB, its longest sound 1 MB, its largest model 0.2 MB) and far below
// what would hurt.
namespace file_caps {
inline constexpr std::size_t kKiB = 1024, kMiB = 1024 * 1024;
inline constexpr std::size_t kSettings = 1 * kMiB;
inline constexpr std::size_t kOptions = 256 * kKiB;
inline constexpr std::size_t kCaptions = 1 * kMiB;
inline constexpr std::size_t kLevelJson = 32 * kMiB;  // scenes, templates, materials
inline constexpr std::size_t kScript = 64 * kMiB;     // a recorded session: hours of input
inline constexpr std::size_t kModel = 256 * kMiB;     // a .glb, or a buffer beside a .gltf
inline constexpr std::size_t kPicture = 64 * kMiB;
inline constexpr std::size_t kSound = 256 * kMiB;
inline constexpr std::size_t kNavMesh = 65 * kMiB;  // a body of up to 64 MiB and its header
inline constexpr std::size_t kFont = 64 * kMiB;
inline constexpr std::size_t kStore = 64 * kMiB;   // the store's own file (its log is cut back)
inline constexpr std::size_t kOneLine = 4 * kKiB;  // the device id, /sys one-line files
}  // namespace file_caps

enum class ReadFault {
  None,
  Missing,     // nothing at the path
  NotAFile,    // a directory, FIFO, device or socket
  Unreadable,  // no permission, an I/O error, ...
  TooLarge,    // more bytes than the cap (seen by reading, so a growing file is caught too)
};

struct FileRead {
  ReadFault fault = ReadFault::None;
  std::string bytes;  // the whole file when there is no fault
  std::string why;    // what is wrong, without the path ("is a directory, not a file")
  bool ok() const { return fault == ReadFault::None; }
};

// Reads the whole regular file at `path` (links followed), at most `cap` bytes. `kind` names
// the file in the refusal of one too large ("a settings file": "is larger than the 1 MiB a
// settings file may be").
FileRead read_file_capped(const std::string& path, std::size_t cap, std::string_view kind);

// Reads a file a person named on the command line (--script, --settings): as read_file_capped,
// and also a FIFO or pipe (`--script <(...)`, /dev/stdin from a pipe), read to its end within
// the cap for at most `wait_ms` in all. Only for such names: where the program looks for its
// own files, a FIFO is refused, never waited on.
FileRead read_named_file_capped(const std::string& path, std::size_t cap, std::string_view kind,
                                int wait_ms = 10000);

// "1 MiB", "256 KiB", "123 bytes".
std::string size_text(std::size_t bytes);

// What stands at `path` when it is there and is not a regular file ("a directory", "a FIFO",
// "a character device", "a block device", "a socket"; links followed), else empty.
std::string not_a_file(const std::string& path);

// Replaces the file at `path` with `bytes`: written to a side file of its own beside it
// (path + `suffix` + "." + eight hex digits, made new, so no one else's file is truncated),
// synced, renamed over `path`, and the folder synced, so a crash or power loss leaves the old
// file or the new one. A failed write (a full disk) removes its own partial file. Refused,
// touching nothing, when `path` is there and is not a regular file. False with `why` on failure.
bool replace_file(const std::string& path, std::string_view bytes, std::string& why,
                  const std::string& suffix = ".new");

// Writes an output a person asked for (a scene dump, a recording, a report, a screenshot): a
// regular file, or none yet, is replaced whole as replace_file does. A link (/dev/stdout), a
// FIFO, a device and anything under /dev or /proc is opened as it stands and written through
// (a FIFO only when a program is reading it: nothing waits for one). A directory or socket is
// refused.
bool write_output(const std::string& path, std::string_view bytes, std::string& why);

// Removes the side files a killed replace_file left behind: the fixed name path + `suffix` of
// earlier versions, and those of replace_file's pattern older than `min_age_seconds` that no
// program holds (another instance may be writing a fresh one). Regular files only. Returns how
// many were removed.
int clear_stale_side_files(const std::string& path, const std::string& suffix = ".new",
                           int min_age_seconds = 60);

// Whether an output the program writes at the end of a run can be written there, tried now as
// the write will be done (the side file beside it, or the link, FIFO or device opened as it
// stands, never truncated); a file made for the try is removed again. Empty when it can, else
// what is wrong.
std::string output_path_problem(const std::string& path);

}  // namespace ny
