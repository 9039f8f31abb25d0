// What the bridge asks of the window system, carried out with Win32 and WebView2 on the main
// thread: the one window "main" and its one web view "main".
#pragma once

#include <windows.h>

#include <string>

#include "WebView2.h"
#include "core/config.hpp"
#include "core/host_services.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/notifications.hpp"

namespace nakhlora::win32 {

// The object borrows the window and shares ownership of the controller and the view, so it must be
// gone before the host closes the controller. Calls are not locked and belong on the main thread,
// which owns the window.
class Win32HostServices final : public HostServices {
 public:
  Win32HostServices(HWND window, ICoreWebView2Controller* controller, const AppConfig& config,
                    std::string runtime_version);

  std::vector<std::string> window_labels() override;
  std::vector<WebviewInfo> webviews() override;
  WindowFacts window_facts(const std::string& window) override;
  HostError minimize(const std::string& window) override;
  HostError toggle_maximize(const std::string& window) override;
  HostError close(const std::string& window) override;
  HostError start_dragging(const std::string& window) override;
  HostError set_fullscreen(const std::string& window, bool fullscreen) override;
  // Positions and sizes here are physical pixels; each monitor carries its own scale factor for
  // turning them into logical ones.
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<Monitor> current_monitor(const std::string& window) override;
  std::optional<PhysicalPosition> cursor_position() override;
  WebviewBounds webview_bounds(const std::string& webview) override;
  HostError toggle_devtools(const std::string& webview) override;
  std::string host_version() override;
  std::optional<std::string> bundle_type() override;
  // The done callback is called exactly once, before this returns, with an empty error on success.
  void open_uri(const std::string& uri, std::function<void(HostError)> done) override;
  void notify(const NotificationRequest& request, std::function<void(HostError)> done) override;
  void notification_permission(std::function<void(PermissionState)> done) override;
  void request_notification_permission(std::function<void(PermissionState)> done) override;
  void run_callback(const std::string& webview, std::uint64_t callback, const nlohmann::json& argument) override;

 private:
  // Not owned: nothing in this class destroys it.
  HWND window_;
  ComPtr<ICoreWebView2Controller> controller_;
  // Fetched from controller_ in the constructor and used to post callbacks to the page.
  ComPtr<ICoreWebView2> view_;
  // Serves as the name of both the window and its web view.
  std::string label_;
  std::string runtime_version_;
  Notifications notifications_;
  // Where the window was before it went full screen.
  WINDOWPLACEMENT placement_{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
  // True exactly while placement_ holds the place to return to; only set_fullscreen changes it,
  // after the switch.
  bool fullscreen_ = false;
};

}  // namespace nakhlora::win32
