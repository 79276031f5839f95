#pragma once

#include <termios.h>

#include <string_view>

namespace kestrel {

// The signals while the game holds the terminal.
//
// Every signal that would end the program by asking it to (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, the real-time signals and the like) becomes the
// close request: the game stops at its next console operation, even in the
// middle of a step, and the terminal is given back as usual. A crash signal
// (SIGSEGV, SIGABRT and the like) gives the terminal back on the spot, with
// what was prepared for it beforehand, and then takes its usual course;
// after a stack overflow, only on a thread that has an alternate stack
// (give_this_thread_a_stack). SIGWINCH tells of a new terminal size. A signal
// that was ignored when the program started stays ignored.
namespace terminal_signals {

// Catches the signals, and gives the calling thread an alternate stack; the
// handlers wake the main thread by writing a byte to `wake_fd`.
void catch_all(int wake_fd);
// Gives the calling thread, for as long as it runs, an alternate stack for
// the crash signals' handler, unless it has one already (a debugging
// runtime's): a stack that has overflowed leaves no room for the handler.
void give_this_thread_a_stack();
// Puts back what the signals did before. Once it returns no handler writes
// to `wake_fd` any more, so that it may be closed.
void release_all();

// What a crash gives back: the terminal's settings and the text that leaves
// full-screen mode and shows the cursor, both written to `fd`.
void prepare_restore(int fd, const termios& settings, std::string_view text);
// The terminal has been given back in the usual way.
void forget_restore();

// Whether a close request or a resize came since the last look.
bool take_close_request();
bool take_resize();

}  // namespace terminal_signals
}  // namespace kestrel
