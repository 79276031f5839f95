#pragma once

#include <string_view>

#include "game/game.h"

namespace kestrel {

// Every place one step of the game can go on at. A step is a free function
// `Step name(Game&)` that returns the next step.
enum class Step {
  // Game core
  StartScreen,
  NewGame,
  LoadGame,
  SaveGame,
  MainScreen,
  StatsScreen,
  HighScoreUpdate,
  ScoreboardScreen,
  // Portal battles
  HellPortalGate,
  BattleSetUp,    // from the gate: the set-up proper
  ReleasedGhost,  // from the shop: enemy_kind and layer already set
  SpellChoice,    // the choice point of enemy_kind and layer
  BattleStart,    // weak mark and score bonus, the end of every set-up path
  BattleTurn,     // the turn start
  BattleScreen,
  BattleKeyLoop,  // the battle menu's keys, without drawing
  Attack,
  Escape,
  BattleItemScreen,
  BattleItemUse,
  EnemyStatusTick,
  BattleVictory,
  EnemyTurn,
  EnemyAttack,
  // Preparation
  ItemPortalScreen,
  PortalItemUse,
  SpellTypeStep,
  SpellBuildStep,
  LevelUpScreen,
  ShopScreen,
  PurchaseAftermath,
  PutAwayScreen,
};

std::string_view step_name(Step step);

// A message on a line of its own, a pause of `seconds` (0: until a key is
// pressed), then `next`: how a step refuses a key or ends on a notice.
Step print_and_wait(Game& game, std::string_view message, double seconds, Step next);

// Runs one step and returns the next.
Step run_step(Step step, Game& game);

// Runs the game from `first` until an exception ends it: ProgramStop when the
// program stops, or any other that leaves a step.
[[noreturn]] void run_game(Game& game, Step first = Step::StartScreen);

}  // namespace kestrel
