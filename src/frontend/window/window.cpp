#include "frontend/window/window.h"

// GLEW must come before any other OpenGL header.
// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
// clang-format on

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

// About 60 looks at the screen a second while it changes or keys come, a
// redraw only when it changed; after a quiet second, 20 looks a second, so
// that a screen left alone costs next to nothing.
constexpr unsigned kBusyTickMilliseconds = 16;
constexpr unsigned kQuietTickMilliseconds = 50;
constexpr auto kQuietAfter = std::chrono::seconds(1);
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
  std::chrono::steady_clock::time_point last_activity;
  // Only the newest timer goes on ticking, so that a key can start a busy
  // tick at once without a second one running beside the quiet one.
  int timer = 0;
  // The frame bottom row first, as OpenGL draws pixels.
  std::vector<std::uint8_t> pixels;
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
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return (since / kBlinkHalfPeriod) % 2 == 0;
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

void schedule_tick(unsigned milliseconds);

void tick(int timer) {
  if (timer != state.timer) return;
  if (state.finished && state.finished()) {
    glutLeaveMainLoop();
    return;
  }
  const std::uint64_t version = state.io->screen.version();
  const bool lit = cursor_lit_now();
  if (!state.drawn || version != state.shown_version ||
      (state.cursor_shown && lit != state.shown_lit)) {
    const TextScreen screen = state.io->screen.snapshot();
    state.cursor_shown = screen.cursor_shown();
    build_frame(screen, lit);
    state.shown_version = version;
    state.shown_lit = lit;
    state.drawn = true;
    state.last_activity = std::chrono::steady_clock::now();
    glutPostRedisplay();
  }
  const bool busy = std::chrono::steady_clock::now() - state.last_activity < kQuietAfter;
  schedule_tick(busy ? kBusyTickMilliseconds : kQuietTickMilliseconds);
}

void schedule_tick(unsigned milliseconds) {
  glutTimerFunc(milliseconds, tick, ++state.timer);
}

// A key wakes the ticks up, so that what it changes shows at once.
void key_came() {
  const bool was_quiet = std::chrono::steady_clock::now() - state.last_activity >= kQuietAfter;
  state.last_activity = std::chrono::steady_clock::now();
  if (was_quiet) schedule_tick(kBusyTickMilliseconds);
}

void press(const std::string& key) {
  if (!key.empty()) state.io->keys.press(key);
}

void keyboard(unsigned char key, int, int) {
  const KeyAction action = window_key(key, glutGetModifiers());
  if (action.stop) state.io->keys.request_stop();
  press(action.key);
  key_came();
}

void special(int key, int, int) {
  const KeyAction action = window_special_key(key, glutGetModifiers());
  if (action.stop) state.io->keys.request_stop();
  press(action.key);
  key_came();
}

void close() {
  state.io->keys.request_stop();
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
}

void run_window(std::function<bool()> finished) {
  state.finished = std::move(finished);
  schedule_tick(0);
  glutMainLoop();
}

}  // namespace kestrel
