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
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/cp437.h"
#include "frontend/terminal/keys.h"

namespace kestrel {

namespace {

// A change is drawn once the game has had a moment to finish the screen it
// is drawing, and at most about 30 times a second.
constexpr auto kSettle = std::chrono::milliseconds(4);
constexpr auto kFrame = std::chrono::milliseconds(30);
// How long a lone Escape waits for the rest of an arrow key's sequence.
constexpr int kEscapeDelayMs = 25;

// The signal handlers' way to the main thread.
int g_wake_fd = -1;
volatile std::sig_atomic_t g_close_requested = 0;
volatile std::sig_atomic_t g_resized = 0;

void write_wake_byte(int fd) {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}

void on_close_signal(int) {
  g_close_requested = 1;
  write_wake_byte(g_wake_fd);
}

void on_resize_signal(int) {
  g_resized = 1;
  write_wake_byte(g_wake_fd);
}

constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct SavedSignals {
  struct sigaction close[std::size(kCloseSignals)];
  struct sigaction resize;
};
SavedSignals g_saved_signals;

void catch_signals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_close_signal;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
    sigaction(kCloseSignals[i], &action, &g_saved_signals.close[i]);
  }
  action.sa_handler = on_resize_signal;
  sigaction(SIGWINCH, &action, &g_saved_signals.resize);
}

void release_signals() {
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
    sigaction(kCloseSignals[i], &g_saved_signals.close[i], nullptr);
  }
  sigaction(SIGWINCH, &g_saved_signals.resize, nullptr);
}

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
    throw std::runtime_error("kestrel needs a terminal (or a display for its window)");
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  g_wake_fd = wake_write_;
  // Before curses starts, so that it leaves these signals to us.
  catch_signals();

  choose_locale();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    release_signals();
    ::close(wake_read_);
    ::close(wake_write_);
    throw std::runtime_error("cannot use this terminal (is TERM set?)");
  }
  open_ = true;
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

  io_.screen.on_change([this] {
    if (!dirty_.exchange(true)) wake();
  });
}

Terminal::~Terminal() {
  close();
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  io_.screen.on_change({});
  curs_set(1);
  endwin();
  if (saved_stderr_ >= 0) {
    dup2(saved_stderr_, STDERR_FILENO);
    ::close(saved_stderr_);
  }
  release_signals();
  g_wake_fd = -1;
  ::close(wake_read_);
  ::close(wake_write_);
}

void Terminal::wake() {
  write_wake_byte(wake_write_);
}

bool Terminal::large_enough() const {
  return LINES >= kRows && COLS >= kColumns;
}

void Terminal::run(const GameThread& game) {
  bool pending = true;  // the first frame
  Clock::time_point changed = Clock::now();
  Clock::time_point last_frame = changed - kFrame;
  while (!game.ended()) {
    if (g_close_requested) {
      g_close_requested = 0;
      io_.keys.request_stop();
    }
    if (g_resized) {
      g_resized = 0;
      resize();
    }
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

    pollfd fds[2] = {{stdin_open_ ? STDIN_FILENO : -1, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) < 0) continue;  // a signal: its flag is looked at above
    if (fds[1].revents & POLLIN) {
      char bytes[64];
      while (::read(wake_read_, bytes, sizeof bytes) > 0) {
      }
      if (!pending) changed = Clock::now();
      pending = true;
    }
    if (fds[0].revents & POLLIN) {
      read_keys();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // The terminal went away: close as a closed window would.
      stdin_open_ = false;
      io_.keys.request_stop();
    }
  }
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
