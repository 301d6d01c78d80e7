// A set of physics layers (0..31) as level data: either the bit mask as a number, or a list of
// layer numbers ([2, 8] is layers 2 and 8). Queries take the bits.
#pragma once

#include <cstdint>

#include "platform/level/field_types.h"
#include "platform/physics/physics_types.h"

namespace ny {

struct LayerMask {
  std::uint32_t bits = 0;

  bool contains(int layer) const { return (bits & layer_bit(layer)) != 0; }
  // Every layer but these: what a query takes when the mask names the layers a ray passes through.
  std::uint32_t all_but() const { return ~bits; }
  friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

template <>
struct FieldIO<LayerMask>;  // read in platform/level/fields/physics.h

}  // namespace ny
