// What the fuzz targets share: a quiet log, and a scratch folder of this process's own for the
// readers that take a path.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"

namespace ny::fuzz {

// The log of a million faulty inputs says nothing a finding does not.
inline void quiet() {
  static const bool done = [] {
    set_log_to_stderr(false);
    return true;
  }();
  (void)done;
}

inline const std::filesystem::path& scratch() {
  // Never destroyed, so that the exit handler below still has it.
  static const auto* dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("ny_fuzz_" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    return d;
  }();
  // libFuzzer ends a run of -runs=N with exit(): the folder goes with it.
  static const bool cleaned = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return true;
  }();
  (void)cleaned;
  return *dir;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline std::string write_input(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const auto path = scratch() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path.string();
}

// The shipped data folder, beside which the targets were built.
inline std::string data_dir() { return std::string(NY_SOURCE_DIR) + "/data"; }

}  // namespace ny::fuzz
