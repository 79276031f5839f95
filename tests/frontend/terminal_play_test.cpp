// The real program played in a terminal: tmux runs it at 80x25 in a
// temporary folder that holds a copy of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/core_fixture.h"
#include "support/headless.h"
#include "tmux_session.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTitle =
    "brindlemoor kestrel version\n"
    "NOTE: continues and score is not saved from previous plays!\n"
    "enter a save player name?\n";

const std::string kStats =
    "player level: 0\n"
    "HP: 500 / 500 /w\n"
    "MP: 150 / 150\n"
    "AP: 80\n"
    "DP: 0\n"
    "press any key to continue\n";

// Every file of a folder with its contents.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// The program copied into a folder of its own and started in tmux by a shell
// that notes the terminal's settings before and after it, and its exit code.
class TerminalPlay : public ::testing::Test {
 protected:
  void start(int columns = 80, int rows = 25) {
    fs::copy_file(KESTREL_PROGRAM, game_folder_.path() / "kestrel");
    const std::string notes = "'" + notes_.path().string() + "'";
    const std::string command = "cd '" + game_folder_.path().string() +
                                "' && unset LC_ALL LC_CTYPE DISPLAY && export LANG=C.UTF-8 && "
                                "stty -g > " +
                                notes +
                                "/before && ./kestrel; code=$?; "
                                "stty -g > " +
                                notes + "/after; echo $code > " + notes + "/exit";
    tmux_.emplace(notes_.path() / "tmux", command, columns, rows);
  }

  TmuxSession& tmux() { return *tmux_; }
  const fs::path& game_folder() const { return game_folder_.path(); }

  // Waits for the program to end; its exit code, once the terminal's
  // settings are checked to be as they were.
  std::string exit_code() {
    const std::string code = wait_for_file(notes_.path() / "exit");
    EXPECT_EQ(read_file(notes_.path() / "after"), read_file(notes_.path() / "before"));
    return code;
  }

  void reach_main_screen(const std::string& name) {
    tmux().wait_for_text(kTitle);
    tmux().type(name);
    tmux().press("Enter");
    ASSERT_EQ(tmux().wait_for_text(kFreshMainScreen).text(), kFreshMainScreen);
  }

 private:
  TempFolder game_folder_;
  TempFolder notes_;
  std::optional<TmuxSession> tmux_;
};

TEST_F(TerminalPlay, NewGameSavedAndEndedThroughTheScoreboard) {
  start();
  PaneCapture screen = tmux().wait_for_text(kTitle);
  ASSERT_EQ(screen.text(), kTitle);
  // The title is white; the rest of the screen was cleared in light grey.
  EXPECT_EQ(screen.foregrounds[0], std::string(27, 'f') + std::string(53, '7'));
  EXPECT_EQ(screen.foregrounds[2], std::string(26, 'f') + std::string(54, '7'));
  for (const std::string& row : screen.backgrounds) EXPECT_EQ(row, std::string(80, '0'));

  // Backspace takes back a typed character.
  tmux().type("adx");
  tmux().press("BSpace");
  tmux().type("a");
  tmux().press("Enter");
  screen = tmux().wait_for_text(kFreshMainScreen);
  ASSERT_EQ(screen.text(), kFreshMainScreen);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(screen.foregrounds[row], std::string(80, 'f')) << row;
    EXPECT_EQ(screen.backgrounds[row], std::string(80, '0')) << row;
  }

  tmux().type("7");
  EXPECT_EQ(tmux().wait_for_text(kStats).text(), kStats);
  tmux().type(" ");
  tmux().wait_for_text(kFreshMainScreen);
  tmux().type("8");
  EXPECT_EQ(tmux().wait_for_text(kFreshMainScreen + "game saved!\n").text(),
            kFreshMainScreen + "game saved!\n");
  EXPECT_TRUE(fs::exists(game_folder() / "ada zqt save a.dat"));
  EXPECT_EQ(fs::file_size(game_folder() / "ada zqt save b.dat"), 287u);

  // The key that ends the pause is the main screen's next key.
  tmux().type("0");
  const std::string scoreboard_end = "Try again?\ny - yes\nn - no\n";
  screen =
      tmux().wait_for([&](const PaneCapture& c) { return c.text().ends_with(scoreboard_end); });
  ASSERT_TRUE(screen.text().ends_with(scoreboard_end)) << screen.text();
  tmux().type("n");
  EXPECT_EQ(exit_code(), "0\n");
}

TEST_F(TerminalPlay, CtrlCEndsTheGameWithoutWritingAnything) {
  start();
  reach_main_screen("bob");
  const auto before = folder_contents(game_folder());
  tmux().press("C-c");
  EXPECT_EQ(exit_code(), "0\n");
  EXPECT_EQ(folder_contents(game_folder()), before);
}

// The box of a run-time error over the screen: a name that is no file name
// fails the new game's first file step, and each step after it.
std::string error_box_screen(int number, std::string_view message) {
  const std::string rule = "                +--------------------------------------------+\n";
  auto line = [](std::string_view text) {
    std::string row = "                | " + std::string(text);
    row.resize(61, ' ');
    return row + "|\n";
  };
  return kTitle.substr(0, kTitle.size() - 1) + " a/b\n\n\n\n\n\n" + rule +
         line("Unhandled Error #" + std::to_string(number)) + line(message) + line("") +
         line("Continue?") + line("y/Enter = Yes     n/Esc = No (end program)") + rule;
}

TEST_F(TerminalPlay, TheErrorBoxTakesEnterForYesAndEscapeForNo) {
  start();
  tmux().wait_for_text(kTitle);
  tmux().type("a/b");
  tmux().press("Enter");
  const std::string bad_name = error_box_screen(64, "Bad file name");
  const PaneCapture screen = tmux().wait_for_text(bad_name);
  ASSERT_EQ(screen.text(), bad_name);
  EXPECT_EQ(screen.foregrounds[9].substr(16, 46), std::string(46, 'f'));
  EXPECT_EQ(screen.backgrounds[9].substr(16, 46), std::string(46, '4'));

  tmux().press("Enter");
  const std::string not_open = error_box_screen(52, "Bad file name or number");
  EXPECT_EQ(tmux().wait_for_text(not_open).text(), not_open);
  tmux().press("Escape");
  EXPECT_EQ(exit_code(), "1\n");
}

TEST_F(TerminalPlay, ASmallTerminalShowsANoticeUntilItGrows) {
  start(60, 20);
  const std::string notice =
      "kestrel needs a terminal of at least 80 columns and 25 rows.\n"
      "This one has 60 columns and 20 rows: please make it larger.\n";
  EXPECT_EQ(tmux().wait_for_text(notice).text(), notice);
  tmux().type("x");  // not for the game while the notice shows
  tmux().resize(80, 25);
  EXPECT_EQ(tmux().wait_for_text(kTitle).text(), kTitle);
  tmux().type("y");
  tmux().press("Enter");
  EXPECT_EQ(tmux().wait_for_text(kFreshMainScreen).text(), kFreshMainScreen);
  tmux().press("C-c");
  EXPECT_EQ(exit_code(), "0\n");
  EXPECT_TRUE(fs::exists(game_folder() / "y zqt save b.dat"));
}

}  // namespace
}  // namespace kestrel::testing
