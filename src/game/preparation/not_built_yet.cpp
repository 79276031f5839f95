// The preparation screens are not built yet: each leads back to the main screen.
#include "game/preparation/preparation_steps.h"

namespace kestrel {

Step item_portal_screen(Game&) {
  return Step::MainScreen;
}
Step portal_item_use(Game&) {
  return Step::MainScreen;
}

}  // namespace kestrel
