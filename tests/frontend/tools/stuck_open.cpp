// Preloaded into the program by a test: opening a file whose path holds
// $KESTREL_STUCK_NAME never returns, as on a share that has stopped answering.
// Before it sticks, it writes "stuck" to the file $KESTREL_STUCK_NOTE, so that
// the test knows. With $KESTREL_STUCK_BY set to "overflow" it recurses
// instead, without end, until the stack of its thread overflows. Every other
// open goes on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool sticks(const char* path) {
  const char* name = std::getenv("KESTREL_STUCK_NAME");
  return path != nullptr && name != nullptr && name[0] != '\0' && std::strstr(path, name);
}

// Each call a kilobyte deeper; the flag only keeps the compiler from seeing
// that it never ends.
volatile bool g_deeper = true;
[[gnu::noinline]] int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return g_deeper ? overflow(depth + 1) + frame[0] : frame[0];
}

[[noreturn]] void stick() {
  if (const char* by = std::getenv("KESTREL_STUCK_BY");
      by != nullptr && std::strcmp(by, "overflow") == 0) {
    overflow(0);
  }
  if (const char* note = std::getenv("KESTREL_STUCK_NOTE")) {
    static const Open real_open = next<Open>("open");
    const int fd = real_open(note, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const auto written = write(fd, "stuck\n", 6);
      close(fd);
    }
  }
  // Signals come and go; the call never returns.
  for (;;) pause();
}

mode_t mode_of(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

#define KESTREL_OPEN(name)                                      \
  extern "C" int name(const char* path, int flags, ...) {       \
    va_list arguments;                                          \
    va_start(arguments, flags);                                 \
    const mode_t mode = mode_of(flags, arguments);              \
    va_end(arguments);                                          \
    if (sticks(path)) stick();                                  \
    static const Open real = next<Open>(#name);                 \
    return real(path, flags, mode);                             \
  }

#define KESTREL_OPENAT(name)                                            \
  extern "C" int name(int folder, const char* path, int flags, ...) {   \
    va_list arguments;                                                  \
    va_start(arguments, flags);                                         \
    const mode_t mode = mode_of(flags, arguments);                      \
    va_end(arguments);                                                  \
    if (sticks(path)) stick();                                          \
    static const OpenAt real = next<OpenAt>(#name);                     \
    return real(folder, path, flags, mode);                             \
  }

KESTREL_OPEN(open)
KESTREL_OPEN(open64)
KESTREL_OPENAT(openat)
KESTREL_OPENAT(openat64)
