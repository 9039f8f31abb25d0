#include "platform/gtk/scheme_handler.hpp"

#include <string>

#include "core/background_answer.hpp"
#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

namespace {

void finish(WebKitURISchemeRequest* request, Response r) {
  const auto size = static_cast<gint64>(r.body.size());
  GBytes* bytes = take_bytes(std::move(r.body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(r.header("Content-Type")).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // The requesting page is the document the view shows; before the first commit, the address
  // being loaded.
  const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  g_object_ref(request);
  answer_in_background(*static_cast<const AppProtocol*>(data), uri, origin_of(page != nullptr ? page : uri),
                       [request](Response response) { finish(request, std::move(response)); });
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppProtocol& protocol) {
  webkit_web_context_register_uri_scheme(context, app_scheme, on_request, const_cast<AppProtocol*>(&protocol), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure so the pages get secure-context features (the clipboard); CORS-enabled so fetch()
  // of page data works. Not "local": WebKit would confine each page to its own path, as it
  // does file: pages, and refuse the pages' in-document navigation; the view shows nothing but
  // this scheme, so no other origin is there to load it.
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace nakhlora::gtk
