/*
 * Creates the frameless main window and handles its messages. create_main_window allocates a
 * WindowState and passes it through window creation; the window procedure stores it in the
 * window's user data, reads it for sizing and hit tests, and frees it on WM_DESTROY. Size changes
 * and destruction are passed on through the caller's MainWindowEvents. Other helpers let a later
 * start find this window and ask it to come forward.
 */
#include "platform/win32/main_window.hpp"

#include <dwmapi.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

constexpr wchar_t window_class[] = L"NakhloraMainWindow";

struct WindowState {
  // Not owned: the caller's events object must outlive the window.
  MainWindowEvents* events;
  int min_width;   // logical pixels
  int min_height;
  bool resizable;
};

// Adding 0.5 before the cut rounds to the nearest pixel for sizes of zero or more: 375 at scale
// 1.5 is 562.5 and gives 563.
int scaled(int logical, double scale) { return static_cast<int>(logical * scale + 0.5); }

// Without the standard frame the edges are found by hand: a band of the system's resize-border
// width inside the window.
LRESULT hit_test(HWND window, LPARAM position, bool resizable) {
  if (!resizable || IsZoomed(window)) return HTCLIENT;
  // The casts to short keep the sign, since a monitor left of or above the primary has negative
  // coordinates: a low word of 0xFFF6 is -10, not 65526.
  POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  RECT rect;
  GetWindowRect(window, &rect);
  const UINT dpi = GetDpiForWindow(window);
  const int border = GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  // The right and bottom of a window rectangle lie just outside it. With left 100, right 900 and a
  // border of 8, the bands are x 100 to 107 and 892 to 899.
  const bool left = point.x < rect.left + border, right = point.x >= rect.right - border;
  const bool top = point.y < rect.top + border, bottom = point.y >= rect.bottom - border;
  // Corners are tested first, because a corner point also satisfies both of its edges.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // This is null before WM_NCCREATE stores it and after WM_DESTROY clears it. Messages such as
  // WM_GETMINMAXINFO can arrive that early, hence the null checks below.
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Registration returns 0 on failure, which equals WM_NULL, so the second test keeps that message
  // from raising the window.
  if (message == come_forward_message() && message != 0) {
    // The later start let this program take the foreground before it asked.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return 0;
  }
  switch (message) {
    case WM_NCCREATE: {
      auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
      // Leaves the switch for DefWindowProcW, whose result lets creation go on.
      break;
    }
    case WM_NCCALCSIZE:
      // The whole window is content; a maximised one keeps inside its monitor's work area.
      if (wparam == TRUE) {
        if (IsZoomed(window)) {
          auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
          MONITORINFO info{sizeof info, {}, {}, 0};
          GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
          // A maximised window's rectangle reaches past the monitor by its frame, which would cut
          // off the content's edges.
          params->rgrc[0] = info.rcWork;
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (state != nullptr) return hit_test(window, lparam, state->resizable);
      break;
    case WM_GETMINMAXINFO:
      if (state != nullptr) {
        // Read each time, because the limits are in physical pixels and the window may have moved
        // to a monitor with another scale.
        const double scale = window_scale(window);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = {scaled(state->min_width, scale), scaled(state->min_height, scale)};
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The system's rectangle is already sized for the new DPI, so it is used without scaling.
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (state != nullptr && state->events->resized) {
        RECT client;
        GetClientRect(window, &client);
        state->events->resized(client);
      }
      return 0;
    case WM_DESTROY:
      // Called while the state still exists, as the callback is reached through it.
      if (state != nullptr && state->events->destroyed) state->events->destroyed();
      delete state;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND find_main_window() { return FindWindowW(window_class, nullptr); }

// Every process that registers the same string in a session gets the same number, so two running
// copies agree on it.
UINT come_forward_message() {
  static const UINT message = RegisterWindowMessageW(L"com.nakhlora.ai.come-forward");
  return message;
}

COLORREF window_colour(std::string_view hex) {
  if (hex.size() != 7 || hex.front() != '#') return RGB(0, 0, 0);
  // "#1a2b3c" becomes 0x1a2b3c and then RGB(26, 43, 60). COLORREF keeps red in the lowest byte, so
  // the parsed number cannot be used directly.
  const auto value = std::stoul(std::string(hex.substr(1)), nullptr, 16);
  return RGB((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

double window_scale(HWND window) { return GetDpiForWindow(window) / 96.0; }

// Returns null when the class or the window cannot be created. The style lacks WS_VISIBLE, so the
// window starts hidden.
HWND create_main_window(const WindowConfig& config, HINSTANCE instance, MainWindowEvents& events) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(32512));
  type.hIconSm = type.hIcon;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // What shows until the page paints.
  type.hbrBackground = CreateSolidBrush(window_colour(config.background));
  type.lpszClassName = window_class;
  // Registered once for the process; a later window reuses it.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  // The primary monitor's scale and work area place the window before it exists.
  const POINT origin{0, 0};
  HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{sizeof info, {}, {}, 0};
  GetMonitorInfoW(monitor, &info);
  const double scale = GetDpiForSystem() / 96.0;
  const int width = scaled(config.width, scale), height = scaled(config.height, scale);
  const RECT& work = info.rcWork;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (config.centered) {
    // A work area from 0 to 1920 and a width of 1000 give x = 460. Adding the work area's own left
    // and top allows for a taskbar on those sides.
    x = work.left + (work.right - work.left - width) / 2;
    y = work.top + (work.bottom - work.top - height) / 2;
  }
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!config.resizable) style &= ~WS_THICKFRAME;
  if (!config.maximizable) style &= ~WS_MAXIMIZEBOX;
  if (!config.minimizable) style &= ~WS_MINIMIZEBOX;
  auto* state = new WindowState{&events, config.min_width, config.min_height, config.resizable};
  HWND window = CreateWindowExW(0, window_class, to_wide(config.title).c_str(), style, x, y, width, height, nullptr,
                                nullptr, instance, state);
  if (window == nullptr) {
    delete state;
    return nullptr;
  }
  // A one-pixel sliver of the frame kept in the content area gives the window the system shadow.
  const MARGINS shadow{0, 0, config.shadow ? 1 : 0, 0};
  DwmExtendFrameIntoClientArea(window, &shadow);
  // Creation sends WM_NCCALCSIZE with a false `wparam`, which keeps the standard frame.
  // SWP_FRAMECHANGED has it sent again with TRUE, and that removes the frame.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  if (!config.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  return window;
}

}  // namespace nakhlora::win32
