// What the bridge needs the window system to carry out. The platform implements it; the bridge
// calls it on the main thread only, after the caller was allowed and the arguments checked,
// with window and web-view labels that name existing ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nakhlora {

// Empty on success; otherwise the text the page's promise is rejected with.
using HostError = std::optional<std::string>;

// Geometry is in physical pixels, as the pages receive it.
struct PhysicalSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct PhysicalPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 1.0;
  PhysicalSize work_area_size;  // the part not taken by panels and docks
  PhysicalPosition work_area_position;
};

enum class Theme { light, dark };

// Everything the window family's reading operations answer, read in one go.
struct WindowFacts {
  PhysicalSize inner_size;   // the content area
  PhysicalSize outer_size;   // including any frame
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  double scale_factor = 1.0;
  std::string title;
  std::optional<Theme> theme;  // empty when the desktop does not say
  bool focused = false;
  bool visible = false;
  bool decorated = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  bool enabled = false;
  bool always_on_top = false;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
};

struct WebviewInfo {
  std::string label;
  std::string window_label;
};

struct WebviewBounds {
  PhysicalPosition position;  // relative to its window's content area
  PhysicalSize size;
};

enum class PermissionState { granted, denied, prompt, prompt_with_rationale };

struct NotificationRequest {
  std::string title;
  std::optional<std::string> body;
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Windows and web views that exist now.
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::vector<WebviewInfo> webviews() = 0;

  virtual WindowFacts window_facts(const std::string& window) = 0;
  virtual HostError minimize(const std::string& window) = 0;
  // Maximises the window, or restores it when it is maximised.
  virtual HostError toggle_maximize(const std::string& window) = 0;
  virtual HostError close(const std::string& window) = 0;
  // A system move that follows the pointer while the last pressed button stays down.
  virtual HostError start_dragging(const std::string& window) = 0;
  virtual HostError set_fullscreen(const std::string& window, bool fullscreen) = 0;

  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  // The monitor that shows most of the window.
  virtual std::optional<Monitor> current_monitor(const std::string& window) = 0;
  virtual std::optional<PhysicalPosition> cursor_position() = 0;

  virtual WebviewBounds webview_bounds(const std::string& webview) = 0;
  virtual HostError toggle_devtools(const std::string& webview) = 0;

  // Version of the host runtime, and how the program was installed ("deb", "appimage", ...;
  // empty when it was not installed from a package).
  virtual std::string host_version() = 0;
  virtual std::optional<std::string> bundle_type() = 0;

  // Hands an address the bridge already checked to the desktop's default handler. `done` is
  // called exactly once, on the main thread, possibly after this returns.
  virtual void open_uri(const std::string& uri, std::function<void(HostError)> done) = 0;

  // Shows a desktop notification under the application identifier; `done` as above.
  virtual void notify(const NotificationRequest& request, std::function<void(HostError)> done) = 0;
  // Whether notifications can be shown; `done` as above.
  virtual void notification_permission(std::function<void(PermissionState)> done) = 0;
  // May ask the user; `done` as above.
  virtual void request_notification_permission(std::function<void(PermissionState)> done) = 0;

  // Runs the page callback the page registered under `callback` in that web view's current
  // document, with `argument` as its one argument.
  virtual void run_callback(const std::string& webview, std::uint64_t callback,
                            const nlohmann::json& argument) = 0;
};

}  // namespace nakhlora
