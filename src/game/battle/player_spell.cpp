// The player's own spells in battle.
#include "game/battle/player_spell.h"

#include "game/battle/battle_messages.h"

namespace kestrel {

namespace {

void put_status(GameState& st, const char* status, float turns) {
  st.enemy_status = status;
  st.enemy_status_turns = turns;
}

}  // namespace

Step cast_spell(Game& game, int k) {
  GameState& st = game.st;
  const SpellSlot& spell = st.spells[k];
  if (st.player_status == "sle") {
    print_line(game, {kTooTired});
    return Step::EnemyStatusTick;
  }
  // A reviving spell only works by itself, when the player is beaten.
  if (spell.type_code == "rev") {
    return print_and_wait(game, "you don't use a revive spell like this", 3, Step::BattleTurn);
  }
  if (spell.cost > st.player_mp) {
    return print_and_wait(game, "you don't have enough magic power to use that spell", 3,
                          Step::BattleTurn);
  }
  print_line(game, {"player casts ", spell.name});

  const std::string& type = spell.type_code;
  // A free slot has no type: nothing is paid, and the menu is still there.
  if (type != "att" && type != "hea" && type != "poi" && type != "abs" && type != "con" &&
      type != "sle") {
    return Step::BattleKeyLoop;
  }
  st.player_mp = stored_difference(st.player_mp, spell.cost);
  if (type == "att") {
    st.enemy_hp = stored_difference(st.enemy_hp, spell.power);
    print_line(game, {kEnemyAttacked});
  } else if (type == "hea") {
    add_up_to(st.player_hp, spell.power, st.player_max_hp);
    print_line(game, {"player healed!"});
  } else if (type == "poi") {
    put_status(st, "poi", spell.power);
    print_line(game, {"enemy poisoned!"});
  } else if (type == "abs") {
    st.player_absorb_amount = spell.power > st.enemy_hp ? st.enemy_hp : spell.power;
    st.enemy_hp = stored_difference(st.enemy_hp, st.player_absorb_amount);
    add_up_to(st.player_hp, st.player_absorb_amount, st.player_max_hp);
    print_line(game, {"enemy health absorbed!"});
  } else if (type == "con") {
    put_status(st, "con", spell.power);
    print_line(game, {"enemy confused!"});
  } else if (st.enemy_name == "satan") {
    // Known by his name alone; the magic power is spent all the same.
    print_line(game, {"satan does not sleep!"});
    return Step::EnemyStatusTick;
  } else {
    put_status(st, "sle", spell.power);
    print_line(game, {"enemy falls asleep!"});
  }
  game.con.wait_seconds(3);
  return Step::EnemyStatusTick;
}

}  // namespace kestrel
