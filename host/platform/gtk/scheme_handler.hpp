// Serves the app protocol to WebKit: each request is answered on a worker thread and finished
// on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include "core/protocol.hpp"

namespace nakhlora::gtk {

inline constexpr const char* app_scheme = "nakhlora";
inline constexpr const char* app_origin = "nakhlora://app";

// Registers the scheme on `context`; `protocol` must outlive it.
void register_app_scheme(WebKitWebContext* context, const AppProtocol& protocol);

}  // namespace nakhlora::gtk
