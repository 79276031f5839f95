// The battle item choice is not built yet: it leads back to the main screen.
#include "game/battle/battle_steps.h"

namespace kestrel {

Step battle_item_screen(Game&) {
  return Step::MainScreen;
}
Step battle_item_use(Game&) {
  return Step::MainScreen;
}

}  // namespace kestrel
