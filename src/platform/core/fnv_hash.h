// A 64-bit FNV-1a hash: what level data bakes keep to tell what they were made from and that
// their bytes are still the ones written. Not for anything an attacker chooses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ny {

inline constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

inline std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= b[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace ny
