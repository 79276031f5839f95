/*
 * Tests of the start screen and of starting a new game, each driving a headless Session by typing
 * or pressing keys, then checking the screen text, colours, save files in the session's folder and
 * the game state. A save name picks two files, the name followed by " zqt save a.dat" and " zqt
 * save b.dat", and only the b file is written for a new game. Names that reach out of the
 * program's folder must fail both when the game starts and when it is saved, with every error box
 * counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Session;
using testing::ShownError;

TEST(StartScreen, AsksForTheSaveNameInWhiteOnTheBackgroundLeft) {
  // The colours are set before run_game so the checks show which of them the start screen keeps:
  // the background 1 spans the whole first row, while the text is drawn in F.
  Session s([](Game& g) {
    g.con.set_colour(4, 1);
    run_game(g);
  });
  s.run();
  EXPECT_EQ(s.text(),
            "brindlemoor kestrel version\n"
            "NOTE: continues and score is not saved from previous plays!\n"
            "enter a save player name?\n");
  // 27 is the length of the first row's text, so only its characters are checked for colour.
  EXPECT_EQ(s.foregrounds(1).substr(0, 27), std::string(27, 'F'));
  EXPECT_EQ(s.backgrounds(1), std::string(80, '1'));
  EXPECT_EQ(s.state().continues, 12);
}

TEST(NewGame, NewNameWritesTheBinaryHalfOnly) {
  Session s;
  s.type("hero").run();
  EXPECT_EQ(s.text(), testing::kFreshMainScreen);
  EXPECT_EQ(testing::read_file(s.folder() / "hero zqt save b.dat"),
            testing::new_game_binary_half());
  EXPECT_FALSE(fs::exists(s.folder() / "hero zqt save a.dat"));
  const GameState& st = s.state();
  EXPECT_EQ(st.save_player_name, "hero");
  EXPECT_EQ(st.player_hp, 500);
  EXPECT_EQ(st.player_mp, 150);
  EXPECT_EQ(st.gold, 900);
  EXPECT_EQ(st.player_ap, 80);
}

TEST(NewGame, EmptyNameIsAPlayerToo) {
  Session s;
  s.type("").run();
  EXPECT_EQ(s.text(), testing::kFreshMainScreen);
  EXPECT_EQ(testing::read_file(s.folder() / " zqt save b.dat"), testing::new_game_binary_half());
}

TEST(NewGame, OverwritesItsValuesInAnOldBinaryHalfAndKeepsTheRest) {
  Session s;
  // One repeated byte value makes every byte the new game leaves alone easy to recognise.
  const std::string old(400, '\x11');
  testing::put_file(s.folder(), "hero zqt save b.dat", old);
  s.type("hero").run();
  std::string expected = old;
  const std::string fresh = testing::new_game_binary_half();
  // Positions are 1-based like singles_at's, so at 4 replaces the four bytes from index 3; every
  // other byte, and the length of 400, stays as the old file had it.
  for (int at : {4, 8, 12, 16, 20, 24, 156, 256}) expected.replace(at - 1, 4, fresh, at - 1, 4);
  EXPECT_EQ(testing::read_file(s.folder() / "hero zqt save b.dat"), expected);
  EXPECT_FALSE(fs::exists(s.folder() / "hero zqt save a.dat"));
}

// A name that reaches outside the program's folder opens nothing: the new
// game is played in memory and the game goes on after the error boxes.
TEST(NewGame, SaveNameCannotLeaveTheProgramsFolder) {
  const testing::TempFolder outside_folder;
  const fs::path& outside = outside_folder.path();
  // A climb out through "..", a path into a subfolder and an absolute path.
  const std::string names[] = {
      "../" + outside.filename().string() + "/x",
      "a/b",
      outside.string() + "/abs",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Session s;
    // With "a" present, "a/b" is refused for leaving the folder, not for a folder that does not
    // exist.
    fs::create_directory(s.folder() / "a");
    s.type(name).run();
    // Starting the game gives one failed open, then eight failed uses of its file number.
    std::vector<ShownError> expected{{64, "Bad file name"}};
    expected.insert(expected.end(), 8, ShownError{52, "Bad file name or number"});
    EXPECT_EQ(s.errors(), expected);
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    EXPECT_EQ(s.state().player_max_hp, 500);
    EXPECT_TRUE(fs::is_empty(s.folder() / "a"));
    EXPECT_TRUE(fs::is_empty(outside));

    // Saving under that name fails the same way, and is not reported as saved.
    s.press("8").run();
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    // Both opens of the pair fail, then every use of their file numbers.
    expected.insert(expected.end(), 2, ShownError{64, "Bad file name"});
    expected.insert(expected.end(), 127, ShownError{52, "Bad file name or number"});
    EXPECT_EQ(s.errors(), expected);
    EXPECT_EQ(s.waited(), 0);
    EXPECT_TRUE(fs::is_empty(s.folder() / "a"));
    EXPECT_TRUE(fs::is_empty(outside));
    // No save file of any name was left in the program's folder.
    std::vector<fs::path> left(fs::directory_iterator(s.folder()), fs::directory_iterator());
    EXPECT_EQ(left, std::vector<fs::path>{s.folder() / "a"});
  }
}

TEST(StartScreen, NoOnTheErrorBoxEndsTheProgram) {
  Session s;
  // The first error box is answered no, so the program ends with exit code 1 after that single
  // error.
  s.answer_error(false).type("a/b").run();
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), 1);
  EXPECT_EQ(s.errors().size(), 1u);
}

}  // namespace
}  // namespace kestrel
