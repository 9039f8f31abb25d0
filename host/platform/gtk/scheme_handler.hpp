// Serves the app protocol to WebKit: each request is answered on a worker thread and finished
// on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "core/protocol.hpp"
#include "platform/glib/workers.hpp"

namespace nakhlora::gtk {

inline constexpr const char* app_scheme = "nakhlora";
inline constexpr const char* app_origin = "nakhlora://app";

// Registers the scheme on `context`, answering on `workers`, which must outlive the context's
// main loop; each request in flight holds `protocol`.
void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const AppProtocol> protocol,
                         WorkerGroup& workers);

}  // namespace nakhlora::gtk
