// The spell of a ghost, vorn, psyro or brain: chosen when it is met and
// again after each of its casts.
#include "game/battle/battle_steps.h"
#include "game/battle/enemy_table.h"

namespace kestrel {

Step spell_choice(Game& game) {
  GameState& st = game.st;
  const EnemyKindEntry& kind = kEnemyTable[static_cast<int>(st.enemy_kind)];
  const LayerRow& row = kind.layers[static_cast<int>(st.layer) - 1];
  for (;;) {
    st.enemy_spell_roll = roll(game, kind.spell_count);
    const int number = static_cast<int>(st.enemy_spell_roll);
    st.enemy_spell_name = kind.spells[number].name;
    // A power under its minimum draws the choice again too, so the spells
    // with the narrow ranges come out less often.
    if (!draw_in_range(game, st.enemy_spell_power, row.spells[number].power)) continue;
    st.enemy_spell_type_code = kind.spells[number].type_code;
    st.enemy_spell_cost = static_cast<float>(row.spells[number].cost);
    return Step::BattleStart;
  }
}

}  // namespace kestrel
