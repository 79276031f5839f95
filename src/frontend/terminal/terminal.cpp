#include "frontend/terminal/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/terminal/keys.h"
#include "frontend/terminal/signals.h"
#include "frontend/terminal/terminfo.h"

namespace kestrel {

namespace {

// A change is drawn once the game has had a moment to finish the screen it
// is drawing, and at most about 30 times a second.
constexpr auto kSettle = std::chrono::milliseconds(4);
constexpr auto kFrame = std::chrono::milliseconds(30);
// How long a lone Escape waits for the rest of an arrow key's sequence.
constexpr int kEscapeDelayMs = 25;
// Once the terminal has gone, how long the game has to stop before the
// program ends without it, and how often to look when waiting fails.
constexpr auto kGraceWhenGone = std::chrono::milliseconds(500);
constexpr auto kGoneNap = std::chrono::milliseconds(20);

// The curses library needs a character set that holds the box drawing and
// accented letters; with no locale set at all, take UTF-8. Only the
// character type is taken from the environment: numbers keep the C rules.
void choose_locale() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  const std::string_view name = chosen ? chosen : "C";
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8" && (name == "C" || name == "POSIX")) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// Breaks a text into lines of at most `width` characters at blanks.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > width) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Terminal::Terminal(ConsoleIO& io) : io_(io) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("no terminal to play in, and no display for the window");
  }
  if (const std::string problem = terminal_type_problem(); !problem.empty()) {
    throw std::runtime_error(problem);
  }
  termios shell_settings{};
  if (tcgetattr(STDOUT_FILENO, &shell_settings) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                             std::strerror(errno));
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  // Before curses starts, so that it leaves these signals to us.
  terminal_signals::catch_all(wake_write_);

  choose_locale();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    terminal_signals::release_all();
    ::close(wake_read_);
    ::close(wake_write_);
    throw std::runtime_error("cannot use this terminal (is TERM set?)");
  }
  open_ = true;
  terminal_signals::prepare_restore(STDOUT_FILENO, shell_settings, terminal_leaving_text());
  // Nothing that a library prints may land in the middle of the screen.
  saved_stderr_ = dup(STDERR_FILENO);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, STDERR_FILENO);
    ::close(null_fd);
  }

  // Raw keys: Ctrl+C, Ctrl+Z and Ctrl+S come to us as keys.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  palette_.set_up();

  // The game edits the screen on its own thread.
  io_.screen.on_change([this] {
    if (!dirty_.exchange(true)) wake();
  });
}

Terminal::~Terminal() {
  close();
  io_.screen.on_change({});
  // The signal handlers let go of the pipe in close(); the game thread is
  // done with it by now.
  ::close(wake_read_);
  ::close(wake_write_);
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  curs_set(1);
  endwin();
  terminal_signals::forget_restore();
  if (saved_stderr_ >= 0) {
    dup2(saved_stderr_, STDERR_FILENO);
    ::close(saved_stderr_);
    saved_stderr_ = -1;
  }
  terminal_signals::release_all();
}

void Terminal::wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const auto written = ::write(wake_write_, &byte, 1);
}

bool Terminal::large_enough() const {
  return LINES >= kRows && COLS >= kColumns;
}

void Terminal::drain_wake_pipe() {
  char bytes[64];
  while (::read(wake_read_, bytes, sizeof bytes) > 0) {
  }
}

bool Terminal::run(const GameThread& game) {
  bool pending = true;  // the first frame
  Clock::time_point changed = Clock::now();
  Clock::time_point last_frame = changed - kFrame;
  while (!game.ended()) {
    if (terminal_signals::take_close_request()) io_.keys.request_stop();
    if (gone_) {
      // Nothing more to show or read: wait for the game to end, but not for
      // ever.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up_ - Clock::now());
      if (left.count() <= 0) return false;
      pollfd wake_fd{wake_read_, POLLIN, 0};
      if (poll(&wake_fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
        std::this_thread::sleep_for(std::min(left, kGoneNap));
      }
      drain_wake_pipe();
      continue;
    }
    if (terminal_signals::take_resize()) resize();
    if (silent_) {
      std::int16_t dropped[4096];
      while (io_.tune.pull(dropped, std::size(dropped)) > 0) {
      }
    }

    int timeout_ms = -1;  // nothing to draw: sleep until woken
    if (pending) {
      const Clock::time_point now = Clock::now();
      const Clock::time_point due = std::max(changed + kSettle, last_frame + kFrame);
      if (now >= due) {
        present();
        last_frame = now;
        pending = false;
      } else {
        timeout_ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
      }
    }

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) < 0) {
      // A signal: its flag is looked at above. Anything else leaves nothing
      // to wait on.
      if (errno != EINTR) lose_terminal();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      drain_wake_pipe();
      if (!pending) changed = Clock::now();
      pending = true;
    }
    // A terminal that hangs up also reports input, which never comes.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      lose_terminal();
    } else if (fds[0].revents & POLLIN) {
      read_keys();
    }
  }
  return true;
}

void Terminal::lose_terminal() {
  // As a closed window would: the game stops at its next console operation.
  gone_ = true;
  give_up_ = Clock::now() + kGraceWhenGone;
  io_.keys.request_stop();
}

void Terminal::read_keys() {
  wint_t code = 0;
  for (int status; (status = get_wch(&code)) != ERR;) {
    const TerminalKey key = translate_key(status == KEY_CODE_YES, static_cast<unsigned>(code));
    switch (key.kind) {
      case TerminalKey::Kind::Key:
        // Behind the notice of a small terminal the game gets no keys.
        if (large_enough()) io_.keys.press(key.key);
        break;
      case TerminalKey::Kind::Close:
        io_.keys.request_stop();
        break;
      case TerminalKey::Kind::Resize:
        resize();
        break;
      case TerminalKey::Kind::Ignored:
        break;
    }
  }
}

void Terminal::resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  clear();  // everything is sent again at the next refresh
  shown_valid_ = false;
  notice_shown_ = false;
  wake();
}

void Terminal::present() {
  dirty_ = false;  // edits from here on wake us again
  if (!large_enough()) {
    if (!notice_shown_) draw_notice();
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    shown_valid_ = false;
    erase();
  }
  const std::uint64_t version = io_.screen.version();
  if (shown_valid_ && version == shown_version_) return;
  const TextScreen screen = io_.screen.snapshot();
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const Cell& cell = screen.at(row, col);
      if (!shown_valid_ || !(cell == shown_.at(row, col))) draw_cell(row, col, cell);
    }
  }
  shown_ = screen;
  shown_valid_ = true;
  shown_version_ = version;
  if (screen.cursor_shown()) {
    curs_set(1);
    move(screen.row() - 1, std::min(screen.column(), kColumns) - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

void Terminal::draw_cell(int row, int col, const Cell& cell) {
  const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
  const CellStyle style = palette_.style(cell.fg, cell.bg);
  cchar_t shown;
  setcchar(&shown, text, static_cast<attr_t>(style.attributes), style.pair, nullptr);
  // The bottom right cell reports that the cursor cannot move on; it is drawn.
  mvadd_wch(row - 1, col - 1, &shown);
}

void Terminal::draw_notice() {
  notice_shown_ = true;
  curs_set(0);
  attrset(A_NORMAL);
  erase();
  const std::string text = "kestrel needs a terminal of at least " + std::to_string(kColumns) +
                           " columns and " + std::to_string(kRows) + " rows. This one has " +
                           std::to_string(COLS) + " columns and " + std::to_string(LINES) +
                           " rows: please make it larger.";
  const std::vector<std::string> lines = wrap(text, static_cast<std::size_t>(std::max(COLS, 1)));
  for (int row = 0; row < LINES && row < static_cast<int>(lines.size()); ++row) {
    mvaddstr(row, 0, lines[static_cast<std::size_t>(row)].c_str());
  }
  refresh();
}

}  // namespace kestrel
