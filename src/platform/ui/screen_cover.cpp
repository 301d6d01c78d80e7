/*
 * Decides whether a panel covers the screen now. One active object in while_shown is enough; a
 * list whose references all resolve to null covers nothing, unlike an empty list.
 */
#include "platform/ui/screen_cover.h"

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(ScreenCover) { c.field("while_shown", &ScreenCover::while_shown); }

bool ScreenCover::covers() const {
  if (!active_and_enabled()) return false;
  if (while_shown.empty()) return true;
  for (const Obj& o : while_shown)
    if (const GameObject* g = o.get(); g && g->active_in_hierarchy()) return true;
  return false;
}

}  // namespace ny
