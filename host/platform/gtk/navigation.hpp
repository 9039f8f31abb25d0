// What the main web view may load: the top-level document stays on the app protocol and
// nothing opens a second window.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace nakhlora::gtk {

// Keeps `view` on `app_origin`: navigations to any other address are dropped, and requests for
// a new window load nothing.
void confine_navigation(WebKitWebView* view, const std::string& app_origin);

}  // namespace nakhlora::gtk
