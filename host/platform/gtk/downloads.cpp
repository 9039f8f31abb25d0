#include "platform/gtk/downloads.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/download_files.hpp"
#include "platform/glib/contained.hpp"
#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

std::string user_download_folder() {
  return download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
}

namespace {

// Set on a download that failed, whose "finished" then reports nothing.
constexpr const char* failed_key = "nakhlora-download-failed";

void tell_to(const DownloadReport& report, const DownloadEnd& end) {
  if (report) contained("telling how a download ended", [&] { report(end); });
}

// The last part of a path or of a file: address.
std::string base_name(const std::string& where) {
  gchar* path = g_str_has_prefix(where.c_str(), "file://") ? g_filename_from_uri(where.c_str(), nullptr, nullptr) : nullptr;
  gchar* name = g_path_get_basename(path != nullptr ? path : where.c_str());
  std::string out = name;
  g_free(name);
  g_free(path);
  return out;
}

// In pieces, so that a cancelled download stops soon. Nothing when all was written, else why not.
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes, GCancellable* cancellable) {
  constexpr std::size_t piece = 1 << 20;
  while (!bytes.empty()) {
    if (g_cancellable_is_cancelled(cancellable)) return "the program is closing";
    ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), piece));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return g_strerror(errno);
    if (written == 0) return "nothing more could be written";
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// Answered and written on a worker; an unfinished file does not stay behind. Nothing when the
// program cancelled it.
std::optional<DownloadEnd> save(const AppProtocol& protocol, const std::string& uri, const std::string& folder,
                                const std::string& name, GCancellable* cancellable) {
  Response response = protocol.answer({uri, protocol.origin()});
  if (g_cancellable_is_cancelled(cancellable)) return std::nullopt;
  auto reserved = reserve_download_file(folder, name);
  if (auto* error = std::get_if<std::string>(&reserved)) {
    g_warning("cannot save the download of %s: %s", uri.c_str(), error->c_str());
    return DownloadEnd{name, folder, false, *error};
  }
  const auto& file = std::get<ReservedFile>(reserved);
  std::optional<std::string> failure = write_all(file.fd, response.body.bytes(), cancellable);
  close(file.fd);
  if (failure) {
    g_unlink(file.path.c_str());
    g_warning("the download of %s was not saved as %s: %s", uri.c_str(), file.path.c_str(), failure->c_str());
    if (g_cancellable_is_cancelled(cancellable)) return std::nullopt;
    return DownloadEnd{name, folder, false, *failure};
  }
  g_message("saved %s", file.path.c_str());
  return DownloadEnd{base_name(file.path), folder, true, {}};
}

}  // namespace

Downloads::Downloads(WebKitWebContext* context, std::shared_ptr<const AppProtocol> protocol, WorkerGroup& workers)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
      protocol_(std::move(protocol)),
      workers_(workers),
      saves_(std::make_shared<BundleSaves>()) {
  started_handler_ = g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
}

Downloads::~Downloads() {
  g_signal_handler_disconnect(context_, started_handler_);
  for (WebKitDownload* download : running_) {
    g_signal_handlers_disconnect_by_data(download, this);
    g_object_unref(download);
  }
  g_object_unref(context_);
}

void Downloads::cancel_all() {
  if (running_.empty()) return;
  for (WebKitDownload* download : std::vector(running_)) webkit_download_cancel(download);
  // WebKit reports each one finished once its network process has stopped it; a network process
  // that is gone reports nothing, hence the time limit.
  bool expired = false;
  const guint timer = g_timeout_add_seconds(
      5,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!running_.empty() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
}

void Downloads::report_to(DownloadReport report) { *report_ = std::move(report); }

void Downloads::tell(const DownloadEnd& end) const { tell_to(*report_, end); }

void Downloads::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) noexcept {
  auto* self = static_cast<Downloads*>(data);
  const bool handled = contained("starting a download", [self, download] {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (uri != nullptr && !std::string_view(uri).starts_with("blob:") && origin_of(uri) == self->protocol_->origin()) {
      webkit_download_cancel(download);
      self->save_from_bundle(uri);
    } else {
      self->track(download);
    }
  });
  if (!handled) webkit_download_cancel(download);
}

void Downloads::save_from_bundle(std::string uri) {
  // The file is named after the address; an address that names no file would otherwise be
  // answered with the chat page, saved under the name asked for.
  auto name = download_file_name(request_path(uri, protocol_->origin()));
  if (!name) {
    g_warning("not saving the download of %s: the name is empty or hidden", uri.c_str());
    tell({base_name(request_path(uri, protocol_->origin())), user_download_folder(), false, "the name is empty or hidden"});
    return;
  }
  if (!protocol_->names_file(uri)) {
    g_warning("not saving the download of %s: there is no such file", uri.c_str());
    tell({*name, user_download_folder(), false, "there is no such file"});
    return;
  }
  std::string path = request_path(uri, protocol_->origin());
  if (!saves_->begin(path)) {
    g_message("not saving %s again: it is still being saved", name->c_str());
    return;
  }
  try {
    auto end = std::make_shared<std::optional<DownloadEnd>>();
    workers_.run(
        [protocol = protocol_, uri, folder = user_download_folder(), name = *name, end](GCancellable* cancellable) {
          *end = save(*protocol, uri, folder, name, cancellable);
        },
        // Shared, so that a save that ends after this object is gone has a list to leave.
        [saves = saves_, report = report_, path, end](WorkerGroup::Outcome) {
          saves->end(path);
          if (*end) tell_to(*report, **end);
        });
  } catch (...) {
    saves_->end(path);
    throw;
  }
}

void Downloads::track(WebKitDownload* download) {
  running_.reserve(running_.size() + 1);  // nothing after the reference below may throw
  running_.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) noexcept {
  auto* self = static_cast<Downloads*>(data);
  const bool decided = contained("choosing a download's file", [self, download, suggested] {
    auto name = download_file_name(suggested != nullptr ? suggested : "");
    const std::string folder = user_download_folder();
    if (!name) {
      g_warning("not saving a download named \"%s\": the name is hidden", suggested);
      webkit_download_cancel(download);
      self->tell({suggested != nullptr ? suggested : "", folder, false, "the name is empty or hidden"});
      return;
    }
    auto reserved = reserve_download_file(folder, *name);
    if (auto* error = std::get_if<std::string>(&reserved)) {
      g_warning("cannot save a download named \"%s\": %s", name->c_str(), error->c_str());
      webkit_download_cancel(download);
      self->tell({*name, folder, false, *error});
      return;
    }
    const auto& file = std::get<ReservedFile>(reserved);
    close(file.fd);
    // The empty file is ours: WebKit may replace it, and nothing else.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, file.path.c_str());
  });
  if (!decided) webkit_download_cancel(download);
  return TRUE;
}

// WebKit removes what it wrote of a failed download; the empty placeholder is ours to remove.
// "finished" follows, and says nothing more then.
void Downloads::on_failed(WebKitDownload* download, GError* error, gpointer data) noexcept {
  auto* self = static_cast<Downloads*>(data);
  g_object_set_data(G_OBJECT(download), failed_key, GINT_TO_POINTER(TRUE));
  const char* destination = webkit_download_get_destination(download);
  // A cancel is this object's own doing, logged and told where it had a reason to.
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    const std::string reason = error != nullptr ? error->message : "the download failed";
    g_warning("the download of %s was not saved as %s: %s",
              webkit_uri_request_get_uri(webkit_download_get_request(download)),
              destination != nullptr ? destination : "(no file yet)", reason.c_str());
    self->tell({destination != nullptr ? base_name(destination) : "", user_download_folder(), false, reason});
  }
  GStatBuf info;
  if (destination != nullptr && g_stat(destination, &info) == 0 && info.st_size == 0) g_unlink(destination);
}

void Downloads::on_finished(WebKitDownload* download, gpointer data) noexcept {
  auto* self = static_cast<Downloads*>(data);
  auto found = std::find(self->running_.begin(), self->running_.end(), download);
  if (found == self->running_.end()) return;
  if (g_object_get_data(G_OBJECT(download), failed_key) == nullptr) {
    const char* destination = webkit_download_get_destination(download);
    g_message("saved %s", destination != nullptr ? destination : "a download");
    if (destination != nullptr) self->tell({base_name(destination), user_download_folder(), true, {}});
  }
  self->running_.erase(found);
  g_signal_handlers_disconnect_by_data(download, self);
  g_object_unref(download);
}

}  // namespace nakhlora::gtk
