// Child processes for the tests that run the real programs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nakhlora::testing {

class Process {
 public:
  // Starts `argv` with the current environment plus `env` ("NAME=value"; "NAME=" removes NAME).
  // Standard error goes to a file the test can read.
  Process(std::vector<std::string> argv, std::vector<std::string> env = {});
  ~Process();  // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status, or nothing if it still runs after `timeout`. -signal when killed.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill();
  std::string standard_error() const;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::optional<int> status_;
  std::string stderr_path_;
};

// Xvfb with openbox on a free display number, for as long as the object lives.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1600, int height = 1000);
  const std::string& name() const { return name_; }  // ":N"

 private:
  std::string name_;
  std::optional<Process> xvfb_;
  std::optional<Process> window_manager_;
};

}  // namespace nakhlora::testing
