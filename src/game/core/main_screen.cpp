// The hub: the player's continues, score and spells, and the numbered menu.
#include <string>
#include <string_view>

#include "game/core/core_steps.h"

namespace kestrel {

namespace {

constexpr std::string_view kRule = "=======================================";

constexpr std::string_view kSpellHeader[] = {
    "create 3 spells",
    "1 - choose type",
    "2 - choose power and build spell",
    kRule,
};

constexpr std::string_view kMenuFoot[] = {
    kRule,
    "---------------------------------------",
    "5 - start battle",
    "========6 - check or use items=========",
    "========7 - check other stats==========",
    "8 - save game",
    "9 - load a new saved game",
    "0 - end game and go to scoreboard",
};

// The shop stands again on the 100th draw of this screen after it was blown
// up. Only an exact 100 counts: a loaded counter already past it never
// brings the shop back.
void count_shop_rebuild(GameState& st) {
  if (st.shop_demolished != 1) return;
  st.shop_rebuild_count = stored_sum(st.shop_rebuild_count, 1);
  if (st.shop_rebuild_count == 100) {
    st.shop_demolished = 0;
    st.shop_rebuild_count = 0;
  }
}

void draw(Game& game) {
  GameState& st = game.st;
  game.con.set_colour(15, 0);
  game.con.clear_screen();
  count_shop_rebuild(st);
  print_line(game, {number_piece(st.continues), "continues left |score:", number_piece(st.score)});
  for (std::string_view line : kSpellHeader) print_line(game, {line});
  for (int n = 0; n < kSpellSlots; ++n) {
    const SpellSlot& spell = st.spells[n];
    const std::string label = "spell " + std::to_string(n + 1) + ":";
    print_line(game, {label, spell.name, "|type:", spell.type_name,
                      " needs:", number_piece(spell.cost), "MP"});
  }
  print_line(game, {kRule});
  print_line(game, {"3 - go to shop"});
  print_line(game, {"4 - level up | total blessings", number_piece(st.blessings)});
  for (std::string_view line : kMenuFoot) print_line(game, {line});
}

}  // namespace

Step main_screen(Game& game) {
  GameState& st = game.st;
  draw(game);
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == "9") {
      st.score = 0;
      return Step::StartScreen;
    }
    if (st.key == "0") return Step::HighScoreUpdate;
    if (st.key == "8") return Step::SaveGame;
    if (st.key == "7") return Step::StatsScreen;
    if (st.key == "6") return Step::ItemPortalScreen;
    if (st.key == "1") return Step::SpellTypeStep;
    if (st.key == "2") {
      if (st.new_spell_type_code.empty())
        return print_and_wait(game, "enter a spell type first!", 3, Step::MainScreen);
      return Step::SpellBuildStep;
    }
    if (st.key == "3") {
      // Sleep is tested first: a sleeping player is told he is tired even
      // when the shop lies in ruins.
      if (st.player_status == "sle") {
        return print_and_wait(game, "you are too tired to do business at a shop!", 5,
                              Step::MainScreen);
      }
      if (st.shop_demolished == 1) {
        return print_and_wait(game, "you blew up the store! It is demolished!", 5,
                              Step::MainScreen);
      }
      st.shop_incense_lit = 1;
      return Step::ShopScreen;
    }
    if (st.key == "4") return Step::LevelUpScreen;
    if (st.key == "5") return Step::HellPortalGate;
  }
}

}  // namespace kestrel
