// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), the service every Linux desktop's notification server owns.
// Talking to it directly needs no registered GApplication and no extra library.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/host_services.hpp"

namespace nakhlora::gtk {

class DesktopNotifications {
 public:
  // `app_name` is shown as the sender; `desktop_entry` names the program's desktop entry (its
  // identifier), by which the server finds its icon and settings.
  DesktopNotifications(std::string app_name, std::string desktop_entry);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // `done` runs on the main thread with nothing or the reason it was not shown.
  void notify(const NotificationRequest& request, std::function<void(HostError)> done);

  // Granted while a notification server runs on the session bus or can be started there by the
  // bus; denied otherwise (no session bus, or nobody to show notifications). Desktop servers
  // have no per-program consent to ask for, so there is nothing to prompt.
  PermissionState permission();

 private:
  // The session bus, connected on first use. Null when there is none: this never starts one.
  GDBusConnection* bus();

  std::string app_name_;
  std::string desktop_entry_;
  GDBusConnection* bus_ = nullptr;
  bool bus_tried_ = false;
};

}  // namespace nakhlora::gtk
