// The set-up of a new enemy: the final boss of layer 5, or a kind drawn from
// the enemy table for layers 1 to 4.
#include "game/battle/battle_steps.h"
#include "game/battle/enemy_table.h"

namespace kestrel {

bool draw_in_range(Game& game, float& value, Range range) {
  value = roll(game, range.max + 1);
  return value >= static_cast<float>(range.min);
}

namespace {

// Draws the stats of enemy_kind on layer 1 to 4. A value under its minimum
// starts the whole draw again, a one-spell kind's spell power included.
Step draw_enemy(Game& game) {
  GameState& st = game.st;
  const EnemyKindEntry& kind = kEnemyTable[static_cast<int>(st.enemy_kind)];
  const LayerRow& row = kind.layers[static_cast<int>(st.layer) - 1];
  for (;;) {
    st.enemy_name = kind.name;
    st.enemy_body = kind.body;
    if (!draw_in_range(game, st.enemy_hp, row.hp)) continue;
    if (!kind.has_no_spell() && !draw_in_range(game, st.enemy_mp, row.mp)) continue;
    if (!draw_in_range(game, st.enemy_ap, row.ap)) continue;

    if (kind.has_no_spell()) {
      // The spell of the enemy before stays, but without magic power it
      // never gets cast.
      st.enemy_mp = 0;
      return Step::BattleStart;
    }
    if (kind.has_several_spells()) return Step::SpellChoice;

    st.enemy_spell_name = kind.spells[0].name;
    if (!draw_in_range(game, st.enemy_spell_power, row.spells[0].power)) continue;
    st.enemy_spell_type_code = kind.spells[0].type_code;
    st.enemy_spell_cost = static_cast<float>(row.spells[0].cost);
    return Step::BattleStart;
  }
}

}  // namespace

Step battle_set_up(Game& game) {
  GameState& st = game.st;
  st.spell_repick = 0;
  if (st.layer == 5) {
    // Satan has no kind number: enemy_kind stays that of the last enemy.
    st.enemy_body = "bod";
    st.enemy_name = "satan";
    st.enemy_hp = 35500;
    st.enemy_mp = 1200;
    st.enemy_ap = 2000;
    st.enemy_spell_name = "hell";
    st.enemy_spell_power = 800;
    st.enemy_spell_type_code = "poi";
    st.enemy_spell_cost = 100;
    return Step::BattleStart;
  }
  st.enemy_kind = roll(game, kEnemyKinds);
  return draw_enemy(game);
}

// The ghost that a confused purchase lets out: the shop has set enemy_kind
// and layer already.
Step released_ghost(Game& game) {
  game.st.spell_repick = 0;
  return draw_enemy(game);
}

}  // namespace kestrel
