// Whether this machine has a WebView2 runtime the program can start.
#pragma once

#include <optional>
#include <string>

namespace nakhlora::win32 {

// The runtime's version, or why there is none (with the system's text for the error).
struct RuntimeCheck {
  std::optional<std::string> version;
  std::string problem;
};
RuntimeCheck find_webview2_runtime();

}  // namespace nakhlora::win32
