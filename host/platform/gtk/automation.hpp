// WebDriver automation of the main web view, compiled into the test program app-automation
// only (NAKHLORA_AUTOMATION). WebKitWebDriver starts that program with --automation and talks to
// it through WebKit's remote inspector (WEBKIT_INSPECTOR_SERVER, set by the driver).
#pragma once

#ifdef NAKHLORA_AUTOMATION

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "platform/glib/model_client.hpp"

namespace nakhlora::gtk {

// Lets WebDriver sessions start on `context` for as long as it lives; each session gets `view`,
// which must have been created controlled by automation, as its one browsing context. The web
// context may outlive the program's last reference to it (what WebKit still runs holds it), so
// this object, not the context, owns what the sessions are told.
class Automation {
 public:
  Automation(WebKitWebContext* context, WebKitWebView* view, std::string_view name, std::string_view version);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  struct Target;

 private:
  WebKitWebContext* context_;
  std::unique_ptr<Target> target_;
  gulong started_handler_ = 0;
};

// The model client's limits, with a model list's wait as NAKHLORA_AUTOMATION_LIST_WAIT_S names it
// (whole seconds): a test holds a bridge answer longer than the shipped limit allows.
ModelClientOptions automation_model_options();

}  // namespace nakhlora::gtk

#endif
