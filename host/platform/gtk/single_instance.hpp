// One instance of the program per user: a second start brings the first one's window forward
// and ends. On the session bus the program's application id says who is first (GApplication);
// a lock on the folder that holds its data folder guards the saved history where the bus cannot.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace nakhlora::gtk {

class SingleInstance {
 public:
  enum class Role {
    first,   // this one runs: it is the only one
    second,  // another runs and was asked to come forward: this one ends
  };

  // Claims the program's place, or asks the one that holds it to come forward. note() says why
  // this start ends, for the one line it prints, when the first one could not be asked.
  SingleInstance(const std::string& application_id, const std::string& data_folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  const std::string& note() const { return note_; }
  // What the first does when a later start asks it to come forward (on the main loop).
  void on_activate(std::function<void()> activate);

 private:
  GApplication* app_ = nullptr;
  int lock_ = -1;
  Role role_ = Role::first;
  std::string note_;
  std::unique_ptr<std::function<void()>> activate_;
};

}  // namespace nakhlora::gtk
