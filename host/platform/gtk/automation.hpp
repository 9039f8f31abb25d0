// WebDriver automation of the main web view, compiled into the test program app-automation
// only (NAKHLORA_AUTOMATION). WebKitWebDriver starts that program with --automation and talks to
// it through WebKit's remote inspector (WEBKIT_INSPECTOR_SERVER, set by the driver).
#pragma once

#ifdef NAKHLORA_AUTOMATION

#include <webkit2/webkit2.h>

#include <string_view>

namespace nakhlora::gtk {

// Lets a WebDriver session start on `context`; the session gets `view`, which must have been
// created controlled by automation, as its one browsing context.
void allow_automation(WebKitWebContext* context, WebKitWebView* view, std::string_view name, std::string_view version);

}  // namespace nakhlora::gtk

#endif
