#include "platform/gtk/navigation.hpp"

#include <string_view>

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
                          gpointer data) {
  const auto& app_origin = *static_cast<const std::string*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (allowed_address(uri, app_origin)) return FALSE;  // WebKit's own handling, downloads included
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
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0755);
  std::string path = free_download_path(folder, suggested != nullptr ? suggested : "");
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void confine_navigation(WebKitWebView* view, const std::string& app_origin) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<std::string*>(&app_origin));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

void save_downloads_to_download_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

std::string free_download_path(const std::string& folder, const std::string& suggested) {
  gchar* base = g_path_get_basename(suggested.empty() ? "download" : suggested.c_str());
  std::string name = base;
  g_free(base);
  if (name == "." || name == "/" || name == "..") name = "download";
  // "setup.exe" -> "setup" + ".exe"; a leading dot is part of the name, not an extension.
  auto dot = name.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 0;; ++n) {
    std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    gchar* path = g_build_filename(folder.c_str(), candidate.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    if (!g_file_test(result.c_str(), G_FILE_TEST_EXISTS)) return result;
  }
}

}  // namespace nakhlora::gtk
