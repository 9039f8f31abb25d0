/*
 * Answers the bridge's window, monitor, web view and desktop requests with direct Win32 and
 * WebView2 calls on one window and one controller. The window and web view names passed in are
 * ignored, since there is one of each. Requests that take a done callback call it before they
 * return, so callers must be ready for the answer during the call itself. Full screen is the one
 * state kept here between calls; the other window facts are read afresh or are constants.
 */
#include "platform/win32/win32_host_services.hpp"

#include <shellapi.h>
#include <shellscalingapi.h>

#include "platform/win32/channel_messages.hpp"
#include "platform/win32/webview2_runtime.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

PhysicalPosition position_of(const RECT& rect) { return {rect.left, rect.top}; }
PhysicalSize size_of(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// Builds the bridge's description of one monitor, in physical pixels. The work area is the
// monitor's rectangle without the taskbar, and the position can be negative for a monitor left of
// or above the primary one.
Monitor monitor_of(HMONITOR handle) {
  // GetMonitorInfoW fills in the device name only when cbSize announces the larger EX structure.
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(handle, &info);
  // These defaults give a scale of 1 if the DPI query fails and leaves them untouched.
  UINT dpi_x = 96, dpi_y = 96;
  GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y);
  Monitor monitor;
  monitor.name = to_utf8(info.szDevice);
  monitor.position = position_of(info.rcMonitor);
  monitor.size = size_of(info.rcMonitor);
  monitor.work_area_position = position_of(info.rcWork);
  monitor.work_area_size = size_of(info.rcWork);
  // 96 dpi is scale 1, so 144 dpi gives 1.5. The divisor is a double to keep the fraction.
  monitor.scale_factor = dpi_x / 96.0;
  return monitor;
}

// Reads the user's light or dark choice for apps from the registry. A missing value, or one that
// is not a DWORD, gives no theme rather than a guess.
std::optional<Theme> system_theme() {
  DWORD light = 1, size = sizeof light;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return light != 0 ? Theme::light : Theme::dark;
}

}  // namespace

// Takes its own share of the controller and gets the web view from it, so the controller must be
// fully created by now. The window is only borrowed.
Win32HostServices::Win32HostServices(HWND window, ICoreWebView2Controller* controller, const AppConfig& config,
                                     std::string runtime_version)
    : window_(window),
      controller_(share(controller)),
      label_(config.main_window.label),
      runtime_version_(std::move(runtime_version)),
      notifications_(window, std::string(config.product_name), to_wide(config.identifier)) {
  controller->get_CoreWebView2(view_.put());
}

std::vector<std::string> Win32HostServices::window_labels() { return {label_}; }

std::vector<WebviewInfo> Win32HostServices::webviews() { return {{label_, label_}}; }

WindowFacts Win32HostServices::window_facts(const std::string&) {
  WindowFacts facts;
  RECT outer, client;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  // The client area's corner is (0, 0) in its own coordinates; ClientToScreen turns it into the
  // screen position that inner_position reports.
  POINT client_origin{0, 0};
  ClientToScreen(window_, &client_origin);
  facts.outer_position = position_of(outer);
  facts.outer_size = size_of(outer);
  facts.inner_position = {client_origin.x, client_origin.y};
  facts.inner_size = size_of(client);
  facts.scale_factor = GetDpiForWindow(window_) / 96.0;
  const int length = GetWindowTextLengthW(window_);
  // One extra character leaves room for the terminator GetWindowTextW writes; the resize below
  // drops it again. An empty title needs a buffer of 1 and ends as an empty string.
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window_, title.data(), length + 1);
  title.resize(static_cast<std::size_t>(length));
  facts.title = to_utf8(title);
  facts.theme = system_theme();
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  facts.focused = GetForegroundWindow() == window_;
  facts.visible = IsWindowVisible(window_) != FALSE;
  facts.decorated = false;
  facts.resizable = (style & WS_THICKFRAME) != 0;
  facts.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  facts.minimizable = (style & WS_MINIMIZEBOX) != 0;
  facts.closable = true;
  facts.enabled = IsWindowEnabled(window_) != FALSE;
  facts.always_on_top = (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  facts.fullscreen = fullscreen_;
  facts.minimized = IsIconic(window_) != FALSE;
  facts.maximized = IsZoomed(window_) != FALSE;
  return facts;
}

HostError Win32HostServices::minimize(const std::string&) {
  ShowWindow(window_, SW_MINIMIZE);
  return std::nullopt;
}

HostError Win32HostServices::toggle_maximize(const std::string&) {
  ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
  return std::nullopt;
}

HostError Win32HostServices::close(const std::string&) {
  // Posted rather than sent, so this method returns to its caller before the window handles the
  // close.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  return std::nullopt;
}

HostError Win32HostServices::start_dragging(const std::string&) {
  // The press went to the web view's own window: the system's move loop takes over from there.
  ReleaseCapture();
  // Posted as well: the move loop runs until the button is released, and sending the message would
  // hold this call for the whole drag.
  PostMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  return std::nullopt;
}

// Switches by taking the frame styles off and covering the monitor, then puts both the styles and
// the saved placement back.
HostError Win32HostServices::set_fullscreen(const std::string&, bool fullscreen) {
  // Asking for the current state must do nothing: a second switch to full screen would overwrite
  // placement_ with the full-screen rectangle and lose the place to return to.
  if (fullscreen == fullscreen_) return std::nullopt;
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  if (fullscreen) {
    // Saved before the style and size change, and it keeps the normal rectangle along with the
    // maximized state.
    GetWindowPlacement(window_, &placement_);
    MONITORINFO info{sizeof info, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info);
    SetWindowLongPtrW(window_, GWL_STYLE, style & ~WS_OVERLAPPEDWINDOW);
    // The whole monitor, not its work area, so the window covers the taskbar too.
    const RECT& r = info.rcMonitor;
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(window_, &placement_);
    // Moves and resizes nothing; SWP_FRAMECHANGED makes Windows work out the frame again after the
    // style change.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  fullscreen_ = fullscreen;
  return std::nullopt;
}

std::vector<Monitor> Win32HostServices::monitors() {
  std::vector<Monitor> found;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
        // The callback must be a plain function pointer and so cannot capture; the vector travels
        // through the LPARAM. Its address stays valid because EnumDisplayMonitors returns only
        // after the last callback.
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(monitor_of(handle));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::optional<Monitor> Win32HostServices::primary_monitor() {
  // The primary monitor's top-left corner is the origin of the virtual screen, so this point lies
  // on it.
  return monitor_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<Monitor> Win32HostServices::current_monitor(const std::string&) {
  return monitor_of(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

std::optional<PhysicalPosition> Win32HostServices::cursor_position() {
  POINT point;
  if (!GetCursorPos(&point)) return std::nullopt;
  return PhysicalPosition{point.x, point.y};
}

WebviewBounds Win32HostServices::webview_bounds(const std::string&) {
  RECT bounds{};
  controller_->get_Bounds(&bounds);
  return {position_of(bounds), size_of(bounds)};
}

HostError Win32HostServices::toggle_devtools(const std::string&) {
  // The web view is made without developer tools, so there is none to show.
  return "the developer tools are not available in this program";
}

std::string Win32HostServices::host_version() { return "WebView2 " + runtime_version_; }

std::optional<std::string> Win32HostServices::bundle_type() { return std::nullopt; }

void Win32HostServices::open_uri(const std::string& uri, std::function<void(HostError)> done) {
  // ShellExecuteW answers with a number above 32 when the default handler took the address.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(window_, L"open", to_wide(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // The number goes into the message: 31, for instance, means that no program is associated with
  // the address.
  done(result > 32 ? HostError() : HostError("no program opens this address (" + std::to_string(result) + ")"));
}

void Win32HostServices::notify(const NotificationRequest& request, std::function<void(HostError)> done) {
  done(notifications_.notify(request));
}

// Reports granted without asking the user, as does the request below, so a page sees no difference
// between checking and requesting.
void Win32HostServices::notification_permission(std::function<void(PermissionState)> done) {
  done(PermissionState::granted);
}

void Win32HostServices::request_notification_permission(std::function<void(PermissionState)> done) {
  done(PermissionState::granted);
}

void Win32HostServices::run_callback(const std::string&, std::uint64_t callback, const nlohmann::json& argument) {
  // The channel script hands it to the bridge's hidden member (scripts/webview2_channel.js).
  view_->PostWebMessageAsJson(to_wide(channel_callback(callback, argument)).c_str());
}

}  // namespace nakhlora::win32
