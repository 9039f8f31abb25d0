// The app protocol in WebView2: every request to the app origin is answered by the core, through
// WebResourceRequested with a filter on that origin; nothing of it reaches the network.
#pragma once

#include <memory>

#include "WebView2.h"
#include "core/protocol.hpp"
#include "platform/win32/com_handler.hpp"

namespace nakhlora::win32 {

class AppScheme {
 public:
  AppScheme(ICoreWebView2* view, ICoreWebView2Environment* environment, std::shared_ptr<const AppProtocol> protocol);
  ~AppScheme();
  AppScheme(const AppScheme&) = delete;
  AppScheme& operator=(const AppScheme&) = delete;

 private:
  ComPtr<ICoreWebView2> view_;
  EventRegistrationToken token_{};
};

}  // namespace nakhlora::win32
