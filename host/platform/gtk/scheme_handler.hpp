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

// What the scheme's requests are answered from: `protocol`, which each request in flight holds,
// on `workers`, which must outlive the main loop.
struct AppScheme {
  std::shared_ptr<const AppProtocol> protocol;
  WorkerGroup& workers;
};

// Registers the scheme on `context`. WebKit keeps a pointer to `scheme` and has no way to forget
// a scheme; the context may also outlive its owner's last reference, held by what WebKit still
// runs. So the caller keeps `scheme` until no main-loop iteration can bring another request.
void register_app_scheme(WebKitWebContext* context, AppScheme& scheme);

}  // namespace nakhlora::gtk
