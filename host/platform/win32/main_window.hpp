// The main window: frameless (the pages draw their own title bar) with the system's shadow and
// resize edges, centred on the primary monitor's work area, at least the configured minimum in
// logical pixels, which the monitor's scale turns into physical ones.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "core/config.hpp"

namespace nakhlora::win32 {

struct MainWindowEvents {
  std::function<void(const RECT& client)> resized;  // the content area changed size
  std::function<void()> destroyed;                  // the window is gone: the loop may end
};

// Nothing (nullptr) when the window cannot be made. `events` must outlive the window.
HWND create_main_window(const WindowConfig& config, HINSTANCE instance, MainWindowEvents& events);

// The main window of a program that runs already, or nullptr.
HWND find_main_window();

// The message a later start sends the main window to bring it forward (registered: the same
// number in every program that asks for it by name).
UINT come_forward_message();

// A "#rrggbb" colour; black for any other text.
COLORREF window_colour(std::string_view hex);

// The window's scale: its monitor's DPI over 96.
double window_scale(HWND window);

}  // namespace nakhlora::win32
