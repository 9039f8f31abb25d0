// The app protocol's origin in WebView2: an http origin whose host name the program fixes. Names
// under "localhost" never leave the machine, and Chromium counts them as secure contexts, which the
// clipboard needs; the web view answers every request to it through the program, never the network.
#pragma once

#include <string>
#include <string_view>

namespace nakhlora::win32 {

inline constexpr std::string_view app_origin = "http://nakhlora.localhost";

// "scheme://host[:port]" of an address; empty when it has no host.
std::string origin_of(std::string_view uri);

}  // namespace nakhlora::win32
