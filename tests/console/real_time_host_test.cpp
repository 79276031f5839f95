#include "console/real_time_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using namespace std::chrono_literals;

// Waits until a thread is blocked in a wait on the key queue, so that a key or
// a stop comes during the wait and not before it (a busy machine may hold the
// waiting thread back); false if that takes over 10 s.
bool wait_blocks(const KeyQueue& keys) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (keys.waiting() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct RealConsole {
  testing::TempFolder folder;
  ConsoleIO io;
  RealTimeHost host;
  Console con{io, host, folder.path()};
};

TEST(RealTimeHost, AKeyPressedFromAnotherThreadEndsAPause) {
  RealConsole c;
  auto waited = std::async(std::launch::async, [&] { c.con.wait_seconds(600); });
  ASSERT_TRUE(wait_blocks(c.io.keys));
  c.io.keys.press("x");
  ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(c.con.poll_key(), "x");
}

TEST(RealTimeHost, AStopEndsAWaitForAKey) {
  RealConsole c;
  auto waited = std::async(std::launch::async, [&] {
    try {
      c.con.wait_seconds(0);
    } catch (const ProgramStop& stop) {
      return stop.exit_code;
    }
    return -1;
  });
  ASSERT_TRUE(wait_blocks(c.io.keys));
  c.io.keys.request_stop();
  ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waited.get(), 0);
}

// Opens the error box on its own thread and returns once it shows (or has
// already been answered).
std::future<bool> show_error_box(RealConsole& c, const RuntimeError& error) {
  const TextScreen before = c.io.screen.snapshot();
  auto answered =
      std::async(std::launch::async, [&c, error] { return c.host.error_box(c.io, error); });
  for (int i = 0; i < 10000 && c.io.screen.snapshot() == before &&
                  answered.wait_for(1ms) == std::future_status::timeout;
       ++i) {
  }
  return answered;
}

TEST(RealTimeHost, TheErrorBoxIsDrawnOverTheScreenAndTakenAwayAfterYes) {
  RealConsole c;
  c.con.print_text("the game's own screen", true);
  const TextScreen before = c.io.screen.snapshot();
  RuntimeError error = make_error(57);
  error.detail = "cannot read .kestrel-work/list-AbC123";
  auto answered = show_error_box(c, error);
  const TextScreen shown = c.io.screen.snapshot();
  EXPECT_EQ(shown.row_text(10).substr(16, 46), "| Unhandled Error #57                        |");
  EXPECT_EQ(shown.row_text(11).substr(16, 46), "| Device I/O error                           |");
  EXPECT_EQ(shown.row_text(12).substr(16, 46), "| cannot read .kestrel-work/list-AbC123      |");
  EXPECT_EQ(shown.row_text(13).substr(16, 46), "| Continue?                                  |");
  c.io.keys.press("q");  // not an answer
  c.io.keys.press("\r");
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(c.io.screen.snapshot(), before);
}

TEST(RealTimeHost, TheErrorBoxTakesOnlyKeysPressedWhileItShows) {
  struct Case {
    const char* answer_key;
    bool answer;
  };
  for (const Case& k : {Case{"n", false}, Case{"y", true}}) {
    SCOPED_TRACE(k.answer_key);
    RealConsole c;
    // Typed ahead for the game, an answer among them.
    for (const char* key : {"x", "n", "5"}) c.io.keys.press(key);
    auto answered = show_error_box(c, make_error(53));
    EXPECT_EQ(answered.wait_for(50ms), std::future_status::timeout);
    EXPECT_NE(c.io.screen.snapshot().row_text(10).find("Unhandled Error #53"), std::string::npos);
    // Keys pressed at the box are the box's, answers or not.
    c.io.keys.press("5");
    c.io.keys.press(k.answer_key);
    ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answered.get(), k.answer);
    // The game finds its own keys again, in order, and nothing else.
    for (const char* key : {"x", "n", "5", ""}) EXPECT_EQ(c.io.keys.poll(), key);
  }
}

TEST(RealTimeHost, AStopEndsTheErrorBoxAtOnce) {
  RealConsole c;
  auto answered = show_error_box(c, make_error(62));
  c.io.keys.request_stop();
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
}

TEST(RealTimeHost, BoxAnswers) {
  EXPECT_EQ(error_box_answer("y"), BoxAnswer::Yes);
  EXPECT_EQ(error_box_answer("Y"), BoxAnswer::Yes);
  EXPECT_EQ(error_box_answer("\r"), BoxAnswer::Yes);
  EXPECT_EQ(error_box_answer("n"), BoxAnswer::No);
  EXPECT_EQ(error_box_answer("\x1b"), BoxAnswer::No);
  EXPECT_EQ(error_box_answer(" "), BoxAnswer::None);
}

}  // namespace
}  // namespace kestrel
