// The glTF reader: a .gltf or .glb of any bytes loads or is refused by name and pointer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ny::fuzz::quiet();
  const std::string path = ny::fuzz::write_input("model.gltf", data, size);
  std::string why;
  const ny::ModelPtr m = ny::load_model(path, "model.gltf", why);
  if (!m && why.rfind("model.gltf: /", 0) != 0) __builtin_trap();  // a refusal names the file
  if (m)
    for (const auto& part : m->parts)
      for (std::uint32_t i : part.mesh->indices)
        if (i >= part.mesh->vertices.size()) __builtin_trap();
  return 0;
}
