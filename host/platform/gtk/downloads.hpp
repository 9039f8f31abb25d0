// Downloads of the web view (the installer link, the export file): saved in the user's download
// folder under their own name, never over an existing file (see core/download_files.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bundle_saves.hpp"
#include "core/protocol.hpp"
#include "platform/glib/workers.hpp"

namespace nakhlora::gtk {

// How a download the user asked for ended: saved as `file` in `folder`, or not, and why.
// The desktop's download folder (see download_folder).
std::string user_download_folder();

struct DownloadEnd {
  std::string file;  // the name it was saved under, or the one asked for
  std::string folder;
  bool saved = false;
  std::string reason;  // why it was not saved
};
using DownloadReport = std::function<void(const DownloadEnd&)>;

class Downloads {
 public:
  // Handles every download of `context`. WebKit fetches downloads in its network process, which
  // cannot reach the app protocol: those the host answers from `protocol` itself, on `workers`,
  // one save of a file at a time. How each download ended goes to the log.
  Downloads(WebKitWebContext* context, std::shared_ptr<const AppProtocol> protocol, WorkerGroup& workers);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Cancels the downloads WebKit is running and waits until it has let go of them; their
  // unfinished files are removed. (Bundle downloads belong to the worker group: draining it
  // stops them.)
  void cancel_all();

  // Where each download's end is told, besides the log (main loop); an empty one tells no one.
  // Downloads the program itself cancels, when it closes, are not told.
  void report_to(DownloadReport report);

 private:
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept;
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self) noexcept;
  static void on_failed(WebKitDownload* download, GError*, gpointer self) noexcept;
  static void on_finished(WebKitDownload* download, gpointer self) noexcept;

  void save_from_bundle(std::string uri);
  void track(WebKitDownload* download);
  void tell(const DownloadEnd& end) const;

  WebKitWebContext* context_;
  std::shared_ptr<const AppProtocol> protocol_;
  WorkerGroup& workers_;
  gulong started_handler_ = 0;
  std::vector<WebKitDownload*> running_;  // the ones WebKit runs, each with a reference
  std::shared_ptr<BundleSaves> saves_;     // the bundle files being saved
  // Shared with the saves on workers, whose end may come after this object is gone.
  std::shared_ptr<DownloadReport> report_ = std::make_shared<DownloadReport>();
};

}  // namespace nakhlora::gtk
