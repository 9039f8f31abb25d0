// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), the service every Linux desktop's notification server owns.
// Talking to it directly needs no registered GApplication and no extra library.
//
// Nothing here blocks the main thread: the bus is connected in the background, and whether a
// server is there is kept current by watching its name.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/host_services.hpp"

namespace nakhlora::gtk {

class DesktopNotifications {
 public:
  // `app_name` is shown as the sender; `desktop_entry` names the program's desktop entry (its
  // identifier), by which the server finds its icon and settings. Starts connecting to the
  // session bus and watching for a server.
  DesktopNotifications(std::string app_name, std::string desktop_entry);
  // Answers whoever still waits: the program is closing.
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // `done` runs on the main thread with nothing or the reason it was not shown.
  void notify(const NotificationRequest& request, std::function<void(HostError)> done);

  // Granted while a notification server runs on the session bus or can be started there by the
  // bus; denied otherwise (no session bus, or nobody to show notifications). Desktop servers
  // have no per-program consent to ask for, so there is nothing to prompt. `done` runs on the
  // main thread, at once when the bus has been heard from, else once it has or a bus that
  // keeps silent for two seconds counts as none.
  void permission(std::function<void(PermissionState)> done);

 private:
  // Runs `then` once the bus and the facts about the server are known, or with false once the
  // bus has kept silent for too long.
  void when_ready(std::function<void(bool ready)> then);
  void settle();
  bool ready() const;
  PermissionState state() const;

  static void on_bus(GObject*, GAsyncResult* result, gpointer self) noexcept;
  static void on_activatable_names(GObject* bus, GAsyncResult* result, gpointer self) noexcept;
  static void on_server_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) noexcept;
  static void on_server_vanished(GDBusConnection*, const gchar*, gpointer self) noexcept;
  static gboolean on_silence(gpointer self) noexcept;

  std::string app_name_;
  std::string desktop_entry_;
  GCancellable* cancellable_;
  bool no_bus_ = false;                  // there is no session bus, or connecting failed
  GDBusConnection* bus_ = nullptr;
  guint watch_ = 0;
  std::optional<bool> server_running_;   // from the name watch
  std::optional<bool> server_activatable_;
  std::vector<std::function<void(bool)>> waiting_;
  guint silence_timer_ = 0;
};

}  // namespace nakhlora::gtk
