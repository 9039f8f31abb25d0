// What the bridge asks of the window system, carried out with GTK on the main thread: the one
// window "main" and its one web view "main".
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "core/config.hpp"
#include "core/host_services.hpp"
#include "platform/gtk/desktop_notifications.hpp"
#include "platform/gtk/move_drag.hpp"

namespace nakhlora::gtk {

class GtkHostServices final : public HostServices {
 public:
  // Watches the web view's presses (a move drag needs the press that started it). Keeps a
  // reference to `window` and `view`.
  GtkHostServices(GtkWindow* window, WebKitWebView* view, const AppConfig& config);
  ~GtkHostServices() override;
  // The press callback gets the object as a raw pointer, so the object has to stay at one address,
  // and a copy would share its single handler id.
  GtkHostServices(const GtkHostServices&) = delete;
  GtkHostServices& operator=(const GtkHostServices&) = delete;

  std::vector<std::string> window_labels() override;
  std::vector<WebviewInfo> webviews() override;

  WindowFacts window_facts(const std::string& window) override;
  HostError minimize(const std::string& window) override;
  HostError toggle_maximize(const std::string& window) override;
  HostError close(const std::string& window) override;
  HostError start_dragging(const std::string& window) override;
  HostError set_fullscreen(const std::string& window, bool fullscreen) override;

  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<Monitor> current_monitor(const std::string& window) override;
  std::optional<PhysicalPosition> cursor_position() override;

  WebviewBounds webview_bounds(const std::string& webview) override;
  HostError toggle_devtools(const std::string& webview) override;

  std::string host_version() override;
  std::optional<std::string> bundle_type() override;

  // The outcome comes through `done`, not as a return value, so the answer may arrive after the
  // call has returned.
  void open_uri(const std::string& uri, std::function<void(HostError)> done) override;

  void notify(const NotificationRequest& request, std::function<void(HostError)> done) override;
  void notification_permission(std::function<void(PermissionState)> done) override;
  void request_notification_permission(std::function<void(PermissionState)> done) override;

  void run_callback(const std::string& webview, std::uint64_t callback, const nlohmann::json& argument) override;

 private:
  GdkWindowState window_state() const;
  int scale_factor() const;

  GtkWindow* window_;
  WebKitWebView* view_;
  const WindowConfig& config_;
  std::string window_label_;
  std::string webview_label_;
  MoveDrag move_drag_;
  DesktopNotifications notifications_;
};

}  // namespace nakhlora::gtk
