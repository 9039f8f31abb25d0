#include "platform/gtk/scheme_handler.hpp"

#include <string>

#include "platform/glib/background_answer.hpp"
#include "platform/glib/contained.hpp"
#include "platform/glib/startup_marks.hpp"
#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

namespace {

void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, Response r) {
  const std::string content_type(r.header("Content-Type"));
  const auto size = static_cast<gint64>(r.body.size());
  GBytes* bytes = take_bytes(std::move(r.body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Back on the main thread. A request whose answer was cancelled (the program is closing) or
// failed is finished with an error, so that WebKit lets go of it.
void finish(WebKitURISchemeRequest* request, std::optional<Response> response) {
  startup_mark("answered ", webkit_uri_scheme_request_get_path(request));
  if (!response || !contained("answering an app protocol request", [&] { respond(request, std::move(*response)); })) {
    fail(request, "the app protocol could not answer");
  }
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto* scheme = static_cast<AppScheme*>(data);
  startup_mark("asked ", webkit_uri_scheme_request_get_path(request));
  g_object_ref(request);
  const bool started = contained("taking an app protocol request", [scheme, request] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // The requesting page is the document the view shows; before the first commit, the address
    // being loaded.
    const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    answer_in_background(scheme->workers, scheme->protocol, uri, origin_of(page != nullptr ? page : uri),
                         [request](std::optional<Response> response) { finish(request, std::move(response)); });
  });
  if (!started) finish(request, std::nullopt);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, AppScheme& scheme) {
  webkit_web_context_register_uri_scheme(context, app_scheme, on_request, &scheme, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure so the pages get secure-context features (the clipboard); CORS-enabled so fetch()
  // of page data works. Not "local": WebKit would confine each page to its own path, as it
  // does file: pages, and refuse the pages' in-document navigation; the view shows nothing but
  // this scheme, so no other origin is there to load it.
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace nakhlora::gtk
