// One instance of the program per user session: the first start holds a named mutex; a later one
// finds it held, asks the first one's window to come forward, and ends.
#pragma once

#include <windows.h>

#include <string>

namespace nakhlora::win32 {

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& identifier);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Another start holds the program's place: it was asked to come forward.
  bool second() const { return second_; }

 private:
  HANDLE mutex_ = nullptr;
  bool second_ = false;
};

}  // namespace nakhlora::win32
