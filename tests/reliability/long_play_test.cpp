// Tens of thousands of random keys through the screens of the game, with the
// clock moving, checking after each key what must always hold, and at the end
// that it reached every step that random keys can.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/core/core_steps.h"
#include "game/steps.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using testing::read_file;
using testing::Session;

// Every number of the game state.
std::vector<float> numbers_of(const GameState& st) {
  std::vector<float> n = {st.continues,
                          st.player_level,
                          st.player_max_hp,
                          st.player_hp,
                          st.player_max_mp,
                          st.player_mp,
                          st.player_dp,
                          st.player_ap,
                          st.gold,
                          st.blessings,
                          st.score,
                          st.win_streak,
                          st.player_status_turns,
                          st.armor_bonus,
                          st.armor_wear,
                          st.item_value,
                          st.new_spell_base_cost,
                          st.new_spell_power,
                          st.new_spell_power_surcharge,
                          st.new_spell_cost_roll,
                          st.new_spell_random_surcharge,
                          st.new_spell_cost,
                          st.shop_demolished,
                          st.shop_rebuild_count,
                          st.shop_incense_lit,
                          st.shop_fg_color,
                          st.shop_bg_color,
                          st.mishap_roll,
                          st.enemy_kind,
                          st.layer,
                          st.spell_repick,
                          st.enemy_hp,
                          st.enemy_mp,
                          st.enemy_ap,
                          st.enemy_spell_power,
                          st.enemy_spell_cost,
                          st.enemy_spell_roll,
                          st.enemy_weak_hp,
                          st.score_bonus,
                          st.enemy_status_turns,
                          st.confusion_roll,
                          st.escape_range,
                          st.escape_roll,
                          st.player_absorb_amount,
                          st.weapon_damage,
                          st.gold_roll,
                          st.layer_bonus,
                          st.score_earned,
                          st.enemy_cast_roll,
                          st.enemy_absorb_amount,
                          st.enemy_attack_damage};
  for (const SpellSlot& spell : st.spells) n.insert(n.end(), {spell.power, spell.cost});
  for (const PortalSlot& slot : st.slots) n.insert(n.end(), {slot.value, slot.wear});
  for (const HighScoreEntry& entry : st.high_scores) n.push_back(entry.score);
  return n;
}

// The high-score pair, when it exists, holds eight names and eight scores in
// order.
void check_high_scores(const std::filesystem::path& folder) {
  const auto names = folder / "high score data save a.dat";
  if (!std::filesystem::exists(names)) return;
  const std::string text = read_file(names);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
  const std::string scores = read_file(folder / "high score data save b.dat");
  ASSERT_GE(scores.size(), 35u);
  float previous = INFINITY;
  for (int n = 0; n < 8; ++n) {
    std::uint32_t bits;
    std::memcpy(&bits, scores.data() + 3 + 4 * n, 4);
    const float score = std::bit_cast<float>(bits);
    ASSERT_LE(score, previous) << "entry " << n + 1;
    previous = score;
  }
}

// A save just written loads back into the very state that was saved.
void check_save_loads_back(Session& played) {
  const GameState saved = played.state();
  Session loader([&](Game& g) {
    g.st = saved;
    load_game(g);
  });
  loader.copy_files_from(played.folder());
  loader.run();
  ASSERT_TRUE(loader.errors().empty());
  ASSERT_TRUE(loader.state() == saved) << "save of \"" << saved.save_player_name << "\"";
}

std::string pick_key(std::mt19937& random) {
  static const std::string kMenus = "0123456789";
  static const std::string kLetters = "qwertyuiopasdfghjklzxcvbnm, yY";
  const int roll = std::uniform_int_distribution<int>(0, 99)(random);
  if (roll < 45) return std::string(1, kMenus[random() % kMenus.size()]);
  if (roll < 80) return std::string(1, kLetters[random() % kLetters.size()]);
  if (roll < 90) return "\r";
  if (roll < 93) return "\b";
  if (roll < 96) return extended_key(static_cast<unsigned char>(59 + random() % 20));
  return std::string(1, static_cast<char>(33 + random() % 94));
}

// A typed entry: mostly answers that lead on, sometimes odd ones.
std::string pick_entry(std::mt19937& random) {
  static const char* const kEntries[] = {"y",       "y",     "y",     "1",   "2",  "3", "22",
                                         "500",     "1000",  "10000", "2.5", "-4", "",  "hero",
                                         "\"a,b\"", " pad ", "a/b",   "..",  "Y",  "n", "x"};
  if (random() % 8 == 0) {
    std::string odd;
    for (int i = static_cast<int>(random() % 12); i > 0; --i) odd += pick_key(random);
    return odd;
  }
  return kEntries[random() % std::size(kEntries)];
}

// The program, started afresh, noting each step it runs.
std::unique_ptr<Session> start_program(std::set<Step>& reached) {
  return std::make_unique<Session>([&reached](Game& game) {
    for (Step step = Step::StartScreen;;) {
      reached.insert(step);
      step = run_step(step, game);
    }
  });
}

TEST(LongPlay, RandomKeysThroughEveryScreenLoseNothing) {
  constexpr int kKeys = 30000;
  std::mt19937 random(20261214);
  // Written by the game thread while it runs, read while it waits.
  std::set<Step> reached;
  auto session = start_program(reached);
  session->type("player");
  session->run();
  std::set<std::string> first_rows;
  int saves = 0, restarts = 0, pauses_run_out = 0, entries = 0, battle_screens = 0;
  int keys = 0;
  for (int k = 0; k < kKeys; ++k, ++keys) {
    if (session->stopped()) {
      // The scoreboard's "n" (or No in an error box) ended the program: start
      // it again next to its files.
      auto next = start_program(reached);
      next->copy_files_from(session->folder());
      next->set_clock(session->clock());
      session = std::move(next);
      session->type("player");
      ++restarts;
    } else {
      session->set_clock(std::fmod(session->clock() + static_cast<double>(random() % 5000) / 1000.0, 86400.0));
      if (session->in_pause() && random() % 4 == 0) {
        session->let_pause_run_out();
        ++pauses_run_out;
      } else if (session->screen().cursor_shown()) {
        const std::string entry = pick_entry(random);
        session->type(entry);
        keys += static_cast<int>(entry.size());
        ++entries;
      } else {
        session->press_key(pick_key(random));
      }
    }
    session->run();
    if (session->stopped()) continue;

    const GameState& st = session->state();
    for (float n : numbers_of(st)) ASSERT_TRUE(std::isfinite(n)) << "after key " << k;
    first_rows.insert(session->row(1));
    if (session->row(1).starts_with("enemy demon: ")) ++battle_screens;
    check_high_scores(session->folder());
    if (session->in_pause() && session->text().find("game saved!") != std::string::npos &&
        st.save_player_name.find('/') == std::string::npos) {
      ASSERT_NO_FATAL_FAILURE(check_save_loads_back(*session));
      ++saves;
    }
    if (HasFatalFailure()) return;
  }
  RecordProperty("keys", keys);
  RecordProperty("saves_checked", saves);
  RecordProperty("program_restarts", restarts);
  std::printf(
      "%d keys (%d typed entries), %d pauses run out, %d saves loaded back, %d program "
      "restarts, %d battle screens, %zu different top rows\n",
      keys, entries, pauses_run_out, saves, restarts, battle_screens, first_rows.size());
  EXPECT_GT(saves, 0);
  // Every step of the game (PutAwayScreen is the last) but one: a ghost let
  // loose in the shop takes a confused player buying the wand or soul water
  // with the incense burning and a mishap roll, which random keys do not come
  // to (the shop's own tests play it).
  std::string missed;
  for (int i = 0; i <= static_cast<int>(Step::PutAwayScreen); ++i) {
    const auto step = static_cast<Step>(i);
    if (step != Step::ReleasedGhost && !reached.contains(step)) {
      missed += " " + std::string(step_name(step));
    }
  }
  EXPECT_EQ(missed, "") << "steps that random play no longer reaches";
}

}  // namespace
}  // namespace kestrel
