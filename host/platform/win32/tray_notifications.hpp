// Desktop notifications as the notification area's balloons: the way out where Windows shows no
// toasts of the program's own (Windows 10 and 11 draw the balloon as a toast of the process).
#pragma once

#include <windows.h>

#include <string>

#include "core/host_services.hpp"

namespace nakhlora::win32 {

class TrayNotifications {
 public:
  TrayNotifications(HWND window, std::string tip);
  ~TrayNotifications();
  TrayNotifications(const TrayNotifications&) = delete;
  TrayNotifications& operator=(const TrayNotifications&) = delete;

  HostError notify(const NotificationRequest& request);

 private:
  HWND window_;
  std::string tip_;
  bool added_ = false;
};

}  // namespace nakhlora::win32
