#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_queue.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using testing::Session;

TEST(KeyQueue, HoldsFifteenKeysOldestFirst) {
  KeyQueue keys;
  for (int i = 0; i < 17; ++i) keys.press(std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.presses(), 17u);
  EXPECT_EQ(keys.poll(), "a");
  EXPECT_EQ(keys.poll(), "b");
  std::string last;
  for (std::string k = keys.poll(); !k.empty(); k = keys.poll()) last = k;
  EXPECT_EQ(last, "o");  // p and q found the queue full
  EXPECT_EQ(keys.poll(), "");
}

TEST(KeyQueue, ADialogHasAQueueOfItsOwnAndGivesTheGamesKeysBack) {
  KeyQueue keys;
  std::string typed_ahead;
  for (int i = 0; i < 15; ++i) typed_ahead += static_cast<char>('a' + i);
  for (char c : typed_ahead) keys.press(std::string(1, c));
  keys.open_dialog();
  // The game's full queue does not keep keys from the dialog.
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(keys.press("y"));
  EXPECT_EQ(keys.presses(), 16u);
  EXPECT_EQ(keys.poll(), "y");
  EXPECT_EQ(keys.poll(), "");
  keys.press("z");  // left unread when the dialog closes
  keys.close_dialog();
  std::string after;
  for (std::string k = keys.poll(); !k.empty(); k = keys.poll()) after += k;
  EXPECT_EQ(after, typed_ahead);
}

TEST(PollKey, GivesOneKeyAtATimeAndTheEmptyTextWhenNone) {
  std::vector<std::string> got;
  Session s([&](Game& g) {
    for (int i = 0; i < 4; ++i) got.push_back(g.con.poll_key());
  });
  s.queue_now("ab");
  s.press_key(extended_key(72));
  s.run();
  // Two queued keys, then the polls that found the queue empty each gave the
  // empty text while the scripted key arrived.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "a");
  EXPECT_EQ(got[1], "b");
  EXPECT_EQ(got[2], "");
  EXPECT_EQ(got[3], std::string("\0H", 2));
}

TEST(WaitSeconds, EndsAtAKeyPressAndTheKeyStaysQueued) {
  std::string after;
  Session s([&](Game& g) {
    g.con.wait_seconds(5);
    after = g.con.poll_key();
  });
  s.press("7").run();
  EXPECT_EQ(after, "7");
  EXPECT_EQ(s.waited(), 0.0);
}

TEST(WaitSeconds, RunsOutAfterItsTime) {
  std::string after = "unset";
  Session s([&](Game& g) {
    g.con.wait_seconds(3);
    after = g.con.io().keys.poll();
  });
  s.let_pause_run_out().run();
  EXPECT_EQ(after, "");
  EXPECT_EQ(s.waited(), 3.0);
}

TEST(WaitSeconds, AKeyAlreadyQueuedDoesNotEndIt) {
  std::vector<std::string> after;
  Session s([&](Game& g) {
    g.con.wait_seconds(0);
    after.push_back(g.con.poll_key());
    after.push_back(g.con.poll_key());
  });
  s.queue_now("a");
  s.run();
  EXPECT_FALSE(s.stopped());  // still waiting for a new press
  s.press("b").run();
  EXPECT_EQ(after, (std::vector<std::string>{"a", "b"}));
}

// The end of the program keeps the pieces of file work that have ended and
// throws away the one under way.
TEST(Stop, EndProgramClosesFilesAndEndsWithCodeZero) {
  bool went_on = false;
  Session s([&](Game& g) {
    g.con.begin_file_work();
    g.con.open_file("f", FileMode::Output, 1);
    g.con.write_line(1, "kept");
    g.con.end_file_work();
    g.con.begin_file_work();
    g.con.open_file("g", FileMode::Output, 1);
    g.con.write_line(1, "thrown away");
    g.con.end_program();
    went_on = true;
  });
  s.run();
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(testing::read_file(s.folder() / "f"), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(s.folder() / "g"));
}

TEST(Stop, ARequestStopsTheGameAtItsNextOperation) {
  int operations = 0;
  Session s([&](Game& g) {
    g.con.io().keys.request_stop();
    ++operations;
    g.con.print_text("never", true);
    ++operations;
  });
  s.run();
  EXPECT_EQ(operations, 1);
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.text(), "");
}

}  // namespace
}  // namespace kestrel
