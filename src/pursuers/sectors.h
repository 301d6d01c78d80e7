// The sector tracker and its zones: while the player stands in a zone, the tracker's Sector is
// that zone's number (the switch board routes the train there).
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class Sectors : public Component {
  NY_COMPONENT(Sectors)
 public:
  int Sector = 0;
  Obj ParentSector;

  void trigger_stay(Component& other) override;
};

}  // namespace ny
