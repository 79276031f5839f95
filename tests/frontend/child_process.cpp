/*
 * Starts programs for the frontend tests and reaps them. The constructor builds the argument and
 * environment arrays, forks, and in the child points standard input at /dev/null and standard
 * output and error at the output file, optionally hands a descriptor over as 3, changes into the
 * folder and execs; the parent registers the pid with the leftovers watcher. wait polls without
 * blocking and keeps the exit code, which the destructor checks before terminating a child still
 * running. run_to_end and VirtualDisplay are built on ChildProcess.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/leftovers.h"
#include "support/temp_folder.h"

extern char** environ;

namespace kestrel::testing {

namespace {

// Copies the current environment into a map, dropping entries without '=', then applies the
// changes in order, so a later change to the same name wins; the result is sorted by name.
std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers point into the strings' own buffers, so texts must outlive them and stay unchanged;
// the trailing null ends the array as exec requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::filesystem::path tested_program() {
  const char* chosen = std::getenv("KESTREL_TEST_PROGRAM");
  // An empty variable counts as unset.
  return chosen != nullptr && chosen[0] != '\0' ? chosen : KESTREL_PROGRAM;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const Options& options) {
  // Everything exec needs is built before the fork, so the child has no allocation to do.
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = environment_with(options.environment);
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);
  const std::string folder = options.folder.string();
  const int output = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) throw std::runtime_error("cannot open " + options.output.string());

  pid_ = fork();
  if (pid_ == 0) {
    // Only calls that are safe between fork and exec from here on.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(null, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // dup2 of a descriptor onto itself leaves its close-on-exec flag set, so when it already is 3
    // the flag is cleared directly.
    if (options.descriptor_3 == 3) {
      fcntl(3, F_SETFD, 0);
    } else if (options.descriptor_3 >= 0) {
      dup2(options.descriptor_3, 3);
    }
    // 126 for a folder that cannot be entered and 127 for a failed exec let wait tell these apart.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(output);
  if (pid_ < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
  try {
    // If registering fails, the child is killed and reaped so that no process outlives the throw.
    leftovers().watch_process(pid_);
  } catch (...) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw;
  }
}

ChildProcess::~ChildProcess() {
  // There is no child, or wait has already reaped it.
  if (pid_ <= 0 || exit_code_) return;
  // Asked first, so that it can tidy up after itself (Xvfb removes its socket
  // in /tmp/.X11-unix and its lock file); killed if it is still there a second
  // later.
  kill(pid_, SIGTERM);
  if (!wait(std::chrono::seconds(1))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    leftovers().forget_process(pid_);
  }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!exit_code_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child ended by SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      leftovers().forget_process(pid_);
    } else if (std::chrono::steady_clock::now() >= end) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return exit_code_;
}

Finished run_to_end(const std::vector<std::string>& command,
                    const EnvironmentChanges& environment) {
  const TempFolder folder("kestrel-output");
  ChildProcess::Options options;
  options.environment = environment;
  options.output = folder.path() / "output";
  ChildProcess child(command, options);
  const std::optional<int> code = child.wait(std::chrono::seconds(20));
  std::ifstream in(options.output, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // On a timeout the throw destroys child, which terminates the process still running.
  if (!code) throw std::runtime_error(command[0] + " did not end");
  return {*code, text.str()};
}

VirtualDisplay::VirtualDisplay() {
  // Xvfb picks a free display number and writes it to descriptor 3.
  int pipe_fds[2];
  // Close-on-exec on both ends keeps them out of Xvfb except as the descriptor 3 the constructor
  // sets up.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  ChildProcess::Options options;
  options.descriptor_3 = pipe_fds[1];
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24",
                                           "-nolisten", "tcp"},
                  options);
  ::close(pipe_fds[1]);
  std::string number;
  pollfd ready{pipe_fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&ready, 1, 10000) == 1 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_fds[0]);
  // Throwing here destroys server_, which terminates Xvfb.
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

}  // namespace kestrel::testing
