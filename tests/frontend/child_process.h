#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::testing {

// The program the tests drive: the one named by $KESTREL_TEST_PROGRAM (a
// build of it with run-time checks, say) or else the one built with the tests.
std::filesystem::path tested_program();

// Changes to the environment a child starts with: a value sets the variable,
// nothing removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A program run by a test. Its standard output and error go to one file. A
// child still running when this goes away is sent SIGTERM, and SIGKILL if it
// has not ended within a second; the test's watcher does the same should the
// test's process end first (support/leftovers.h).
class ChildProcess {
 public:
  struct Options {
    std::filesystem::path folder = ".";
    EnvironmentChanges environment;
    std::filesystem::path output = "/dev/null";
    // A descriptor of ours the child gets as descriptor 3.
    int descriptor_3 = -1;
  };

  ChildProcess(const std::vector<std::string>& command, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code once the child ends within `limit` (128 and the signal
  // when a signal ended it), or nothing while it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Runs a command to its end (at most 20 s) and gives its exit code and what it
// printed.
struct Finished {
  int exit_code;
  std::string output;
};
Finished run_to_end(const std::vector<std::string>& command,
                    const EnvironmentChanges& environment = {});

// A display of its own on Xvfb, 800x600 at 24 bits, for as long as this lives.
class VirtualDisplay {
 public:
  VirtualDisplay();
  const std::string& name() const { return name_; }

 private:
  std::optional<ChildProcess> server_;
  std::string name_;
};

}  // namespace kestrel::testing
