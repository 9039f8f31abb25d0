#include "platform/gtk/downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

namespace {

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

// A download from the app protocol, answered and written on a worker thread.
struct BundleDownload {
  const AppProtocol* protocol;
  std::string uri;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

void save_from_bundle(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<BundleDownload*>(data);
  const std::string& origin = job->protocol->origin();
  Response response = job->protocol->answer({job->uri, origin});
  std::string path = request_path(job->uri, origin);
  auto reserved = reserve_download_file(download_folder(), path.substr(path.rfind('/') + 1));
  if (!reserved) {
    g_warning("cannot save the download of %s: the download folder is not writable", job->uri.c_str());
  } else {
    if (!write_all(reserved->fd, response.body.bytes())) {
      g_warning("cannot save the download of %s to %s", job->uri.c_str(), reserved->path.c_str());
    }
    close(reserved->fd);
  }
  g_task_return_boolean(task, TRUE);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  auto reserved = reserve_download_file(download_folder(), suggested != nullptr ? suggested : "");
  if (!reserved) {
    webkit_download_cancel(download);
    return TRUE;
  }
  close(reserved->fd);
  // The empty file is ours: WebKit may replace it, and nothing else.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, reserved->path.c_str());
  return TRUE;
}

// A download that fails leaves no empty placeholder behind.
void on_failed(WebKitDownload* download, GError*, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  GStatBuf info;
  if (destination != nullptr && g_stat(destination, &info) == 0 && info.st_size == 0) g_unlink(destination);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto* protocol = static_cast<const AppProtocol*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri != nullptr && !std::string_view(uri).starts_with("blob:") && origin_of(uri) == protocol->origin()) {
    auto* job = new BundleDownload{protocol, uri};
    webkit_download_cancel(download);
    GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
    g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<BundleDownload*>(p); });
    g_task_run_in_thread(task, save_from_bundle);
    g_object_unref(task);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void save_downloads(WebKitWebContext* context, const AppProtocol& protocol) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), const_cast<AppProtocol*>(&protocol));
}

std::optional<ReservedFile> reserve_download_file(const std::string& folder, const std::string& suggested) {
  gchar* base = g_path_get_basename(suggested.empty() ? "download" : suggested.c_str());
  std::string name = base;
  g_free(base);
  if (name == "." || name == ".." || name == G_DIR_SEPARATOR_S) name = "download";
  // "setup.exe" -> "setup" + ".exe"; a leading dot belongs to the name.
  auto dot = name.rfind('.');
  bool has_extension = dot != std::string::npos && dot != 0;
  std::string stem = has_extension ? name.substr(0, dot) : name;
  std::string extension = has_extension ? name.substr(dot) : "";
  g_mkdir_with_parents(folder.c_str(), 0755);
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension;
    gchar* path = g_build_filename(folder.c_str(), candidate.c_str(), nullptr);
    std::string full = path;
    g_free(path);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return ReservedFile{fd, full};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace nakhlora::gtk
