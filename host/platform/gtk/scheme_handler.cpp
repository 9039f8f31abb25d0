#include "platform/gtk/scheme_handler.hpp"

#include <memory>
#include <string>

#include "platform/gtk/origin.hpp"

namespace nakhlora::gtk {

namespace {

struct Job {
  const AppProtocol* protocol;
  WebKitURISchemeRequest* request;  // owned reference
  std::string uri;
  std::string requester_origin;
  Response response;

  ~Job() { g_object_unref(request); }
};

void answer_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->response = job->protocol->answer({job->uri, job->requester_origin});
  g_task_return_boolean(task, TRUE);
}

void free_body(gpointer data) { delete[] static_cast<std::uint8_t*>(data); }

void finish_on_main(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  Response& r = job->response;
  const std::size_t size = r.body.size();
  GBytes* bytes = g_bytes_new_with_free_func(r.body.release(), size, free_body, nullptr);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(r.header("Content-Type")).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(job->request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // The requesting page is the document the view shows; before the first commit, the address
  // being loaded.
  const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  auto job = std::unique_ptr<Job>(new Job{static_cast<const AppProtocol*>(data), WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                       webkit_uri_scheme_request_get_uri(request),
                                       origin_of(page != nullptr ? page : webkit_uri_scheme_request_get_uri(request)), {}});
  GTask* task = g_task_new(nullptr, nullptr, finish_on_main, nullptr);
  g_task_set_task_data(task, job.release(), [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, answer_on_worker);
  g_object_unref(task);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppProtocol& protocol) {
  webkit_web_context_register_uri_scheme(context, app_scheme, on_request, const_cast<AppProtocol*>(&protocol), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure so the pages get secure-context features (the clipboard); CORS-enabled so fetch()
  // of page data works; local so other origins cannot load it.
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_local(security, app_scheme);
}

}  // namespace nakhlora::gtk
