#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Session;

// A new game: choose a type, build a spell, win a battle with it, level up,
// save; then the save loaded by a new run gives every value back.
TEST(WorkshopPlay, SpellAndLevelSurviveASaveAndALoad) {
  // Outer blanks, a leading double quote and a comma: the name must still
  // come back whole.
  const std::string name = "  \"frost, bite\" ";
  const testing::TempFolder kept;
  GameState saved;
  std::string main_after_save;
  {
    Session s;
    s.state().blessings = 39;  // left by an earlier game of this run
    s.type("hero").press("1").run();
    s.press("38").run();
    EXPECT_EQ(s.state().new_spell_type_code, "att");

    s.press("2").press("1000").run();
    EXPECT_EQ(s.row(1).substr(0, 36), "enter power level (1 - 10000)? 1000 ");
    s.next_rolls({{4, 1}}).press("\r").run();
    EXPECT_EQ(s.row(1), "the magic power cost for this spell is 40 :MP ." + std::string(33, ' '));
    s.type(name).type("y").press("1").let_pause_run_out().run();
    const std::string spell_line = "spell 1:" + name + "|type:attacking needs: 40 MP";
    EXPECT_EQ(s.row(6).substr(0, spell_line.size()), spell_line);

    // Any enemy of layer 1 falls to one spell of 1000.
    s.press("51").run();
    EXPECT_EQ(s.state().layer, 1);
    s.press("3").run();
    EXPECT_EQ(s.state().player_mp, 110);
    EXPECT_LE(s.state().enemy_hp, 0);
    const std::string cast = "player casts " + name;
    EXPECT_EQ(s.row(9).substr(0, cast.size()), cast);
    EXPECT_EQ(s.row(10).substr(0, 16), "enemy attacked! ");
    s.let_pause_run_out().let_pause_run_out().run();
    EXPECT_EQ(s.row(1).substr(0, 18), "enemy is defeated!");
    EXPECT_EQ(s.state().blessings, 40);

    s.press("x").press("4").run();
    EXPECT_EQ(s.text(),
              "level up! to level 1!\n"
              "press any key to continue\n");
    s.press("x").press("8").let_pause_run_out().run();
    const GameState& st = s.state();
    EXPECT_EQ(st.player_level, 1);
    EXPECT_EQ(st.player_max_hp, 700);
    EXPECT_EQ(st.player_hp, 700);
    EXPECT_EQ(st.player_max_mp, 180);
    EXPECT_EQ(st.player_mp, 180);
    EXPECT_EQ(st.player_dp, 30);
    EXPECT_EQ(st.player_ap, 130);
    saved = st;
    main_after_save = s.text();
    for (const char* half : {"hero zqt save a.dat", "hero zqt save b.dat"}) {
      fs::copy_file(s.folder() / half, kept.path() / half);
    }
  }

  Session s;
  fs::copy(kept.path(), s.folder(), fs::copy_options::recursive);
  s.type("hero").run();
  const GameState& st = s.state();
  EXPECT_EQ(st.spells, saved.spells);
  EXPECT_EQ(
      st.spells[0],
      (SpellSlot{
          .name = name, .type_code = "att", .type_name = "attacking", .power = 1000, .cost = 40}));
  EXPECT_EQ(st.player_level, saved.player_level);
  EXPECT_EQ(st.player_max_hp, saved.player_max_hp);
  EXPECT_EQ(st.player_hp, saved.player_hp);
  EXPECT_EQ(st.player_max_mp, saved.player_max_mp);
  EXPECT_EQ(st.player_mp, saved.player_mp);
  EXPECT_EQ(st.player_dp, saved.player_dp);
  EXPECT_EQ(st.player_ap, saved.player_ap);
  EXPECT_EQ(st.gold, saved.gold);
  EXPECT_EQ(st.blessings, 40);
  // The same main screen but for the score, which no save holds.
  const auto below_first_line = [](const std::string& screen) {
    return screen.substr(screen.find('\n'));
  };
  EXPECT_EQ(below_first_line(s.text()), below_first_line(main_after_save));
  EXPECT_TRUE(s.errors().empty());
}

}  // namespace
}  // namespace kestrel
