/*
 * Registers the mask for level data, with no fields to set.
 */
#include "platform/ui/rect_mask.h"

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(RectMask) {}

}  // namespace ny
