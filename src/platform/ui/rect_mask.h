// Limits what its object's children draw, and where they take pointers, to its own rect
// (scroll views, clipped lists). Masks inside masks clip to the overlap.
#pragma once

#include "platform/core/component.h"

namespace ny {

class RectMask : public Component {
  NY_COMPONENT(RectMask)
};

}  // namespace ny
