#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrel {

// One of the three spell slots; a free slot has an empty name.
struct SpellSlot {
  std::string name;
  std::string type_code;
  std::string type_name;
  float power = 0;
  float cost = 0;
  friend bool operator==(const SpellSlot&, const SpellSlot&) = default;
};

// One of the 24 slots of the item portal; a free slot has an empty name.
struct PortalSlot {
  std::string name;
  std::string code;
  float value = 0;
  float wear = 0;  // swings made with the sword held in the slot
  friend bool operator==(const PortalSlot&, const PortalSlot&) = default;
};

struct HighScoreEntry {
  std::string name;
  float score = 0;
  friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

// The portal's slot letters, in the order every screen and every key loop uses.
inline constexpr std::string_view kPortalLetters = "qwertyuiopasdfghjklzxcvb";
inline constexpr int kSpellSlots = 3;
inline constexpr int kPortalSlots = 24;
inline constexpr int kHighScoreEntries = 8;

// Every variable of the game, alive for the whole run. At program start every
// number is 0 and every text empty; nothing is cleared between games except
// what a step sets.
struct GameState {
  // The player: continues, level, health, magic, defence, attack, gold,
  // blessings, score, win streak, status, and the armour worn.
  float continues = 0;
  float player_level = 0;
  float player_max_hp = 0;
  float player_hp = 0;
  float player_max_mp = 0;
  float player_mp = 0;
  float player_dp = 0;
  float player_ap = 0;
  float gold = 0;
  float blessings = 0;
  float score = 0;
  float win_streak = 0;
  std::string player_status;  // "", "poi", "sle" or "con"
  float player_status_turns = 0;
  std::string armor_name;
  float armor_bonus = 0;
  float armor_wear = 0;

  // spells[k] is spell slot k + 1: position k + 1 in the spell workshop, key
  // 3 + k in the battle menu (spells[0]: position 1, key 3).
  std::array<SpellSlot, kSpellSlots> spells{};
  // slots[i] is the portal slot of letter kPortalLetters[i] (slots[0]: "q",
  // slots[23]: "b").
  std::array<PortalSlot, kPortalSlots> slots{};

  // The good in hand: just bought in the shop, or taken out of a portal slot
  // to be used.
  std::string item_name;
  std::string item_code;
  float item_value = 0;

  // The spell being made in the spell workshop: its type, power, cost and
  // name.
  std::string new_spell_type_code;
  std::string new_spell_type_name;
  float new_spell_base_cost = 0;
  float new_spell_power = 0;
  float new_spell_power_surcharge = 0;
  float new_spell_cost_roll = 0;
  float new_spell_random_surcharge = 0;
  float new_spell_cost = 0;
  std::string new_spell_name;
  std::string new_spell_name_confirm;

  // The shop: demolished or not and how far its rebuilding has come, its
  // incense, its colours, and the mishap roll of the last purchase.
  float shop_demolished = 0;
  float shop_rebuild_count = 0;
  float shop_incense_lit = 0;
  float shop_fg_color = 0;
  float shop_bg_color = 0;
  float mishap_roll = 0;

  // The enemy of the battle, and the layer it comes from.
  float enemy_kind = 0;
  float layer = 0;
  float spell_repick = 0;
  std::string enemy_body;  // "bod" or "gho"
  std::string enemy_name;
  float enemy_hp = 0;
  float enemy_mp = 0;
  float enemy_ap = 0;
  std::string enemy_spell_name;
  float enemy_spell_power = 0;
  std::string enemy_spell_type_code;
  float enemy_spell_cost = 0;
  float enemy_spell_roll = 0;
  float enemy_weak_hp = 0;
  float score_bonus = 0;
  std::string enemy_status;
  float enemy_status_turns = 0;

  // The rolls and amounts of the battle steps.
  float confusion_roll = 0;
  float escape_range = 0;
  float escape_roll = 0;
  float player_absorb_amount = 0;
  float weapon_damage = 0;
  float gold_roll = 0;
  float layer_bonus = 0;
  float score_earned = 0;
  float enemy_cast_roll = 0;
  float enemy_absorb_amount = 0;
  float enemy_attack_damage = 0;

  // The high-score table as carried through one scoreboard visit:
  // high_scores[n] is entry n + 1, the best first (high_scores[0]: 1st,
  // high_scores[7]: 8th).
  std::array<HighScoreEntry, kHighScoreEntries> high_scores{};
  std::string hs_new_name;

  // The last key taken by a key loop, and the save player's name with the
  // names of the save pair's two files.
  std::string key;
  std::string save_player_name;
  std::string save_file_a;
  std::string save_file_b;

  friend bool operator==(const GameState&, const GameState&) = default;
};

}  // namespace kestrel
