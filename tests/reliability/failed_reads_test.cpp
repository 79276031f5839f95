// A look or a read that fails once, as on a failing disk: it shows as the
// failure it is, and it never turns into a missing file, into zeros, or into
// a line in another line's place; nothing the game did not read is written
// over what it could not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/core_fixture.h"
#include "support/failing_calls.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::crlf_lines;
using testing::FailingCalls;
using testing::put_file;
using testing::read_file;
using testing::Session;
using testing::ShownError;
using testing::singles_at;

const ShownError kIo{57, "Device I/O error"};
const ShownError kNotOpen{52, "Bad file name or number"};

std::vector<ShownError> times(int n, const ShownError& error) {
  return std::vector<ShownError>(static_cast<std::size_t>(n), error);
}

constexpr const char* kNames = "high score data save a.dat";
constexpr const char* kScores = "high score data save b.dat";

// The scoreboard's update, with a score of 450, against a table that it
// places at entry 5: whatever look or read fails once, the table written back
// is the one the files held with the new entry in it, or, when the game
// could read the table neither time, the files stay as they were.
TEST(FailedReads, TheHighScoreWriteBackNeverWritesATableItDidNotRead) {
  const std::string names = crlf_lines({"a", "b", "c", "d", "e", "f", "g", "h"});
  const std::string scores = singles_at(
      35, {{4, 800}, {8, 700}, {12, 600}, {16, 500}, {20, 400}, {24, 300}, {28, 200}, {32, 100}});
  const std::string new_names = crlf_lines({"a", "b", "c", "d", "new", "f", "g", "h"});
  const std::string new_scores = singles_at(
      35, {{4, 800}, {8, 700}, {12, 600}, {16, 500}, {20, 450}, {24, 300}, {28, 200}, {32, 100}});
  struct Case {
    const char* what;
    Call call;
    const char* file;
    // The looks at the names: 1 before they are made, 2 as the first
    // reading opens them, 3 the second. At the scores: 1 the first reading, 2
    // the second. Each reading reads each file twice: its bytes, then the
    // read that finds the end.
    int nth;
    int count;  // 0: every one from the nth on
    std::vector<ShownError> errors;
    bool written;
  };
  const Case cases[] = {
      {"the second reading's read of the names", Call::Read, kNames, 3, 1, {}, true},
      {"the second reading's read that finds the end of the names",
       Call::Read,
       kNames,
       4,
       1,
       {},
       true},
      {"the second reading's read of the scores", Call::Read, kScores, 3, 1, {}, true},
      {"the look at the names as the second reading opens them",
       Call::Look,
       kNames,
       3,
       1,
       {},
       true},
      {"the look at the scores as the second reading opens them",
       Call::Look,
       kScores,
       2,
       1,
       {},
       true},
      {"the look at the names before they would be made", Call::Look, kNames, 1, 1, {kIo}, true},
      {"the first reading's read of the names", Call::Read, kNames, 1, 1, times(8, kIo), true},
      {"the first reading's read that finds the end of the names", Call::Read, kNames, 2, 1,
       times(8, kIo), true},
      {"the look at the names as the first reading opens them", Call::Look, kNames, 2, 1,
       [] {
         auto errors = times(9, kNotOpen);
         errors.front() = kIo;
         return errors;
       }(),
       true},
      {"the look at the scores as the first reading opens them", Call::Look, kScores, 1, 1,
       [] {
         auto errors = times(9, kNotOpen);
         errors.front() = kIo;
         return errors;
       }(),
       true},
      {"every read of the names", Call::Read, kNames, 1, 0, times(9, kIo), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(Step::HighScoreUpdate);
    put_file(s.folder(), kNames, names);
    put_file(s.folder(), kScores, scores);
    s.state().score = 450;
    {
      FailingCalls faults;
      faults.fail(c.call, c.file, EIO, c.nth, c.count);
      s.run();
      EXPECT_TRUE(s.text().ends_with("enter your name?\n")) << s.text();
      s.type("new").run();
    }
    EXPECT_EQ(s.errors(), c.errors);
    EXPECT_EQ(read_file(s.folder() / kNames), c.written ? new_names : names);
    EXPECT_EQ(read_file(s.folder() / kScores), c.written ? new_scores : scores);
  }
}

// Every text field that a save holds, in the order of the text half.
std::vector<std::string> save_texts(const GameState& st) {
  std::vector<std::string> texts = {st.armor_name};
  for (const SpellSlot& spell : st.spells) {
    texts.insert(texts.end(), {spell.name, spell.type_code, spell.type_name});
  }
  for (const PortalSlot& slot : st.slots) texts.insert(texts.end(), {slot.name, slot.code});
  texts.push_back(st.player_status);
  return texts;
}

// A saved player "p" loaded from the title, while one look or read of the
// pair fails: the look that chooses between loading and a new game is no
// absence, so the save is loaded, never written over by a new game; after a
// failed read of the text half no line lands in another line's field; after
// a failed read of the binary half the other values still come from the
// disk.
TEST(FailedReads, ALoadNeverTakesAFailureForAMissingSaveOrShiftsItsFields) {
  GameState saved = testing::full_player();
  saved.save_file_a = "p zqt save a.dat";
  saved.save_file_b = "p zqt save b.dat";
  const auto pair = testing::saved_pair(saved);
  struct Case {
    const char* what;
    Call call;
    const char* file;
    std::vector<ShownError> errors;
    bool texts_loaded, level_loaded;
  };
  const Case cases[] = {
      {"the look at the text half as the name is typed",
       Call::Look,
       "p zqt save a.dat",
       {kIo},
       true,
       true},
      {"the first read of the text half", Call::Read, "p zqt save a.dat", times(59, kIo), false,
       true},
      {"the first read of the binary half", Call::Read, "p zqt save b.dat", {kIo}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    put_file(s.folder(), saved.save_file_a, pair.first);
    put_file(s.folder(), saved.save_file_b, pair.second);
    const GameState before = s.state();
    {
      FailingCalls faults;
      faults.fail(c.call, c.file, EIO);
      s.type("p").run();
    }
    EXPECT_EQ(s.errors(), c.errors);
    EXPECT_NE(s.text().find("0 - end game"), std::string::npos) << s.text();
    // The pair on the disk is as it was.
    EXPECT_EQ(read_file(s.folder() / saved.save_file_a), pair.first);
    EXPECT_EQ(read_file(s.folder() / saved.save_file_b), pair.second);
    EXPECT_EQ(save_texts(s.state()), save_texts(c.texts_loaded ? saved : before));
    EXPECT_EQ(s.state().player_level, c.level_loaded ? saved.player_level : before.player_level);
    EXPECT_EQ(s.state().gold, saved.gold);
    EXPECT_EQ(s.state().player_max_hp, saved.player_max_hp);
  }
}

// Two copies of the game in one folder: while one saves a new name, the
// other types that name at its title. The other's choice between loading and
// a new game waits for the save, and it loads what the first saved instead of
// writing a new game into it.
TEST(FailedReads, ANameThatAnotherCopyIsSavingIsLoadedNotStartedAfresh) {
  GameState saved = testing::full_player();
  saved.save_file_a = "bob zqt save a.dat";
  saved.save_file_b = "bob zqt save b.dat";
  const auto pair = testing::saved_pair(saved);
  // The first copy writes the pair in one piece of work, which it ends only
  // at a key.
  Session saving([&](Game& g) {
    g.con.begin_file_work();
    g.con.open_file(saved.save_file_a, FileMode::Output, 1);
    g.con.open_file(saved.save_file_b, FileMode::Binary, 2);
    // The text half as it is, line by line; the binary half single by single.
    for (std::size_t from = 0; from < pair.first.size();) {
      const std::size_t end = pair.first.find("\r\n", from);
      g.con.write_line(1, pair.first.substr(from, end - from));
      from = end + 2;
    }
    for (std::size_t next = 0; next < pair.second.size(); next += 4) {
      const std::size_t at = std::min(next, pair.second.size() - 4);
      g.con.write_float_at(2, static_cast<std::int64_t>(at) + 1,
                           testing::single_of(std::string_view(pair.second).substr(at, 4)));
    }
    g.con.close_file(1);
    g.con.close_file(2);
    g.con.wait_seconds(0);
    g.con.end_file_work();
    g.con.wait_seconds(0);
  });
  saving.run();
  Session other(Step::StartScreen, saving);
  other.run();
  std::thread typing([&] { other.type("bob").run(); });
  // The other copy has typed the name and waits for the folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  saving.press("x").run();
  typing.join();
  EXPECT_TRUE(other.errors().empty());
  EXPECT_EQ(read_file(saving.folder() / saved.save_file_a), pair.first);
  EXPECT_EQ(read_file(saving.folder() / saved.save_file_b), pair.second);
  EXPECT_EQ(save_texts(other.state()), save_texts(saved));
  EXPECT_EQ(other.state().gold, saved.gold);
}

}  // namespace
}  // namespace kestrel
