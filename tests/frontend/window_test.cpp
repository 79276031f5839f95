// The real program in a window on Xvfb, driven with xdotool: what the window
// shows is compared pixel for pixel with the screen rendered from the cells
// that a headless run of the same keys leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "frontend/window/frame.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::run_to_end;
using testing::Session;
using testing::TempFolder;
using testing::VirtualDisplay;

constexpr auto kPatience = std::chrono::seconds(15);

using Pixels = std::vector<std::uint8_t>;

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

int lowest_bit(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The window's pixels, red, green and blue, from an xwd dump of it (32 bits
// a pixel, as a 24-bit Xvfb screen gives them).
std::optional<Pixels> screenshot(const VirtualDisplay& display, const std::string& window,
                                 const fs::path& file) {
  if (run_to_end({"xwd", "-silent", "-id", window, "-out", file.string()},
                 {{"DISPLAY", display.name()}})
          .exit_code != 0) {
    return std::nullopt;
  }
  const std::string dump = testing::read_file(file);
  if (dump.size() < 100) return std::nullopt;
  const auto field = [&](int n) { return big_endian(dump, 4 * static_cast<std::size_t>(n)); };
  const std::uint32_t header = field(0), width = field(4), height = field(5), byte_order = field(7),
                      bits_per_pixel = field(11), row_bytes = field(12),
                      masks[3] = {field(14), field(15), field(16)}, colours = field(19);
  EXPECT_EQ(bits_per_pixel, 32u);
  if (width != kFrameWidth || height != kFrameHeight || bits_per_pixel != 32) return std::nullopt;
  const std::size_t start = header + 12 * static_cast<std::size_t>(colours);
  if (dump.size() < start + static_cast<std::size_t>(row_bytes) * height) return std::nullopt;

  Pixels pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = start + y * row_bytes + x * 4;
      std::uint32_t value = 0;
      for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(dump[at + i]);
        value |= static_cast<std::uint32_t>(byte) << (byte_order == 0 ? 8 * i : 8 * (3 - i));
      }
      for (const std::uint32_t mask : masks) {
        pixels.push_back(static_cast<std::uint8_t>((value & mask) >> lowest_bit(mask)));
      }
    }
  }
  return pixels;
}

std::string difference(const Pixels& shown, const Pixels& expected) {
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < expected.size(); i += 3) {
    if (shown[i] != expected[i] || shown[i + 1] != expected[i + 1] ||
        shown[i + 2] != expected[i + 2]) {
      if (differing++ == 0) first = i / 3;
    }
  }
  std::ostringstream text;
  text << differing << " pixels differ, the first at x " << first % kFrameWidth << ", y "
       << first / kFrameWidth;
  return text.str();
}

// The game in its own window, in a folder of its own holding a copy of it.
class WindowedGame {
 public:
  WindowedGame() {
    fs::copy_file(KESTREL_PROGRAM, folder_.path() / "kestrel");
    ChildProcess::Options options;
    options.folder = folder_.path();
    // A silent sound device.
    options.environment = {{"DISPLAY", display_.name()}, {"ALSOFT_DRIVERS", "null"}};
    options.output = output_.path() / "output.txt";
    game_.emplace(std::vector<std::string>{(folder_.path() / "kestrel").string()}, options);
    const auto found = run_to_end({"xdotool", "search", "--sync", "--name", "^kestrel$"},
                                  {{"DISPLAY", display_.name()}});
    window_ = found.output.substr(0, found.output.find('\n'));
    // A key of its own for each letter beyond ASCII that a test types:
    // xdotool would otherwise lend one a spare key only for the moment of its
    // press, and a busy game that looks the key up later finds nothing. Done
    // while the game is connected, since the display forgets its key map when
    // its last client leaves.
    const auto mapped = run_to_end({KESTREL_MAP_KEYSYMS, "eacute"}, {{"DISPLAY", display_.name()}});
    EXPECT_EQ(mapped.exit_code, 0) << mapped.output;
  }

  // Waits until the window shows one of `frames`.
  ::testing::AssertionResult shows(const std::vector<Pixels>& frames) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    std::optional<Pixels> shot;
    for (;;) {
      shot = screenshot(display_, window_, output_.path() / "shot.xwd");
      for (const Pixels& frame : frames) {
        if (shot == frame) return ::testing::AssertionSuccess();
      }
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!shot) return ::testing::AssertionFailure() << "no screenshot of window " << window_;
    return ::testing::AssertionFailure() << difference(*shot, frames.front());
  }

  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
    command.insert(command.end(), keys.begin(), keys.end());
    run_to_end(command, {{"DISPLAY", display_.name()}});
  }
  void type(const std::string& text) {
    run_to_end({"xdotool", "type", "--delay", "20", text}, {{"DISPLAY", display_.name()}});
  }

  std::optional<int> exit_code() { return game_->wait(kPatience); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  VirtualDisplay display_;
  TempFolder folder_;
  TempFolder output_;
  std::optional<ChildProcess> game_;
  std::string window_;
};

// The frames of a screen; with the cursor shown, both of its blink.
std::vector<Pixels> frames_of(const TextScreen& screen) {
  return {render_frame(screen, true), render_frame(screen, false)};
}

TEST(Window, ShowsTheScreensOfAGameAndEndsWithIt) {
  Session expected;
  expected.run();
  const TextScreen title = expected.screen();
  // é is byte 130 of the PC's code page.
  expected.type("h\x82ro").run();
  const TextScreen main_screen = expected.screen();
  expected.press("0").run();
  const TextScreen scoreboard = expected.screen();

  WindowedGame game;
  ASSERT_TRUE(game.shows(frames_of(title)));
  // Backspace takes back the last letter.
  game.type("h\u00e9rox");
  game.keys({"BackSpace", "Return"});
  ASSERT_TRUE(game.shows(frames_of(main_screen)));
  game.keys({"0"});
  ASSERT_TRUE(game.shows(frames_of(scoreboard)));
  game.keys({"n"});
  EXPECT_EQ(game.exit_code(), 0);
  EXPECT_EQ(game.files(),
            (std::vector<std::string>{"high score data save a.dat", "high score data save b.dat",
                                      "h\x82ro zqt save b.dat", "kestrel"}));
}

TEST(Window, AltF4AndCtrlCEndTheGameSavingNothing) {
  Session expected;
  expected.run();
  for (const char* stop : {"alt+F4", "ctrl+c"}) {
    SCOPED_TRACE(stop);
    WindowedGame game;
    ASSERT_TRUE(game.shows(frames_of(expected.screen())));
    game.type("hero");
    game.keys({stop});
    EXPECT_EQ(game.exit_code(), 0);
    EXPECT_EQ(game.files(), std::vector<std::string>{"kestrel"});
  }
}

}  // namespace
}  // namespace kestrel
