/*
 * Starts child programs for tests and builds a virtual X display from two of them. A Process
 * forks, sends the child's standard error to a temporary file and caches the exit status once
 * wait() has reaped the child; kill() and the destructor rely on that cache. VirtualDisplay starts
 * Xvfb first, because the display number it reports goes into the environment of openbox and of
 * each readiness probe.
 */
#include "tests/integration/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nakhlora::testing {

Process::Process(std::vector<std::string> argv, std::vector<std::string> env) {
  char path[] = "/tmp/nakhlora-test-stderr-XXXXXX";
  int err = mkstemp(path);
  stderr_path_ = path;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Runs in the child, so the test's own environment stays unchanged. "DISPLAY=:5" sets the
    // variable; "DISPLAY=" has an empty value and removes it.
    for (const std::string& entry : env) {
      auto eq = entry.find('=');
      std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    dup2(err, STDERR_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    setpgid(0, 0);  // so kill() reaches the web view's helper processes too
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and wait() then reports 127.
    _exit(127);
  }
  close(err);
}

Process::~Process() {
  kill();
  std::remove(stderr_path_.c_str());
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // A child can be reaped only once, so the status is kept for later calls. Exit code 3 gives 3;
  // death by SIGKILL gives -9.
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

void Process::kill() {
  if (status_ || pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  if (!wait(std::chrono::seconds(5))) {
    ::kill(-pid_, SIGKILL);
    wait(std::chrono::seconds(5));
  }
}

std::string Process::standard_error() const {
  std::ifstream in(stderr_path_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Xvfb writes the display number it chose to the descriptor given with -displayfd.
  xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"});
  // With the parent's write end closed, the read below sees end of file if Xvfb dies without
  // reporting a number, instead of blocking.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start: " + xvfb_->standard_error());
  name_ = ":" + number;
  // openbox is ready once it owns the window-manager selection of screen 0. One that ends before
  // that is started again, twice at most.
  auto ended = [](Process& p) { return p.wait(std::chrono::milliseconds(0)).has_value(); };
  for (int attempt = 0; attempt < 3 && !ended(*xvfb_); ++attempt) {
    // emplace destroys an earlier openbox first, which also kills one that is still running but
    // never became ready.
    window_manager_.emplace(std::vector<std::string>{"openbox"}, std::vector<std::string>{"DISPLAY=" + name_});
    for (int i = 0; i < 200 && !ended(*window_manager_) && !ended(*xvfb_); ++i) {
      // The pipeline's status is grep's, so 0 means the property names a window.
      Process probe({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}, {"DISPLAY=" + name_});
      if (probe.wait(std::chrono::seconds(5)) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  throw std::runtime_error("openbox did not start on " + name_ + ": " +
                           (window_manager_ ? window_manager_->standard_error() : "") +
                           (ended(*xvfb_) ? "; Xvfb ended: " + xvfb_->standard_error() : ""));
}

}  // namespace nakhlora::testing
