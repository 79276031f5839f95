#include "frontend/window/window.h"

// GLEW must come before any other OpenGL header.
// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
// clang-format on

#include <GL/glx.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/window/frame.h"
#include "frontend/window/keys.h"

namespace kestrel {

namespace {

using Clock = std::chrono::steady_clock;

// The window sleeps until a key, a change of the screen, the game's end or
// the cursor's next blink wakes it, and redraws at most about 60 times a
// second, so that a screen left alone costs next to nothing.
constexpr auto kFrame = std::chrono::milliseconds(16);
// With nothing to blink, a sleep lasts until something wakes it.
constexpr auto kLongSleep = std::chrono::hours(1);
// The cursor is lit and dark by turns for this long.
constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);

struct WindowState {
  ConsoleIO* io = nullptr;
  std::function<void(std::string_view)> cannot_go_on;
  std::function<bool()> finished;
  int height = kFrameHeight;
  // What the window shows: the screen's version and the cursor's blink.
  std::uint64_t shown_version = 0;
  bool shown_lit = false;
  bool drawn = false;
  bool cursor_shown = false;
  // No redraw before this.
  Clock::time_point next_frame;
  bool closed = false;
  // The frame bottom row first, as OpenGL draws pixels.
  std::vector<std::uint8_t> pixels;
  // Written to wake the window's loop from the game thread: once for all
  // the changes of the screen since the loop last looked at it.
  int wake_read = -1, wake_write = -1;
  std::atomic<bool> changed{false};
};

WindowState state;

void give_up(std::string_view reason) {
  if (state.cannot_go_on) state.cannot_go_on(reason);
  std::exit(1);
}

void on_glut_error(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  give_up(text);
}

bool cursor_lit_now() {
  const auto since = Clock::now().time_since_epoch();
  return (since / kBlinkHalfPeriod) % 2 == 0;
}

Clock::time_point next_blink() {
  const auto since = Clock::now().time_since_epoch();
  return Clock::time_point((since / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod);
}

void build_frame(const TextScreen& screen, bool lit) {
  const std::vector<std::uint8_t> top_down = render_frame(screen, lit);
  constexpr std::size_t kRowBytes = kFrameWidth * 3;
  state.pixels.resize(top_down.size());
  for (int y = 0; y < kFrameHeight; ++y) {
    std::memcpy(&state.pixels[(kFrameHeight - 1 - y) * kRowBytes], &top_down[y * kRowBytes],
                kRowBytes);
  }
}

void display() {
  glClear(GL_COLOR_BUFFER_BIT);
  if (!state.pixels.empty()) {
    // The screen sits in the window's top left corner.
    glWindowPos2i(0, state.height - kFrameHeight);
    glDrawPixels(kFrameWidth, kFrameHeight, GL_RGB, GL_UNSIGNED_BYTE, state.pixels.data());
  }
  glutSwapBuffers();
}

void reshape(int width, int height) {
  state.height = height;
  glViewport(0, 0, width, height);
}

// Builds the frame again when the screen or the cursor's blink changed since
// it was drawn, and asks for a redraw; true when it did.
bool look() {
  state.changed = false;
  const std::uint64_t version = state.io->screen.version();
  const bool lit = cursor_lit_now();
  if (state.drawn && version == state.shown_version &&
      !(state.cursor_shown && lit != state.shown_lit)) {
    return false;
  }
  const TextScreen screen = state.io->screen.snapshot();
  state.cursor_shown = screen.cursor_shown();
  build_frame(screen, lit);
  state.shown_version = version;
  state.shown_lit = lit;
  state.drawn = true;
  glutPostRedisplay();
  return true;
}

// Sleeps until an event comes from the display, the deadline passes or,
// when `for_changes`, the screen changes.
void sleep_until(Display* display, Clock::time_point deadline, bool for_changes) {
  // Events the display library has already read wait in its queue, not on
  // the connection.
  if (XPending(display) > 0) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {state.wake_read, POLLIN, 0}};
  poll(fds, for_changes ? 2 : 1, static_cast<int>(left.count()));
  char drained[64];
  while (read(state.wake_read, drained, sizeof drained) > 0) {
  }
}

void write_wake_byte() {
  const char byte = 0;
  // A full pipe wakes the loop all the same.
  [[maybe_unused]] const ssize_t written = write(state.wake_write, &byte, 1);
}

// On the game thread, after each change of the screen.
void screen_changed() {
  if (state.changed.exchange(true)) return;
  write_wake_byte();
}

void press(const std::string& key) {
  if (!key.empty()) state.io->keys.press(key);
}

void keyboard(unsigned char key, int, int) {
  const KeyAction action = window_key(key, glutGetModifiers());
  if (action.stop) state.io->keys.request_stop();
  press(action.key);
}

void special(int key, int, int) {
  const KeyAction action = window_special_key(key, glutGetModifiers());
  if (action.stop) state.io->keys.request_stop();
  press(action.key);
}

void close() {
  state.io->keys.request_stop();
  state.closed = true;
}

}  // namespace

void open_window(ConsoleIO& io, std::function<void(std::string_view reason)> cannot_go_on) {
  state.io = &io;
  state.cannot_go_on = std::move(cannot_go_on);

  // The program takes no arguments, so freeglut sees none.
  char name[] = "kestrel";
  char* argv[] = {name, nullptr};
  int argc = 1;
  glutInitErrorFunc(on_glut_error);
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
  glutInitWindowSize(kFrameWidth, kFrameHeight);
  glutInitWindowPosition(0, 0);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  glutCreateWindow("kestrel");

  if (const GLenum error = glewInit(); error != GLEW_OK) {
    give_up(reinterpret_cast<const char*>(glewGetErrorString(error)));
  }
  if (!GLEW_VERSION_1_4) give_up("OpenGL 1.4 is needed to draw the screen");
  glClearColor(0, 0, 0, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(keyboard);
  glutSpecialFunc(special);
  glutCloseFunc(close);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) give_up("cannot make a pipe");
  state.wake_read = fds[0];
  state.wake_write = fds[1];
  // Set before the game thread starts; it stays, since the game may still
  // write to the screen after the window's loop has ended.
  io.screen.on_change(screen_changed);
}

void wake_window() {
  if (state.wake_write >= 0) write_wake_byte();
}

void run_window(std::function<bool()> finished) {
  state.finished = std::move(finished);
  Display* const display = glXGetCurrentDisplay();
  if (display == nullptr) give_up("no display to wait on");
  for (;;) {
    // Keys, the close button, and the redraw that look() asked for.
    glutMainLoopEvent();
    if (state.closed || state.finished()) break;
    const Clock::time_point now = Clock::now();
    if (now < state.next_frame) {
      // Changes wait for the next frame; keys and the close button do not.
      sleep_until(display, state.next_frame, false);
      continue;
    }
    if (look()) {
      state.next_frame = now + kFrame;
      continue;
    }
    sleep_until(display, state.cursor_shown ? next_blink() : now + kLongSleep, true);
  }
  // The window goes now, while the console it stops on closing still lives.
  glutExit();
}

}  // namespace kestrel
