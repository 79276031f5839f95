/*
 * Maps every Step to its printable name and the function that runs it, through one table looked up
 * by the enum's value, and drives the game by feeding each step's return value back in as the next
 * step. A compile-time check keeps the table in the enum's order, so a lookup is a plain array
 * index. The loop that runs the steps has no exit condition; only an exception thrown from a step
 * leaves it.
 */
#include "game/steps.h"

#include "game/battle/battle_steps.h"
#include "game/core/core_steps.h"
#include "game/preparation/preparation_steps.h"

namespace kestrel {

namespace {

struct StepEntry {
  Step step;
  std::string_view name;
  Step (*run)(Game&);
};

// A row sits at the index of its enum value, so a new step needs its row at the same position as
// in the enum.
constexpr StepEntry kSteps[] = {
    {Step::StartScreen, "StartScreen", start_screen},
    {Step::NewGame, "NewGame", new_game},
    {Step::LoadGame, "LoadGame", load_game},
    {Step::SaveGame, "SaveGame", save_game},
    {Step::MainScreen, "MainScreen", main_screen},
    {Step::StatsScreen, "StatsScreen", stats_screen},
    {Step::HighScoreUpdate, "HighScoreUpdate", high_score_update},
    {Step::ScoreboardScreen, "ScoreboardScreen", scoreboard_screen},
    {Step::HellPortalGate, "HellPortalGate", hell_portal_gate},
    {Step::BattleSetUp, "BattleSetUp", battle_set_up},
    {Step::ReleasedGhost, "ReleasedGhost", released_ghost},
    {Step::SpellChoice, "SpellChoice", spell_choice},
    {Step::BattleStart, "BattleStart", battle_start},
    {Step::BattleTurn, "BattleTurn", battle_turn},
    {Step::BattleScreen, "BattleScreen", battle_screen},
    {Step::BattleKeyLoop, "BattleKeyLoop", battle_key_loop},
    {Step::Attack, "Attack", attack},
    {Step::Escape, "Escape", escape},
    {Step::BattleItemScreen, "BattleItemScreen", battle_item_screen},
    {Step::BattleItemUse, "BattleItemUse", battle_item_use},
    {Step::EnemyStatusTick, "EnemyStatusTick", enemy_status_tick},
    {Step::BattleVictory, "BattleVictory", battle_victory},
    {Step::EnemyTurn, "EnemyTurn", enemy_turn},
    {Step::EnemyAttack, "EnemyAttack", enemy_attack},
    {Step::ItemPortalScreen, "ItemPortalScreen", item_portal_screen},
    {Step::PortalItemUse, "PortalItemUse", portal_item_use},
    {Step::SpellTypeStep, "SpellTypeStep", spell_type_step},
    {Step::SpellBuildStep, "SpellBuildStep", spell_build_step},
    {Step::LevelUpScreen, "LevelUpScreen", level_up_screen},
    {Step::ShopScreen, "ShopScreen", shop_screen},
    {Step::PurchaseAftermath, "PurchaseAftermath", purchase_aftermath},
    {Step::PutAwayScreen, "PutAwayScreen", put_away_screen},
};

// Step::MainScreen has value 4 and picks kSteps[4], whose step is MainScreen, as in_order checks.
constexpr const StepEntry& entry(Step step) {
  return kSteps[static_cast<int>(step)];
}

// The table is in the order of the enum.
constexpr bool in_order() {
  for (int i = 0; i < static_cast<int>(std::size(kSteps)); ++i) {
    if (static_cast<int>(kSteps[i].step) != i) return false;
  }
  return true;
}
// Checked while compiling, so two swapped rows stop the build.
static_assert(in_order());

}  // namespace

std::string_view step_name(Step step) {
  return entry(step).name;
}

Step run_step(Step step, Game& game) {
  return entry(step).run(game);
}

void run_game(Game& game, Step first) {
  for (Step step = first;;) step = run_step(step, game);
}

Step print_and_wait(Game& game, std::string_view message, double seconds, Step next) {
  print_line(game, {message});
  // The next step is returned only once the pause ends, so the message stays on screen for the
  // full wait.
  game.con.wait_seconds(seconds);
  return next;
}

}  // namespace kestrel
