// Keeps the main web view on the app protocol: a navigation to any other address is cancelled,
// in the top document and in frames, and pages get no new windows (the link opener has already
// sent external links to the default browser).
#pragma once

#include "WebView2.h"
#include "platform/win32/com_handler.hpp"

namespace nakhlora::win32 {

class NavigationRules {
 public:
  explicit NavigationRules(ICoreWebView2* view);
  ~NavigationRules();
  NavigationRules(const NavigationRules&) = delete;
  NavigationRules& operator=(const NavigationRules&) = delete;

 private:
  ComPtr<ICoreWebView2> view_;
  EventRegistrationToken navigation_{}, frame_navigation_{}, new_window_{};
};

}  // namespace nakhlora::win32
