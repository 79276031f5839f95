// Battle key 2: a good from the item portal. A sword is swung from its slot;
// every other good leaves its slot (the wand excepted) and is used.
#include "game/battle/battle_messages.h"
#include "game/battle/battle_steps.h"
#include "game/portal_list.h"

namespace kestrel {

namespace {

constexpr float kSwordLife = 350;  // the swing that reaches it tosses the sword

// No pause: the message stays while the enemy's half of the turn runs.
Step swing_sword(Game& game, PortalSlot& sword) {
  GameState& st = game.st;
  if (may_strike(game)) {
    sword.wear = stored_sum(sword.wear, 1);
    if (sword.wear == kSwordLife) {
      sword = PortalSlot{};
      print_line(game, {"the sword has gotten dull! it was tossed!"});
    } else {
      st.weapon_damage = stored_sum(st.player_ap, sword.value);
      st.enemy_hp = stored_difference(st.enemy_hp, st.weapon_damage);
      print_line(game, {kEnemyAttacked});
    }
  }
  return Step::EnemyStatusTick;
}

Step choose_slot(Game& game, PortalSlot& slot) {
  GameState& st = game.st;
  game.con.clear_screen();
  if (slot.code == "mw") return swing_sword(game, slot);
  take_item(st, slot);
  // Gone before it is tried, even if it then does nothing; the wand stays.
  if (slot.code != "gw") empty_slot(slot);
  return Step::BattleItemUse;
}

}  // namespace

Step battle_item_screen(Game& game) {
  GameState& st = game.st;
  draw_item_choice(game, "================press space to go back==================");
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == " ") return Step::BattleTurn;
    const int i = portal_slot_of_key(st.key);
    if (i >= 0) return choose_slot(game, st.slots[i]);
  }
}

}  // namespace kestrel
