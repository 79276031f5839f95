// Opens the sound output, then does what its arguments say, in order, and
// ends: exit code 0, or that of a sound device that cannot open.
//   quiet         (first) opens the output quietly
//   limit=BYTES   (before the tunes) no file of the process may grow past
//                 BYTES: a wave writer reaching it loses its device
//   rest          waits until the device rests (at most 3 s) and prints
//                 "rest: resting|mixing, library threads N"
//   anything else is a tune: plays it to its end and prints
//                 "tune NOTES: S seconds, library threads up to N,
//                 feeder woke W times"
// Last it prints "lost" when the output has lost its device.
// The library's threads are the process's threads but this one and the
// feeder; the feeder's wakes are the times it gave up the processor.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "console/tune.h"
#include "frontend/sound/sound_output.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The feeder's thread id. Threads the feeder starts take its name too, but
// before the first tune it has started none.
std::string feeder_thread() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (first_line(task.path() / "comm") == "kestrel sound") return task.path().filename();
  }
  return "";
}

int library_threads(const std::string& feeder) {
  int count = 0;
  const std::string self = std::to_string(getpid());
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    const std::string id = task.path().filename();
    if (id != self && id != feeder) ++count;
  }
  return count;
}

long wakes(const std::string& thread) {
  std::ifstream status("/proc/self/task/" + thread + "/status");
  long count = 0;
  for (std::string line; std::getline(status, line);) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && line.substr(0, colon) == "voluntary_ctxt_switches") {
      count += std::stol(line.substr(colon + 1));
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  const bool quiet = at < argc && std::string_view(argv[at]) == "quiet";
  if (quiet) ++at;
  if (at < argc && std::string_view(argv[at]).starts_with("limit=")) {
    // A file at its limit fails the write instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t bytes = std::stoul(std::string(argv[at] + 6));
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    ++at;
  }

  kestrel::TuneStream tune;
  kestrel::SoundOpen opened = kestrel::SoundOpen::Ok;
  auto sound = kestrel::SoundOutput::open(tune, quiet, opened);
  if (opened == kestrel::SoundOpen::NoDevice) return kestrel::kExitNoSoundDevice;
  if (opened == kestrel::SoundOpen::NoContext) return kestrel::kExitNoSoundContext;

  const std::string feeder = feeder_thread();
  constexpr auto kPoll = std::chrono::milliseconds(5);
  for (; at < argc; ++at) {
    const std::string_view action = argv[at];
    if (action == "rest") {
      const auto end = Clock::now() + std::chrono::seconds(3);
      while (!sound->resting() && Clock::now() < end) std::this_thread::sleep_for(kPoll);
      std::printf("rest: %s, library threads %d\n", sound->resting() ? "resting" : "mixing",
                  library_threads(feeder));
      continue;
    }
    const long wakes_before = wakes(feeder);
    const auto start = Clock::now();
    tune.push(kestrel::render_tune(action));
    int threads = 0;
    while (tune.queued() > 0 || !sound->idle()) {
      threads = std::max(threads, library_threads(feeder));
      std::this_thread::sleep_for(kPoll);
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    std::printf("tune %s: %.3f seconds, library threads up to %d, feeder woke %ld times\n",
                argv[at], took.count(), threads, wakes(feeder) - wakes_before);
  }
  if (sound->lost()) std::printf("lost\n");
  return 0;
}
