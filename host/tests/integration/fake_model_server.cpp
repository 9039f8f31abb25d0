// An OpenAI-compatible model server for tests, on 127.0.0.1 only. Replies are made up from the
// request (the last user message is echoed back in small pieces, so a test can compare text byte
// for byte), and the way the server misbehaves is chosen per request.
//
//   fake-model-server [--port N] [--lifetime SECONDS]
//
// Listens on port N (default 0: any free port) and prints the port and a newline on stdout once
// it accepts connections. Stops on SIGTERM or SIGINT, when its stdin reaches end of file (when
// stdin is a pipe, socket or terminal; /dev/null is ignored), when the process that started it
// ends, and after --lifetime seconds in any case (default 600).
//
// API:
//   GET  /v1/models              {"object":"list","data":[{"id":"echo"},{"id":"quirk-…"},…]}
//   POST /v1/chat/completions    streamed chunks (server-sent events)
//
// The scenario of a chat request is its model's name after "quirk-" ("quirk-cut"), otherwise the
// one set through the control endpoint, otherwise "echo". Models requests follow the control
// endpoint's scenario for the error scenarios.
//   echo               the last user message in pieces of three characters (`piece`), a finish chunk, a
//                      usage chunk with empty choices, [DONE]
//   pings              echo with ": ping" comment lines between the chunks, gap_ms apart
//   null-content       echo after a chunk whose content is null
//   done-no-blank      echo whose [DONE] line has no line end, then the connection closes
//   timings            echo whose last chunk carries llama.cpp's `timings`
//   reasoning-content  "Thinking it over." as `reasoning_content`, then echo
//   reasoning          the same as `reasoning`
//   think              the same inside <think>…</think> at the start of the content
//   error-mid          two pieces of echo, then {"error":{"message":"the model crashed",…}}, no [DONE]
//   cut                two pieces of echo, then the connection breaks inside a chunk
//   split              echo with every event written in two pieces cut inside a character
//   slow               echo of the message repeated 100 times, gap_ms between chunks
//   slow-first-byte    echo after delay_ms before anything is sent, headers included; a models
//                      request gets its list after delay_ms alike
//   stall              two pieces of echo, then nothing for delay_ms, then the rest
//   fast               `rate` chunks of "x" per second for `seconds` seconds
//   fast-echo          the same pace with the last user message's pieces of echo, over and over
//   401 404 500        that status with {"error":{"message":…,"type":…}}
//   429                429 with Retry-After: `retry_after`
//   429-once           429 with Retry-After: `retry_after` for its first request, echo afterwards
//   no-stream-options  400 naming stream_options when the body has it; echo otherwise
//   length             echo ending with finish_reason "length"; content-filter: "content_filter"
//   endless            16 KB of text and a ping each millisecond, for ever
//   big-delta          `count` deltas of `size` bytes of words each, then the end
//   blank-start        a megabyte of line ends as text, then echo
//   event-error        two pieces of echo, then an `event: error` record
//   huge-stream-error  two pieces of echo, then an error whose message is 3 MB
//   html               200 text/html instead of a stream; whole-json: the reply as one JSON object
// Scenarios of both requests, chat and models:
//   redirect-302 …-307 …-308  that status with Location: `location`
//   silent             the request is read and never answered
//   reflect-key        401 whose text body holds `pad` dots, then the Authorization header it got;
//                      reflect-key-json the same inside {"error":{"message"}}
//   gzip-bomb          200 with a gzip body of about 10 MB that unpacks to 10 GB of zeros;
//                      gzip-bomb-error the same with status 500
//
// With --tls CERT KEY the server speaks HTTPS with that certificate, and prints its port as well.
//
// Control (not logged):
//   POST /control/scenario  {"scenario":"stall","delay_ms":1500,"gap_ms":50,"retry_after":1,
//                            "rate":200,"seconds":2,"piece":3}; omitted numbers take these
//                            defaults; `piece` is the characters in each piece of echo
//   POST /control/reset     scenario back to echo, log emptied
//   GET  /control/log       {"requests":[{"method","path","headers":{…},"authorization":"Bearer …"
//                            or null,"body","completed","hung_up"}]}: `completed` once the whole
//                            answer was written, `hung_up` when the client closed before that
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <zlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/fake_model_frames.hpp"

namespace {

using nlohmann::json;
using nakhlora::testing::Frame;

struct Settings {
  std::string scenario = "echo";
  int delay_ms = 1500, gap_ms = 50, retry_after = 1, rate = 200, seconds = 2;
  int pad = 0, size = 1024, count = 1, piece = 3;
  std::string location;
};

struct Server {
  GMainLoop* loop = nullptr;
  Settings settings;
  json log = json::array();
  int once_count = 0;  // requests 429-once has seen
  int generation = 0;  // bumped by each reset: answers of an older log are written to none
};

// One answer being written; freed when libsoup finishes the message.
struct Stream {
  Server* server;
  SoupServerMessage* message;
  std::size_t entry;
  int generation;
  std::deque<Frame> frames;
  bool started = false;  // status and headers set
  guint timer = 0;
  unsigned status = 200;
  std::string type = "text/event-stream";
  bool gzip = false;
};

json& entry_of(Server& server, std::size_t index) { return server.log[index]; }

// The stream's entry in the log, or a scrap one once the log was reset under it.
json& entry_of(Stream& stream) {
  static json scrap;
  if (stream.generation != stream.server->generation) return scrap = {{"completed", false}, {"hung_up", false}};
  return entry_of(*stream.server, stream.entry);
}

void write_json(SoupServerMessage* message, unsigned status, const json& value) {
  const std::string text = value.dump();
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, text.data(), text.size());
}

json error_body(const std::string& message, const std::string& type) {
  return {{"error", {{"message", message}, {"type", type}, {"code", nullptr}}}};
}

void start_headers(Stream& stream) {
  stream.started = true;
  soup_server_message_set_status(stream.message, stream.status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(stream.message);
  soup_message_headers_set_content_type(headers, stream.type.c_str(), nullptr);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  if (stream.gzip) soup_message_headers_replace(headers, "Content-Encoding", "gzip");
}

gboolean write_frames(gpointer data);

// Writes the frames due now and waits for the next one's delay.
void pump(Stream& stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(stream.message);
  while (!stream.frames.empty()) {
    Frame& frame = stream.frames.front();
    if (frame.delay_ms > 0) {
      stream.timer = g_timeout_add(static_cast<guint>(frame.delay_ms), write_frames, &stream);
      frame.delay_ms = 0;
      if (stream.started) soup_server_message_unpause(stream.message);
      return;
    }
    if (!stream.started) start_headers(stream);
    if (frame.cut) {
      // The server dies: the connection goes without the chunked body's end.
      GIOStream* connection = soup_server_message_steal_connection(stream.message);
      g_io_stream_close(connection, nullptr, nullptr);
      g_object_unref(connection);
      return;
    }
    if (!frame.bytes.empty()) soup_message_body_append(body, SOUP_MEMORY_COPY, frame.bytes.data(), frame.bytes.size());
    if (--frame.repeat > 0) {
      frame.delay_ms = 1;
      continue;
    }
    stream.frames.pop_front();
  }
  if (!stream.started) start_headers(stream);
  soup_message_body_complete(body);
  soup_server_message_unpause(stream.message);
}

gboolean write_frames(gpointer data) {
  auto& stream = *static_cast<Stream*>(data);
  stream.timer = 0;
  pump(stream);
  return G_SOURCE_REMOVE;
}

void on_wrote_body(SoupServerMessage*, gpointer data) {
  auto& stream = *static_cast<Stream*>(data);
  entry_of(stream)["completed"] = true;
}

void on_finished(SoupServerMessage*, gpointer data) {
  auto* stream = static_cast<Stream*>(data);
  json& entry = entry_of(*stream);
  if (!entry["completed"].get<bool>()) entry["hung_up"] = true;
  if (stream->timer != 0) g_source_remove(stream->timer);
  g_signal_handlers_disconnect_by_data(stream->message, stream);
  g_object_unref(stream->message);
  delete stream;
}

void stream_frames(Server& server, SoupServerMessage* message, std::size_t entry, std::vector<Frame> frames,
                   unsigned status = 200, const char* type = "text/event-stream", bool gzip = false) {
  auto* stream = new Stream{&server, SOUP_SERVER_MESSAGE(g_object_ref(message)), entry, server.generation, {frames.begin(), frames.end()}};
  stream->status = status;
  stream->type = type;
  stream->gzip = gzip;
  g_signal_connect(message, "wrote-body", G_CALLBACK(on_wrote_body), stream);
  g_signal_connect(message, "finished", G_CALLBACK(on_finished), stream);
  soup_server_message_pause(message);
  pump(*stream);
}

std::string body_of(SoupServerMessage* message) {
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

std::size_t record(Server& server, SoupServerMessage* message, const std::string& path, const std::string& body) {
  json headers = json::object();
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char *name, *value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers[name] = value;
  const char* auth = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization");
  server.log.push_back({{"method", soup_server_message_get_method(message)}, {"path", path}, {"headers", headers},
                        {"authorization", auth != nullptr ? json(auth) : json(nullptr)}, {"body", body},
                        {"completed", false}, {"hung_up", false}});
  return server.log.size() - 1;
}

// About 10 MB of gzip that unpacks to 10 GB of zeros: the same megabyte of zeros, compressed
// with the dictionary reset each time, gives the same bytes each time.
std::vector<Frame> gzip_bomb() {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> zeros(1024 * 1024, 0);
  std::vector<unsigned char> out(64 * 1024);
  auto block = [&] {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    return std::string(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
  };
  std::vector<Frame> frames;
  frames.push_back({block()});
  frames.push_back({block()});
  frames.back().repeat = 10 * 1024;
  deflateEnd(&z);
  return frames;
}

// The tricks a server can play on either request; false when `scenario` is none of them.
bool hostile_scenario(Server& server, SoupServerMessage* message, std::size_t entry, const std::string& scenario) {
  const Settings& s = server.settings;
  SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
  if (scenario.starts_with("redirect-")) {
    soup_server_message_set_status(message, static_cast<unsigned>(std::stoi(scenario.substr(9))), nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location", s.location.c_str());
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "moved", 5);
  } else if (scenario == "silent") {
    soup_server_message_pause(message);  // never unpaused: the client waits until it gives up
  } else if (scenario == "reflect-key" || scenario == "reflect-key-json") {
    const char* auth = soup_message_headers_get_one(request, "Authorization");
    const std::string text = std::string(static_cast<std::size_t>(s.pad), '.') + "you sent Authorization: " + (auth ? auth : "") + " which is wrong";
    if (scenario == "reflect-key-json") {
      write_json(message, 401, error_body(text, "invalid_request_error"));
    } else {
      soup_server_message_set_status(message, 401, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, text.data(), text.size());
    }
  } else if (scenario == "gzip-bomb" || scenario == "gzip-bomb-error") {
    const bool error = scenario == "gzip-bomb-error";
    stream_frames(server, message, entry, gzip_bomb(), error ? 500 : 200, error ? "text/plain" : "text/event-stream", true);
  } else {
    return false;
  }
  return true;
}

bool error_scenario(Server& server, SoupServerMessage* message, const std::string& scenario) {
  const Settings& s = server.settings;
  if (scenario == "401") write_json(message, 401, error_body("Incorrect API key provided", "invalid_request_error"));
  else if (scenario == "404") write_json(message, 404, error_body("model 'missing' not found", "not_found_error"));
  else if (scenario == "500") write_json(message, 500, error_body("the model runner crashed", "server_error"));
  else if (scenario == "429" || (scenario == "429-once" && server.once_count++ == 0)) {
    write_json(message, 429, error_body("Rate limit reached, slow down", "rate_limit_error"));
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Retry-After",
                                 std::to_string(s.retry_after).c_str());
  } else {
    return false;
  }
  return true;
}

void chat(Server& server, SoupServerMessage* message, std::size_t entry, const std::string& body) {
  const json request = json::parse(body, nullptr, false);
  std::string model = request.is_object() ? request.value("model", "echo") : "echo";
  std::string scenario = model.starts_with("quirk-") ? model.substr(6) : server.settings.scenario;
  if (!request.is_object()) return write_json(message, 400, error_body("the body is not JSON", "invalid_request_error"));
  if (error_scenario(server, message, scenario) || hostile_scenario(server, message, entry, scenario)) return;
  if (scenario == "html") {
    const std::string page = "<html><body>Sign in to the network</body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    return soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
  }
  if (scenario == "whole-json") {
    return write_json(message, 200, {{"object", "chat.completion"}, {"model", model},
                                     {"choices", json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "the whole answer"}}}, {"finish_reason", "stop"}}})},
                                     {"usage", {{"prompt_tokens", 5}, {"completion_tokens", 3}}}});
  }
  if (scenario == "no-stream-options" && request.contains("stream_options")) {
    return write_json(message, 400, error_body("Unrecognized request argument supplied: stream_options", "invalid_request_error"));
  }
  std::string text;
  for (const json& m : request.value("messages", json::array())) {
    if (m.is_object() && m.value("role", "") == "user") text = m.value("content", "");
  }
  const Settings& s = server.settings;
  nakhlora::testing::FrameOptions options{model, text, s.delay_ms, s.gap_ms, s.rate, s.seconds, s.size, s.count, s.piece};
  stream_frames(server, message, entry, nakhlora::testing::scenario_frames(scenario, options));
}

void control(Server& server, SoupServerMessage* message, const std::string& path, const std::string& body) {
  if (path == "/control/log") return write_json(message, 200, {{"requests", server.log}});
  if (path == "/control/reset") {
    server.settings = {};
    server.log = json::array();
    server.once_count = 0;
    ++server.generation;
    return write_json(message, 200, {{"ok", true}});
  }
  if (path == "/control/scenario") {
    const json value = json::parse(body, nullptr, false);
    if (!value.is_object() || !value.contains("scenario")) return write_json(message, 400, {{"error", "scenario missing"}});
    Settings s;
    s.scenario = value.value("scenario", "echo");
    s.delay_ms = value.value("delay_ms", s.delay_ms);
    s.gap_ms = value.value("gap_ms", s.gap_ms);
    s.retry_after = value.value("retry_after", s.retry_after);
    s.rate = value.value("rate", s.rate);
    s.seconds = value.value("seconds", s.seconds);
    s.pad = value.value("pad", s.pad);
    s.size = value.value("size", s.size);
    s.count = value.value("count", s.count);
    s.piece = std::max(1, value.value("piece", s.piece));
    s.location = value.value("location", s.location);
    server.settings = s;
    server.once_count = 0;
    return write_json(message, 200, {{"ok", true}});
  }
  write_json(message, 404, {{"error", "no such control"}});
}

void handle(SoupServer*, SoupServerMessage* message, const char* path_text, GHashTable*, gpointer data) {
  auto& server = *static_cast<Server*>(data);
  const std::string path = path_text;
  const std::string method = soup_server_message_get_method(message);
  const std::string body = body_of(message);
  if (path.starts_with("/control/")) return control(server, message, path, body);
  const std::size_t entry = record(server, message, path, body);
  if (method == "GET" && path == "/v1/models") {
    if (hostile_scenario(server, message, entry, server.settings.scenario)) return;
    if (server.settings.scenario == "slow-first-byte") {
      const std::string list = R"({"object":"list","data":[{"id":"echo","object":"model"}]})";
      return stream_frames(server, message, entry, {Frame{list, server.settings.delay_ms}}, 200, "application/json");
    }
    if (!error_scenario(server, message, server.settings.scenario)) {
      json data = json::array({{{"id", "echo"}, {"object", "model"}}});
      for (const char* name : {"quirk-think", "quirk-reasoning", "quirk-cut"}) data.push_back({{"id", name}, {"object", "model"}});
      write_json(message, 200, {{"object", "list"}, {"data", data}});
    }
  } else if (method == "POST" && path == "/v1/chat/completions") {
    return chat(server, message, entry, body);
  } else {
    write_json(message, 404, error_body("no route " + method + " " + path, "not_found_error"));
  }
  entry_of(server, entry)["completed"] = true;
}

gboolean quit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

gboolean on_stdin(int fd, GIOCondition, gpointer data) {
  char buffer[256];
  if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

bool stdin_can_close() {
  struct stat info{};
  if (fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(STDIN_FILENO);
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  int port = 0, lifetime = 600;
  const char *certificate = nullptr, *private_key = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--port") port = std::atoi(argv[i + 1]);
    else if (name == "--lifetime") lifetime = std::atoi(argv[i + 1]);
    else if (name == "--tls" && i + 2 < argc) {
      certificate = argv[i + 1];
      private_key = argv[++i + 1];
    }
  }
  Server server;
  server.loop = g_main_loop_new(nullptr, FALSE);
  GError* error = nullptr;
  GTlsCertificate* tls = nullptr;
  if (certificate != nullptr) {
    tls = g_tls_certificate_new_from_files(certificate, private_key, &error);
    if (tls == nullptr) {
      std::fprintf(stderr, "fake-model-server: %s\n", error->message);
      return 1;
    }
  }
  SoupServer* soup = soup_server_new("server-header", "fake-model-server", "tls-certificate", tls, nullptr);
  soup_server_add_handler(soup, nullptr, handle, &server, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  const auto listen = tls != nullptr ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0);
  if (!soup_server_listen(soup, address, listen, &error)) {
    std::fprintf(stderr, "fake-model-server: %s\n", error->message);
    return 1;
  }
  g_object_unref(address);
  g_object_unref(loopback);
  GSList* uris = soup_server_get_uris(soup);
  std::printf("%d\n", g_uri_get_port(static_cast<GUri*>(uris->data)));
  std::fflush(stdout);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  g_unix_signal_add(SIGTERM, quit, server.loop);
  g_unix_signal_add(SIGINT, quit, server.loop);
  g_timeout_add_seconds(static_cast<guint>(lifetime), quit, server.loop);
  if (stdin_can_close()) g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_stdin, server.loop);
  g_main_loop_run(server.loop);
  g_object_unref(soup);
  if (tls != nullptr) g_object_unref(tls);
  g_main_loop_unref(server.loop);
  return 0;
}
