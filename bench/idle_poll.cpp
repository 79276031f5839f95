// CPU time used by a menu that polls an empty key queue, and by a pause, for
// 5 seconds each on the real clock.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "support/temp_folder.h"
#include "console/console.h"
#include "console/real_time_host.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Body>
void measure(const char* what, Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  const long polls = body();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_seconds() - cpu_start;
  std::printf("%-28s wall %.2f s  cpu %.2f ms  (%.3f%% of one core)  polls %ld\n", what, wall,
              1000 * cpu, 100.0 * cpu / wall, polls);
  // Each figure shows as it is measured, also through a pipe.
  std::fflush(stdout);
}

}  // namespace

int main() {
  kestrel::ConsoleIO io;
  kestrel::RealTimeHost host;
  const kestrel::testing::TempFolder folder("kestrel-bench");
  kestrel::Console con(io, host, folder.path());

  measure("menu polling an empty queue", [&] {
    long polls = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (con.poll_key().empty()) ++polls;
    }
    return polls;
  });
  measure("wait_seconds 5", [&] {
    con.wait_seconds(5);
    return 0L;
  });
  return 0;
}
