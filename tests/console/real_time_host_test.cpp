#include "console/real_time_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "console/console.h"

namespace kestrel {
namespace {

using namespace std::chrono_literals;

struct RealConsole {
  ConsoleIO io;
  RealTimeHost host;
  Console con{io, host, std::filesystem::temp_directory_path()};
};

TEST(RealTimeHost, AKeyPressedFromAnotherThreadEndsAPause) {
  RealConsole c;
  auto waited = std::async(std::launch::async, [&] { c.con.wait_seconds(600); });
  std::this_thread::sleep_for(20ms);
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
  std::this_thread::sleep_for(20ms);
  c.io.keys.request_stop();
  ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waited.get(), 0);
}

TEST(RealTimeHost, TheErrorBoxIsDrawnOverTheScreenAndTakenAwayAfterYes) {
  RealConsole c;
  c.con.print_text("the game's own screen", true);
  const TextScreen before = c.io.screen.snapshot();
  auto answered = std::async(std::launch::async,
                             [&] { return c.host.error_box(c.io, 62, "Input past end of file"); });
  // Wait for the box to appear.
  for (int i = 0; i < 1000 && c.io.screen.snapshot() == before; ++i)
    std::this_thread::sleep_for(1ms);
  const TextScreen shown = c.io.screen.snapshot();
  EXPECT_NE(shown.row_text(10).find("Unhandled Error #62"), std::string::npos);
  EXPECT_NE(shown.row_text(11).find("Input past end of file"), std::string::npos);
  c.io.keys.press("q");  // not an answer
  c.io.keys.press("\r");
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(c.io.screen.snapshot(), before);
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
