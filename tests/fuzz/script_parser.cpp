// The script parser: any bytes give commands or faults by line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/input/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ny::fuzz::quiet();
  const auto r =
      ny::parse_script(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  (void)r.ok();
  return 0;
}
