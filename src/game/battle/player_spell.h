#pragma once

#include "game/steps.h"

namespace kestrel {

// Battle keys 3, 4 and 5: the spell of slot `k` (0 for spell slot 1).
Step cast_spell(Game& game, int k);

}  // namespace kestrel
