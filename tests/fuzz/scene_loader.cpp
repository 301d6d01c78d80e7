// The scene and template loader: any JSON builds a scene, or faults by file and pointer, in a
// scratch world with the program's services, as the data check builds the shipped ones; the same
// JSON as a template too.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/app/app.h"
#include "platform/level/library.h"

namespace {

// The program as `--check-data` makes it: its settings, clips and materials for the scenes'
// fields to find, and the shipped templates to refer to.
struct Program {
  ny::App app;
  ny::Library library{ny::fuzz::data_dir()};
  Program() : app(options()) { (void)app.check_data(); }
  static ny::AppOptions options() {
    ny::AppOptions o;
    o.data_dir = ny::fuzz::data_dir();
    o.store_path = (ny::fuzz::scratch() / "prefs.sqlite").string();
    return o;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ny::fuzz::quiet();
  static Program program;
  const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
  if (j.is_discarded()) return 0;
  {
    ny::World scratch;
    scratch.services().lend_all_from(program.app.world().services());
    std::vector<std::string> errors;
    program.library.build_scene(scratch, j, "fuzz.json", errors);
  }
  {
    ny::World scratch;
    scratch.services().lend_all_from(program.app.world().services());
    std::vector<std::string> errors;
    const ny::JsonTemplate tmpl(program.library, "Fuzz", "fuzz.json", j);
    program.library.build_template(scratch, tmpl, nullptr, errors);
  }
  return 0;
}
