// What the main web view may load: the top-level document stays on the app protocol, nothing
// opens a second window, and downloads land in the user's download folder.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace nakhlora::gtk {

// Keeps `view` on `app_origin`: navigations to any other address are dropped, and requests for
// a new window load nothing. `app_origin` must outlive the view.
void confine_navigation(WebKitWebView* view, const std::string& app_origin);

// Saves the downloads of `context` into the user's download folder (the home folder when the
// desktop names none) under the suggested name, choosing "name (1).ext" and so on rather than
// overwriting a file.
void save_downloads_to_download_folder(WebKitWebContext* context);

// The path a download suggested as `suggested` goes to in `folder`: the first of "name.ext",
// "name (1).ext", "name (2).ext", ... that does not exist yet. Path separators in the
// suggestion are not honoured.
std::string free_download_path(const std::string& folder, const std::string& suggested);

}  // namespace nakhlora::gtk
