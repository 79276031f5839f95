// The spell workshop, second step: power, cost, name and slot of a spell of
// the type chosen in the first step.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "game/preparation/preparation_steps.h"

namespace kestrel {

namespace {

// A power greater than the threshold costs the surcharge.
struct PowerBand {
  float threshold;
  float surcharge;
};

struct PowerRule {
  std::string_view code;
  std::string_view prompt;
  float maximum;
  std::span<const PowerBand> bands;  // lowest threshold first
};

constexpr PowerBand kHealingAttackingBands[] = {
    {500, 5}, {750, 10}, {1000, 20}, {1500, 40}, {2500, 50}, {4000, 60}, {5000, 65}, {7000, 70},
};
constexpr PowerBand kSleepConfusingBands[] = {{3, 5}, {7, 10}, {9, 15}, {13, 25}, {17, 35}};
// Poisoning has the first four of these; absorbing goes one band further.
constexpr PowerBand kAbsorbingBands[] = {{80, 5}, {110, 15}, {170, 20}, {300, 35}, {650, 40}};
constexpr PowerBand kRevivingBands[] = {{100, 5}, {300, 25}, {500, 35}, {700, 50}};

// In the order the type code is tested; the last row is every other type
// (healing and attacking). "powel" is how the reviving prompt has always read.
constexpr PowerRule kPowerRules[] = {
    {"sle", "enter power level (1 - 22)", 22, kSleepConfusingBands},
    {"con", "enter power level (1 - 22)", 22, kSleepConfusingBands},
    {"abs", "enter power level (1 - 800)", 800, kAbsorbingBands},
    {"poi", "enter power level (1 - 500)", 500, std::span(kAbsorbingBands).first(4)},
    {"rev", "enter powel level (1 - 1000)", 1000, kRevivingBands},
    {"", "enter power level (1 - 10000)", 10000, kHealingAttackingBands},
};

// The random surcharge for the rolls 0 to 3.
constexpr float kRandomSurcharges[] = {0, 5, 5, 10};

constexpr std::string_view kPositionKeys[] = {"1", "2", "3"};

const PowerRule& power_rule(std::string_view code) {
  for (const PowerRule& rule : kPowerRules) {
    if (rule.code == code) return rule;
  }
  return std::end(kPowerRules)[-1];
}

// The surcharge of the highest band the power passes. A power that passes
// none costs no surcharge, whatever an earlier spell cost.
float power_surcharge(const PowerRule& rule, float power) {
  float surcharge = 0;
  for (const PowerBand& band : rule.bands) {
    if (power > band.threshold) surcharge = band.surcharge;
  }
  return surcharge;
}

// Shows the cost and asks for the name until the player confirms it.
void name_spell(Game& game) {
  GameState& st = game.st;
  do {
    game.con.clear_screen();
    print_line(
        game, {"the magic power cost for this spell is", number_piece(st.new_spell_cost), ":MP ."});
    print_prompt(game, "enter name for spell");
    st.new_spell_name = game.con.read_line();
    print_prompt(game, "are you sure you want to name it this (y=yes)");
    st.new_spell_name_confirm = game.con.read_line();
  } while (st.new_spell_name_confirm != "y");
}

void draw_positions(Game& game) {
  print_line(game, {"choose position"});
  for (int i = 0; i < kSpellSlots; ++i) {
    const std::string prefix = std::string(kPositionKeys[i]) + " - ";
    print_line(game, {prefix, game.st.spells[i].name});
  }
}

// Stores the spell in the slot the player picks; an occupied slot is refused.
Step choose_position(Game& game) {
  GameState& st = game.st;
  draw_positions(game);
  for (;;) {
    st.key = game.con.poll_key();
    const auto* picked = std::find(std::begin(kPositionKeys), std::end(kPositionKeys), st.key);
    if (picked == std::end(kPositionKeys)) continue;
    SpellSlot& slot = st.spells[picked - std::begin(kPositionKeys)];
    if (!slot.name.empty()) {
      print_line(game, {"a spell is already in that position choose another"});
      game.con.wait_seconds(3);
      game.con.clear_screen();
      draw_positions(game);
      continue;
    }
    slot.name = st.new_spell_name;
    slot.power = st.new_spell_power;
    slot.type_code = st.new_spell_type_code;
    slot.type_name = st.new_spell_type_name;
    slot.cost = st.new_spell_cost;
    return print_and_wait(game, "congrats! spell created!", 3, Step::MainScreen);
  }
}

}  // namespace

Step spell_build_step(Game& game) {
  GameState& st = game.st;
  // A slot whose name is empty is free, whatever else it holds.
  const bool full = std::none_of(st.spells.begin(), st.spells.end(),
                                 [](const SpellSlot& slot) { return slot.name.empty(); });
  if (full) {
    return print_and_wait(game, "all spell positions are full can't create a new spell", 3,
                          Step::MainScreen);
  }

  game.con.clear_screen();
  const PowerRule& rule = power_rule(st.new_spell_type_code);
  print_prompt(game, rule.prompt);
  st.new_spell_power = game.con.read_number();
  // Out of range: ask again on a clean screen, without a word.
  if (st.new_spell_power > rule.maximum || st.new_spell_power < 1) return Step::SpellBuildStep;

  st.new_spell_power_surcharge = power_surcharge(rule, st.new_spell_power);
  st.new_spell_cost_roll = roll(game, 4);
  st.new_spell_random_surcharge = kRandomSurcharges[static_cast<int>(st.new_spell_cost_roll)];
  st.new_spell_cost = stored_sum(st.new_spell_base_cost, st.new_spell_power_surcharge,
                                 st.new_spell_random_surcharge);

  name_spell(game);
  return choose_position(game);
}

}  // namespace kestrel
