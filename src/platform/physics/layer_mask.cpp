/*
 * Reads a layer mask from level data, as one number or a list of layer numbers, reporting faults
 * with their path and writing the result only on success.
 */
#include "platform/physics/layer_mask.h"

#include <string>

#include "platform/level/fields/physics.h"

namespace ny {

bool FieldIO<LayerMask>::read(LayerMask& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    // Read as signed 64 bits, so -1 and 4294967296 show up as out of range instead of wrapping.
    const auto n = j.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(UINT32_MAX)) {
      ctx.error(p, "a layer mask is 0 to 4294967295, found " + std::to_string(n));
      return false;
    }
    v.bits = static_cast<std::uint32_t>(n);
    return true;
  }
  if (!j.is_array()) {
    ctx.error(p, "expected a layer mask (a number or a list of layers), found " + json_kind(j));
    return false;
  }
  // An empty list gives 0, no layers. Repeats are harmless: [2, 2] equals [2].
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& e = j[i];
    const std::string ep = p + "/" + std::to_string(i);
    if (!e.is_number_integer() && !e.is_number_unsigned()) {
      ctx.error(ep, "expected a layer number, found " + json_kind(e));
      return false;
    }
    const auto layer = e.get<std::int64_t>();
    if (layer < 0 || layer >= kLayerCount) {
      ctx.error(ep, "a layer is 0 to 31, found " + std::to_string(layer));
      return false;
    }
    bits |= layer_bit(static_cast<int>(layer));
  }
  v.bits = bits;
  return true;
}

}  // namespace ny
