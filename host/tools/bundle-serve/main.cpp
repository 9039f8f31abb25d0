// bundle-serve: answers HTTP requests on 127.0.0.1 through the same app protocol as the host's
// scheme, so browsers and tests see the compiled bundle exactly as the web view does.
//
//   bundle-serve --port N
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/context.hpp"
#include "core/protocol.hpp"
#include "platform/glib/background_answer.hpp"
#include "platform/glib/contained.hpp"

using namespace nakhlora;

namespace {

struct Server {
  std::shared_ptr<const AppProtocol> protocol;
  WorkerGroup workers;
};

// Back on the main loop: hand the decoded body to libsoup and resume the paused message.
void finish(SoupServerMessage* msg, std::optional<Response> response) {
  const bool answered = response && contained("answering a request", [&] {
    soup_server_message_set_status(msg, static_cast<guint>(response->status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : response->headers) {
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    GBytes* body = take_bytes(std::move(response->body));
    soup_message_body_append_bytes(soup_server_message_get_response_body(msg), body);
    g_bytes_unref(body);
  });
  if (!answered) soup_server_message_set_status(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
  soup_server_message_unpause(msg);
  g_object_unref(msg);
}

void handle(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) noexcept {
  auto* server = static_cast<Server*>(data);
  const char* method = soup_server_message_get_method(msg);
  if (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    soup_server_message_set_status(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  soup_server_message_pause(msg);
  g_object_ref(msg);
  const bool started = contained("taking a request", [server, msg] {
    // The address as the page sees it: this server's origin, the raw path and the query.
    GUri* uri = soup_server_message_get_uri(msg);
    std::string address = server->protocol->origin() + g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) address += std::string("?") + query;
    const char* origin = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Origin");
    answer_in_background(server->workers, server->protocol, std::move(address),
                         origin != nullptr ? origin : server->protocol->origin(),
                         [msg](std::optional<Response> response) { finish(msg, std::move(response)); });
  });
  if (!started) finish(msg, std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  long port = -1;
  if (argc == 3 && std::string_view(argv[1]) == "--port") {
    char* end = nullptr;
    port = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || port < 0 || port > 65535) port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "usage: bundle-serve --port N\n");
    return 2;
  }

  AppContext context = make_context(generated::tables());
  SoupServer* server = soup_server_new("server-header", "bundle-serve", nullptr);
  GError* error = nullptr;
  // Loopback only: the bundle is for tests and the developer's browser, not the network.
  if (!soup_server_listen_local(server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "bundle-serve: cannot listen on 127.0.0.1:%ld: %s\n", port, error->message);
    g_error_free(error);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  gchar* origin = g_uri_to_string_partial(static_cast<GUri*>(uris->data), G_URI_HIDE_PASSWORD);
  std::string app_origin(origin);
  if (app_origin.ends_with('/')) app_origin.pop_back();
  g_free(origin);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  Server answering{std::make_shared<const AppProtocol>(context.bundle, context.config.csp, app_origin), {}};
  soup_server_add_handler(server, nullptr, handle, &answering, nullptr);
  std::printf("bundle-serve: serving the bundle on %s/\n", app_origin.c_str());
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
