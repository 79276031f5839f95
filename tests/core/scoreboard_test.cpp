#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf_lines;
using testing::Session;
using testing::ShownError;
using testing::singles_at;

constexpr const char* kNames = "high score data save a.dat";
constexpr const char* kScores = "high score data save b.dat";

const std::string kEightNames = crlf_lines({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"});
const std::string kEightScores = singles_at(
    35, {{4, 900}, {8, 800}, {12, 700}, {16, 600}, {20, 500}, {24, 400}, {28, 300}, {32, 200}});

std::string names_file(const Session& s) {
  return testing::read_file(s.folder() / kNames);
}
std::string scores_file(const Session& s) {
  return testing::read_file(s.folder() / kScores);
}

// The scoreboard of a table given as its eight entry lines.
std::string scoreboard(const std::vector<std::string>& entries) {
  std::string screen = "===========HIGH SCORES==============================\n";
  for (const std::string& entry : entries) screen += entry + "\n";
  return screen +
         "====================================================\n"
         "Try again?\n"
         "y - yes\n"
         "n - no\n";
}

const std::string kEmptyBoard =
    scoreboard({"1st: |Score: 0", "2nd: |Score: 0", "3rd: |Score: 0", "4th: |Score: 0",
                "5th: |Score: 0", "6th: |Score: 0", "7th: |Score: 0", "8th: |Score: 0"});

TEST(Scoreboard, FirstVisitWithNoScoreCreatesAnEmptyTable) {
  Session s(Step::HighScoreUpdate);
  s.run();
  EXPECT_EQ(s.text(), kEmptyBoard);
  EXPECT_EQ(names_file(s), crlf_lines({"", "", "", "", "", "", "", ""}));
  EXPECT_EQ(scores_file(s), std::string(35, '\0'));
  EXPECT_TRUE(s.errors().empty());
  s.press("n").run();
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(Scoreboard, FirstScoreBecomesTheBestEntry) {
  Session s(Step::HighScoreUpdate);
  s.state().score = 1234;
  s.run();
  EXPECT_EQ(s.text(), "new high score!!\nenter your name?\n");
  s.type("ace").run();
  EXPECT_EQ(s.text(), scoreboard({"1st:ace |Score: 1234", "2nd: |Score: 0", "3rd: |Score: 0",
                                  "4th: |Score: 0", "5th: |Score: 0", "6th: |Score: 0",
                                  "7th: |Score: 0", "8th: |Score: 0"}));
  EXPECT_EQ(names_file(s), crlf_lines({"ace", "", "", "", "", "", "", ""}));
  EXPECT_EQ(scores_file(s), singles_at(35, {{4, 1234}}));
  EXPECT_EQ(s.state().hs_new_name, "ace");
}

// Key 0 takes the current score to the table. A new score takes the place of the best entry it
// beats, below any equal score; nothing moves down, so the entry it replaces is lost.
TEST(Scoreboard, PlacesANewScoreWithoutMovingTheOthers) {
  struct Case {
    float score;
    const char* prompt;  // the screen while the name is asked for, or none
    std::string names;
    std::string scores;
  };
  const Case cases[] = {
      {750, "enter your name?\n", crlf_lines({"n1", "n2", "new", "n4", "n5", "n6", "n7", "n8"}),
       singles_at(
           35,
           {{4, 900}, {8, 800}, {12, 750}, {16, 600}, {20, 500}, {24, 400}, {28, 300}, {32, 200}})},
      {700, "enter your name?\n", crlf_lines({"n1", "n2", "n3", "new", "n5", "n6", "n7", "n8"}),
       singles_at(
           35,
           {{4, 900}, {8, 800}, {12, 700}, {16, 700}, {20, 500}, {24, 400}, {28, 300}, {32, 200}})},
      {950, "new high score!!\nenter your name?\n",
       crlf_lines({"new", "n2", "n3", "n4", "n5", "n6", "n7", "n8"}),
       singles_at(
           35,
           {{4, 950}, {8, 800}, {12, 700}, {16, 600}, {20, 500}, {24, 400}, {28, 300}, {32, 200}})},
      {201, "enter your name?\n", crlf_lines({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "new"}),
       singles_at(
           35,
           {{4, 900}, {8, 800}, {12, 700}, {16, 600}, {20, 500}, {24, 400}, {28, 300}, {32, 201}})},
      {200, nullptr, kEightNames, kEightScores},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Session s(Step::MainScreen);
    testing::put_file(s.folder(), kNames, kEightNames);
    testing::put_file(s.folder(), kScores, kEightScores);
    s.state().score = c.score;
    s.press("0").run();
    if (c.prompt) {
      EXPECT_EQ(s.text(), c.prompt);
      s.type("new").run();
    }
    EXPECT_EQ(s.row(1).substr(0, 22), "===========HIGH SCORES");
    EXPECT_EQ(names_file(s), c.names);
    EXPECT_EQ(scores_file(s), c.scores);
    EXPECT_TRUE(s.errors().empty());
  }
}

TEST(Scoreboard, ShowsTheTableWithBigScoresInENotation) {
  Session s(Step::HighScoreUpdate);
  testing::put_file(s.folder(), kNames, kEightNames);
  testing::put_file(s.folder(), kScores, singles_at(35, {{4, 12345678}, {8, 2.5f}}));
  s.run();
  EXPECT_EQ(s.text(), scoreboard({"1st:n1 |Score: 1.234568E+07", "2nd:n2 |Score: 2.5",
                                  "3rd:n3 |Score: 0", "4th:n4 |Score: 0", "5th:n5 |Score: 0",
                                  "6th:n6 |Score: 0", "7th:n7 |Score: 0", "8th:n8 |Score: 0"}));
}

// Names with commas, quotes and outer blanks stay one name each and keep
// their scores, visit after visit.
TEST(Scoreboard, OddNamesStayWhole) {
  const std::string names =
      crlf_lines({"\"a,b\"", " x ", "a\tb", "one,two", "\"half", "n6", "n7", "n8"});
  Session s(Step::HighScoreUpdate);
  testing::put_file(s.folder(), kNames, names);
  testing::put_file(s.folder(), kScores, kEightScores);
  s.state().score = 550;
  s.run();
  s.type("\"c,d\"").run();
  EXPECT_EQ(s.text(),
            scoreboard({"1st:\"a,b\" |Score: 900", "2nd: x  |Score: 800", "3rd:a\tb |Score: 700",
                        "4th:one,two |Score: 600", "5th:\"c,d\" |Score: 550", "6th:n6 |Score: 400",
                        "7th:n7 |Score: 300", "8th:n8 |Score: 200"}));
  EXPECT_EQ(names_file(s),
            crlf_lines({"\"a,b\"", " x ", "a\tb", "one,two", "\"c,d\"", "n6", "n7", "n8"}));
}

TEST(Scoreboard, NamesFileOfAnotherLengthIsReadAsFarAsItGoes) {
  struct Case {
    const char* what;
    std::string names;
    std::size_t errors;
    std::string written;
  };
  const Case cases[] = {
      {"three lines", crlf_lines({"n1", "n2", "n3"}), 5,
       crlf_lines({"n1", "n2", "n3", "", "", "", "", ""})},
      {"ten lines", kEightNames + crlf_lines({"n9", "n10"}), 0, kEightNames},
      {"empty", "", 8, crlf_lines({"", "", "", "", "", "", "", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(Step::HighScoreUpdate);
    testing::put_file(s.folder(), kNames, c.names);
    testing::put_file(s.folder(), kScores, kEightScores);
    s.run();
    EXPECT_EQ(s.errors(), std::vector<ShownError>(c.errors, {62, "Input past end of file"}));
    EXPECT_EQ(names_file(s), c.written);
    EXPECT_EQ(scores_file(s), kEightScores);
    EXPECT_EQ(s.row(2).substr(0, 14), c.names.empty() ? "1st: |Score: 9" : "1st:n1 |Score:");
  }
}

TEST(Scoreboard, MissingOrShortScoresFileReadsZeroForWhatIsMissing) {
  struct Case {
    const char* what;
    bool present;
    std::size_t size;
    float second;
  };
  // The second entry's 4 bytes cut after 3: its last byte reads as zero.
  const float cut = testing::single_of(singles_at(4, {{1, 800}}).substr(0, 3) + '\0');
  for (const Case c : {Case{"missing", false, 0, 0}, Case{"cut", true, 10, cut}}) {
    SCOPED_TRACE(c.what);
    Session s(Step::HighScoreUpdate);
    testing::put_file(s.folder(), kNames, kEightNames);
    if (c.present) testing::put_file(s.folder(), kScores, kEightScores.substr(0, c.size));
    s.run();
    EXPECT_TRUE(s.errors().empty());
    EXPECT_EQ(s.state().high_scores[0].score, c.present ? 900 : 0);
    EXPECT_EQ(s.state().high_scores[1].score, c.second);
    EXPECT_EQ(s.state().high_scores[2].score, 0);
    EXPECT_EQ(scores_file(s).size(), 35u);
  }
}

// The files are written only once the name is in: a program ended at the
// prompt leaves the table as it found it.
TEST(Scoreboard, StopAtTheNamePromptKeepsTheTable) {
  Session s(Step::HighScoreUpdate);
  testing::put_file(s.folder(), kNames, kEightNames);
  testing::put_file(s.folder(), kScores, kEightScores);
  s.state().score = 750;
  s.run();
  EXPECT_EQ(s.text(), "enter your name?\n");
  s.io().keys.request_stop();
  s.press("x").run();
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(names_file(s), kEightNames);
  EXPECT_EQ(scores_file(s), kEightScores);
}

// Scores that are not numbers: a new score qualifies unless it is at most the
// eighth score, and its place is found going up from the eighth entry while
// it is greater than the score above. Every comparison with a score that is
// not a number is false, so the new score still gets in, at the eighth entry.
TEST(Scoreboard, ATableOfScoresThatAreNotNumbersStillTakesANewEntry) {
  Session s(Step::HighScoreUpdate);
  testing::put_file(s.folder(), kNames, kEightNames);
  testing::put_file(s.folder(), kScores, std::string(35, '\xff'));
  s.state().score = 100;
  s.run();
  EXPECT_EQ(s.text(), "enter your name?\n");
  s.type("new").run();
  EXPECT_EQ(names_file(s), crlf_lines({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "new"}));
  EXPECT_EQ(scores_file(s), std::string(35, '\xff').replace(31, 4, singles_at(4, {{1, 100}})));
}

// Two programs at the scoreboard at once: the entry that one adds while the
// other waits at its name prompt is kept, and the new entry of the other goes
// into the table as it stands by then.
TEST(Scoreboard, AnEntryThatAnotherProgramAddsMeanwhileIsKept) {
  Session first(Step::HighScoreUpdate);
  testing::put_file(first.folder(), kNames, kEightNames);
  testing::put_file(first.folder(), kScores, kEightScores);
  first.state().score = 750;
  first.run();
  ASSERT_EQ(first.text(), "enter your name?\n");

  Session second(Step::HighScoreUpdate, first);
  second.state().score = 850;
  second.run();
  ASSERT_EQ(second.text(), "enter your name?\n");
  second.type("two").run();
  first.type("one").run();

  EXPECT_EQ(names_file(first), crlf_lines({"n1", "two", "one", "n4", "n5", "n6", "n7", "n8"}));
  EXPECT_EQ(scores_file(first),
            singles_at(35, {{4, 900}, {8, 850}, {12, 750}, {16, 600}, {20, 500}, {24, 400},
                            {28, 300}, {32, 200}}));
  EXPECT_EQ(first.row(3).substr(0, 19), "2nd:two |Score: 850");
  EXPECT_EQ(first.row(4).substr(0, 19), "3rd:one |Score: 750");
  EXPECT_TRUE(first.errors().empty());
  EXPECT_TRUE(second.errors().empty());
}

TEST(Scoreboard, OnlyLowerCaseYAndNAnswer) {
  Session s(Step::HighScoreUpdate);
  s.state().score = 0;
  s.press("YNx ").run();
  EXPECT_EQ(s.text(), kEmptyBoard);
  EXPECT_FALSE(s.stopped());
  s.state().score = 0;
  s.press("y").run();
  EXPECT_EQ(s.row(1).substr(0, 27), "brindlemoor kestrel version");
  EXPECT_EQ(s.state().score, 0);
  EXPECT_EQ(s.state().continues, 12);
}

TEST(Scoreboard, UnreadableNamesFileGoesOnAfterTheErrorBoxes) {
  Session s(Step::HighScoreUpdate);
  fs::create_directory(s.folder() / kNames);  // a folder where the file should be
  s.state().score = 10;
  s.run();
  EXPECT_FALSE(s.errors().empty());
  EXPECT_EQ(s.text(), "new high score!!\nenter your name?\n");
  s.type("ace").run();
  EXPECT_EQ(s.row(2).substr(0, 19), "1st:ace |Score: 10 ");
  EXPECT_TRUE(fs::is_directory(s.folder() / kNames));
}

}  // namespace
}  // namespace kestrel
