#include "platform/gtk/navigation.hpp"

#include <string_view>

#include "platform/glib/contained.hpp"
#include "platform/glib/owned_signal_data.hpp"
#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

namespace {

// about:blank and about:srcdoc hold nothing from elsewhere; every other address must be the
// app protocol's. Frames other than the top one are held to the same rule (the pages' policy
// allows no foreign frames anyway).
bool allowed_address(const char* uri, const std::string& app_origin) {
  if (uri == nullptr) return false;
  std::string_view address(uri);
  if (address == "about:blank" || address == "about:srcdoc") return true;
  return origin_of(uri) == app_origin;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) noexcept {
  const auto& app_origin = *static_cast<const std::string*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      bool allowed = false;
      contained("deciding a navigation", [&] { allowed = allowed_address(uri, app_origin); });
      if (allowed) return FALSE;  // WebKit's own handling, downloads included
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The link opener has already sent external links to the desktop; anything else that
      // asks for a window gets none.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// Pages cannot open windows: a request for one that got past the policy loads nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept { return nullptr; }

}  // namespace

void confine_navigation(WebKitWebView* view, const std::string& app_origin) {
  // The view may outlive the caller's string: the handler keeps a copy of its own.
  connect_owning(view, "decide-policy", G_CALLBACK(on_decide_policy), new std::string(app_origin));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace nakhlora::gtk
