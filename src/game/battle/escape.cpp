// Battle key 6: the exit portal, a chance of 1 in N by level and layer.
#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

struct LevelBand {
  float from;  // included
  float below;
  bool below_included;
  float odds[5];  // N by layer 1 to 5
};

constexpr LevelBand kEscapeOdds[] = {
    {0, 4, false, {1, 3, 6, 9, 12}},
    {4, 8, false, {1, 2, 4, 6, 9}},
    {8, 12, false, {1, 2, 3, 5, 7}},
    {12, 17, true, {1, 1, 2, 4, 6}},
};

}  // namespace

Step escape(Game& game) {
  GameState& st = game.st;
  // A level or layer outside the table keeps the odds of the last escape.
  for (const LevelBand& band : kEscapeOdds) {
    const bool in_band =
        st.player_level >= band.from &&
        (band.below_included ? st.player_level <= band.below : st.player_level < band.below);
    if (!in_band) continue;
    for (int layer = 1; layer <= 5; ++layer) {
      if (st.layer == static_cast<float>(layer)) st.escape_range = band.odds[layer - 1];
    }
  }
  st.escape_roll = roll(game, st.escape_range);
  if (st.escape_roll == 0) {
    return print_and_wait(game, "got away safely!", 5, Step::MainScreen);
  }
  return print_and_wait(game, "can't escape!!", 3, Step::EnemyStatusTick);
}

}  // namespace kestrel
