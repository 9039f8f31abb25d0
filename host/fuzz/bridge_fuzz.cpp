// Page messages into the bridge: key check, envelope parsing, allow-list and every command's
// argument handling, with a window system behind it that answers everything.
//
// Input: one flag byte, then messages separated by NUL bytes, all sent to the bridge in order
// (so that listen / emit / unlisten sequences are reachable). Flag bits: 0 prefix each message
// with the key, 1 the caller's page is local, 2 the caller's window is "main", 3 the caller's
// web view is "main".
//
// As in the program, one bridge lives on from message to message; each input starts with the
// window restored and no event listeners, as after a page load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/bridge.hpp"

namespace {

using namespace nakhlora;

const std::string fuzz_key(64, 'k');

class AnsweringHost : public HostServices {
 public:
  std::vector<std::string> window_labels() override { return {"main"}; }
  std::vector<WebviewInfo> webviews() override { return {{"main", "main"}, {"side", "main"}}; }
  WindowFacts window_facts(const std::string& window) override {
    WindowFacts facts;
    facts.title = window;
    facts.maximized = maximized_;
    facts.theme = maximized_ ? std::optional(Theme::dark) : std::nullopt;
    return facts;
  }
  HostError minimize(const std::string&) override { return std::nullopt; }
  void restore() { maximized_ = false; }
  HostError toggle_maximize(const std::string&) override {
    maximized_ = !maximized_;
    return std::nullopt;
  }
  HostError close(const std::string&) override { return std::nullopt; }
  HostError start_dragging(const std::string&) override { return std::string("no press to follow"); }
  HostError set_fullscreen(const std::string&, bool) override { return std::nullopt; }
  std::vector<Monitor> monitors() override { return {monitor()}; }
  std::optional<Monitor> primary_monitor() override { return monitor(); }
  std::optional<Monitor> current_monitor(const std::string&) override { return std::nullopt; }
  std::optional<PhysicalPosition> cursor_position() override { return std::nullopt; }
  WebviewBounds webview_bounds(const std::string&) override { return {{0, 0}, {800, 600}}; }
  HostError toggle_devtools(const std::string&) override { return std::string("no developer tools"); }
  std::string host_version() override { return "0"; }
  std::optional<std::string> bundle_type() override { return std::nullopt; }
  void open_uri(const std::string&, std::function<void(HostError)> done) override { done(std::nullopt); }
  void notify(const NotificationRequest&, std::function<void(HostError)> done) override { done(std::nullopt); }
  void notification_permission(std::function<void(PermissionState)> done) override { done(PermissionState::prompt); }
  void request_notification_permission(std::function<void(PermissionState)> done) override {
    done(PermissionState::denied);
  }
  void run_callback(const std::string&, std::uint64_t, const nlohmann::json& argument) override {
    // The platform turns the argument into script text; that must never fail.
    (void)argument.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

 private:
  static Monitor monitor() { return {"screen", {1920, 1080}, {0, 0}, 1.0, {1920, 1050}, {0, 30}}; }
  bool maximized_ = false;
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const CallerInfo caller{(flags & 4) ? "main" : "other", (flags & 8) ? "main" : "side", (flags & 2) != 0};

  static AnsweringHost host;
  static const AppConfig config = make_config("https://s", "https://f");
  static Bridge bridge(BridgeKey::from_text(fuzz_key), make_app_acl(), config, host);
  host.restore();
  for (const char* webview : {"main", "side"}) bridge.forget_listeners(webview);

  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (true) {
    auto end = rest.find('\0');
    std::string message(rest.substr(0, end));
    if (flags & 1) message = fuzz_key + "\n" + message;

    int answers = 0;
    bridge.handle(message, caller, [&](Reply reply) {
      ++answers;
      const bool keyed = message.size() > fuzz_key.size() && message.compare(0, fuzz_key.size(), fuzz_key) == 0 &&
                         message[fuzz_key.size()] == '\n';
      if (!keyed) check(reply.kind() == Reply::Kind::ignore);
      // An error may echo what the page sent, but never adds the key to it.
      const std::string_view body = keyed ? std::string_view(message).substr(fuzz_key.size() + 1) : message;
      if (reply.kind() == Reply::Kind::reject && body.find(fuzz_key) == std::string_view::npos) {
        check(reply.error().find(fuzz_key) == std::string::npos);
      }
      if (reply.kind() == Reply::Kind::resolve) (void)reply.value_text();
    });
    // This host finishes everything at once, so every message is answered exactly once.
    check(answers == 1);

    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
