/*
 * Lets the kernel pick a loopback port and sends single blocking HTTP requests, so a test can
 * start a server and steer it without running a main loop.
 */
#include "tests/integration/loopback.hpp"

#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nakhlora::testing {

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The address was bound with port 0, which makes the kernel choose; getsockname reads the choice
  // back.
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string loopback_request(int port, const char* method, const std::string& path, const nlohmann::json& body) {
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new(method, ("http://127.0.0.1:" + std::to_string(port) + path).c_str());
  if (!body.is_null()) {
    const std::string text = body.dump();
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  GBytes* answer = soup_session_send_and_read(session, message, nullptr, nullptr);
  std::string text;
  if (answer != nullptr) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    // The data pointer may be null when the body is empty, with size 0. An HTTP error status still
    // yields its body here, since only a failed exchange gives a null answer.
    text.assign(data != nullptr ? data : "", size);
    g_bytes_unref(answer);
  }
  g_object_unref(message);
  g_object_unref(session);
  return text;
}

}  // namespace nakhlora::testing
