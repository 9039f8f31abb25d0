#include "core/bridge.hpp"

#include <glib.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace nakhlora {
namespace {

using nlohmann::json;

constexpr std::size_t key_bytes = 32;
// Deeper bodies are refused before parsing: parts of the JSON library recurse per level.
constexpr int max_nesting = 128;
// Larger bodies too: messages are parsed on the main thread, and 64 MiB hold the window still
// for seconds, while no command needs more than a few kilobytes.
constexpr std::size_t max_body_bytes = 1024 * 1024;

// ---------------------------------------------------------------------------------------------
// A command being answered: its arguments, its caller, and the one answer it may give.

enum class ArgType { string, boolean, number, id, object, array };

std::string_view expected_text(ArgType type) {
  switch (type) {
    case ArgType::string: return "expected a string";
    case ArgType::boolean: return "expected a boolean";
    case ArgType::number: return "expected a number";
    case ArgType::id: return "expected a non-negative integer";
    case ArgType::object: return "expected an object";
    case ArgType::array: return "expected an array";
  }
  return "unexpected type";
}

bool has_type(const json& value, ArgType type) {
  switch (type) {
    case ArgType::string: return value.is_string();
    case ArgType::boolean: return value.is_boolean();
    case ArgType::number: return value.is_number();
    case ArgType::id:
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgType::object: return value.is_object();
    case ArgType::array: return value.is_array();
  }
  return false;
}

// Answers exactly once, whichever of the copies is called first.
Responder once(Responder respond) {
  auto shared = std::make_shared<Responder>(std::move(respond));
  return [shared](Reply reply) {
    if (!*shared) return;
    Responder target = std::move(*shared);
    *shared = nullptr;
    target(std::move(reply));
  };
}

class Call {
 public:
  Call(std::string command, const json& args, const CallerInfo& caller, Responder respond)
      : command_(std::move(command)), args_(args), caller_(caller), respond_(std::move(respond)) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // A handler that forgot to answer must not leave the page waiting forever.
  ~Call() {
    if (respond_) respond_(Reply::rejected("Command " + command_ + " gave no answer"));
  }

  const std::string& command() const { return command_; }
  const CallerInfo& caller() const { return caller_; }

  void resolve(json value = nullptr) { answer(Reply::resolved(std::move(value))); }
  void reject(std::string message) { answer(Reply::rejected(std::move(message))); }
  void reject_arg(std::string_view name, std::string_view problem) {
    reject("invalid args `" + std::string(name) + "` for command `" + command_ + "`: " + std::string(problem));
  }

  // For operations the host completes later.
  Responder take() { return once(std::exchange(respond_, nullptr)); }

  // Argument readers. An absent or null argument reads as nothing; a present one of the wrong
  // type rejects the call and makes the reader return false.
  bool lookup(const json& in, std::string_view key, std::string_view shown, ArgType type,
              const json*& out) {
    out = nullptr;
    auto it = in.find(key);
    if (it == in.end() || it->is_null()) return true;
    if (!has_type(*it, type)) {
      reject_arg(shown, expected_text(type));
      return false;
    }
    out = &*it;
    return true;
  }
  // The same for an argument that must be there.
  const json* need(const json& in, std::string_view key, std::string_view shown, ArgType type) {
    const json* value = nullptr;
    if (!lookup(in, key, shown, type, value)) return nullptr;
    if (value == nullptr) reject_arg(shown, "missing required argument");
    return value;
  }
  const json* need(std::string_view key, ArgType type) { return need(args_, key, key, type); }

  std::optional<std::string> need_string(std::string_view key) {
    const json* value = need(key, ArgType::string);
    return value ? std::optional(value->get<std::string>()) : std::nullopt;
  }
  std::optional<std::uint64_t> need_id(std::string_view key) {
    const json* value = need(key, ArgType::id);
    return value ? std::optional(value->get<std::uint64_t>()) : std::nullopt;
  }
  bool optional_string(std::string_view key, std::optional<std::string>& out) {
    const json* value = nullptr;
    if (!lookup(args_, key, key, ArgType::string, value)) return false;
    out = value ? std::optional(value->get<std::string>()) : std::nullopt;
    return true;
  }
  bool has(std::string_view key) const {
    auto it = args_.find(key);
    return it != args_.end() && !it->is_null();
  }
  const json& args() const { return args_; }

 private:
  void answer(Reply reply) {
    if (!respond_) return;
    std::exchange(respond_, nullptr)(std::move(reply));
  }

  std::string command_;
  const json& args_;
  const CallerInfo& caller_;
  Responder respond_;
};

// ---------------------------------------------------------------------------------------------
// Events: listeners belong to the web view whose page registered them, and name a callback
// that lives in that page.

struct Listener {
  std::uint64_t id;
  std::string event;
  std::string window;
  std::string webview;
  std::uint64_t callback;
};

class EventRegistry {
 public:
  std::uint64_t listen(std::string event, const CallerInfo& caller, std::uint64_t callback) {
    std::uint64_t id = next_id_++;
    listeners_.push_back({id, std::move(event), caller.window_label, caller.webview_label, callback});
    return id;
  }
  // A page removes only its own listeners.
  void unlisten(std::string_view event, std::uint64_t id, std::string_view webview) {
    std::erase_if(listeners_, [&](const Listener& l) {
      return l.id == id && l.event == event && l.webview == webview;
    });
  }
  // Listeners of `event`, all of them or those whose window or web view carries `label`.
  std::vector<Listener> of(std::string_view event, const std::optional<std::string>& label) const {
    std::vector<Listener> found;
    for (const auto& l : listeners_) {
      if (l.event != event) continue;
      if (label && l.window != *label && l.webview != *label) continue;
      found.push_back(l);
    }
    return found;
  }
  void forget(std::string_view webview) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview; });
  }

 private:
  std::uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// ---------------------------------------------------------------------------------------------
// Path arithmetic on "/"-separated paths, with the meaning script authors know from Node's
// POSIX path functions.

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute(path);
  bool trailing = path.back() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    auto part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    result += parts[i];
  }
  if (result.empty()) result = ".";
  if (trailing && result != "/") result += '/';
  return result;
}

std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string basename(std::string_view path, std::string_view ext) {
  path = strip_trailing_slashes(path);
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!ext.empty() && name != ext && name.ends_with(ext)) name.remove_suffix(ext.size());
  return std::string(name);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = strip_trailing_slashes(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(strip_trailing_slashes(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)));
}

// "a.tar.gz" -> ".gz", "a." -> ".", ".profile" and "a" -> "".
std::string extname(std::string_view path) {
  auto name = basename(path, {});
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  auto before = std::string_view(name).substr(0, dot);
  if (std::all_of(before.begin(), before.end(), [](char c) { return c == '.'; })) return "";
  return name.substr(dot);
}

std::string join(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& p : paths) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return normalize(joined);
}

// Against the current directory when no argument is absolute; never ends with a slash.
std::string resolve(const std::vector<std::string>& paths) {
  std::string resolved;
  for (auto it = paths.rbegin(); it != paths.rend() && !is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  if (!is_absolute(resolved)) {
    gchar* cwd = g_get_current_dir();
    resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
    g_free(cwd);
  }
  auto normal = normalize(resolved);
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// ---------------------------------------------------------------------------------------------
// Answers as JSON.

json to_json(PhysicalSize s) { return {{"width", s.width}, {"height", s.height}}; }
json to_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }

json to_json(const Monitor& m) {
  return {{"name", m.name ? json(*m.name) : json(nullptr)},
          {"size", to_json(m.size)},
          {"position", to_json(m.position)},
          {"scaleFactor", m.scale_factor},
          {"workArea", {{"position", to_json(m.work_area_position)}, {"size", to_json(m.work_area_size)}}}};
}

json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : json(nullptr); }

std::string_view permission_text(PermissionState state) {
  switch (state) {
    case PermissionState::granted: return "granted";
    case PermissionState::denied: return "denied";
    case PermissionState::prompt: return "prompt";
    case PermissionState::prompt_with_rationale: return "prompt-with-rationale";
  }
  return "denied";
}

json granted_or_null(PermissionState state) {
  switch (state) {
    case PermissionState::granted: return true;
    case PermissionState::denied: return false;
    default: return nullptr;
  }
}

Reply from_host_error(const HostError& error) {
  return error ? Reply::rejected(*error) : Reply::resolved(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The commands this host carries out.

struct RegexUnref {
  void operator()(GRegex* regex) const { g_regex_unref(regex); }
};

struct Context {
  HostServices& host;
  std::string product_name;
  std::string version;
  std::string identifier;
  std::unique_ptr<GRegex, RegexUnref> open_pattern;  // empty: the pattern did not compile
  EventRegistry events;
};

using Handler = std::function<void(Context&, Call&)>;

template <class List>
bool contains(const List& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The window a window command acts on: `label`, or the caller's own window without one.
std::optional<std::string> target_window(Context& cx, Call& call) {
  std::optional<std::string> label;
  if (!call.optional_string("label", label)) return std::nullopt;
  std::string name = label.value_or(call.caller().window_label);
  if (!contains(cx.host.window_labels(), name)) {
    call.reject("window `" + name + "` not found");
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> target_webview(Context& cx, Call& call) {
  std::optional<std::string> label;
  if (!call.optional_string("label", label)) return std::nullopt;
  std::string name = label.value_or(call.caller().webview_label);
  auto webviews = cx.host.webviews();
  bool exists = std::any_of(webviews.begin(), webviews.end(), [&](const WebviewInfo& w) { return w.label == name; });
  if (!exists) {
    call.reject("webview `" + name + "` not found");
    return std::nullopt;
  }
  return name;
}

Handler window_action(HostError (HostServices::*action)(const std::string&)) {
  return [action](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.take()(from_host_error((cx.host.*action)(*window)));
  };
}

Handler window_fact(json (*project)(const WindowFacts&)) {
  return [project](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.resolve(project(cx.host.window_facts(*window)));
  };
}

Handler window_query(json (*query)(HostServices&, const std::string& window)) {
  return [query](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.resolve(query(cx.host, *window));
  };
}

void set_fullscreen(Context& cx, Call& call) {
  auto window = target_window(cx, call);
  if (!window) return;
  const json* value = call.need("value", ArgType::boolean);
  if (!value) return;
  call.take()(from_host_error(cx.host.set_fullscreen(*window, value->get<bool>())));
}

void monitor_from_point(Context& cx, Call& call) {
  if (!target_window(cx, call)) return;
  const json* x = call.need("x", ArgType::number);
  if (!x) return;
  const json* y = call.need("y", ArgType::number);
  if (!y) return;
  double px = x->get<double>();
  double py = y->get<double>();
  for (const auto& m : cx.host.monitors()) {
    auto left = static_cast<double>(m.position.x);
    auto top = static_cast<double>(m.position.y);
    if (px >= left && px < left + static_cast<double>(m.size.width) && py >= top &&
        py < top + static_cast<double>(m.size.height)) {
      call.resolve(to_json(m));
      return;
    }
  }
  call.resolve(nullptr);
}

void cursor_position(Context& cx, Call& call) {
  if (!target_window(cx, call)) return;
  if (auto position = cx.host.cursor_position()) {
    call.resolve(to_json(*position));
  } else {
    call.reject("the cursor position is not available");
  }
}

void get_all_windows(Context& cx, Call& call) { call.resolve(cx.host.window_labels()); }

void get_all_webviews(Context& cx, Call& call) {
  json list = json::array();
  for (const auto& w : cx.host.webviews()) list.push_back({{"label", w.label}, {"windowLabel", w.window_label}});
  call.resolve(std::move(list));
}

void webview_position(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.resolve(to_json(cx.host.webview_bounds(*webview).position));
}

void webview_size(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.resolve(to_json(cx.host.webview_bounds(*webview).size));
}

void toggle_devtools(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.take()(from_host_error(cx.host.toggle_devtools(*webview)));
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// Longer addresses are not portable (HTTP asks clients and servers to handle 8000 octets, no
// more), and the desktop's handlers get them on a command line.
constexpr std::size_t max_link_length = 8000;

// Mail programs attach the files that `attach` or `attachment` parameters of a mailto: address
// name: a page could have one send any of the user's files. Names are compared as mail programs
// read them: percent-decoded, without surrounding blanks, in any case.
bool asks_for_attachment(std::string_view address) {
  constexpr std::string_view mailto = "mailto:";
  if (address.size() < mailto.size() || g_ascii_strncasecmp(address.data(), mailto.data(), mailto.size()) != 0) {
    return false;
  }
  auto query = address.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view fields = address.substr(query + 1);
  while (true) {
    auto end = fields.find('&');
    std::string_view field = fields.substr(0, end);
    std::string name(field.substr(0, field.find('=')));
    if (gchar* decoded = g_uri_unescape_string(name.c_str(), nullptr)) {
      name = decoded;
      g_free(decoded);
    }
    gchar* trimmed = g_strstrip(name.data());
    if (g_ascii_strcasecmp(trimmed, "attach") == 0 || g_ascii_strcasecmp(trimmed, "attachment") == 0) return true;
    if (end == std::string_view::npos) return false;
    fields.remove_prefix(end + 1);
  }
}

void link_open(Context& cx, Call& call) {
  auto path = call.need_string("path");
  if (!path) return;
  // Naming the program to open with would let a page run any program.
  if (call.has("with")) return call.reject_arg("with", "opening with a chosen program is not allowed");
  if (has_control_character(*path)) return call.reject_arg("path", "an address has no control characters");
  if (path->size() > max_link_length) {
    return call.reject_arg("path", "an address is at most " + std::to_string(max_link_length) + " bytes long");
  }
  if (!cx.open_pattern || !g_regex_match_full(cx.open_pattern.get(), path->data(),
                                              static_cast<gssize>(path->size()), 0,
                                              static_cast<GRegexMatchFlags>(0), nullptr, nullptr)) {
    return call.reject("not allowed to open `" + *path + "`: it does not match the link opening pattern");
  }
  if (asks_for_attachment(*path)) {
    return call.reject("not allowed to open `" + *path + "`: a mail address may not ask for attachments");
  }
  auto done = call.take();
  cx.host.open_uri(*path, [done](HostError error) { done(from_host_error(error)); });
}

void notify(Context& cx, Call& call) {
  const json* options = call.need("options", ArgType::object);
  if (!options) return;
  const json* title = call.need(*options, "title", "options.title", ArgType::string);
  if (!title) return;
  const json* body = nullptr;
  if (!call.lookup(*options, "body", "options.body", ArgType::string, body)) return;
  NotificationRequest request{title->get<std::string>(),
                              body ? std::optional(body->get<std::string>()) : std::nullopt};
  auto done = call.take();
  cx.host.notify(request, [done](HostError error) { done(from_host_error(error)); });
}

// A query of the notification permission, answered as `project` shows the state.
Handler permission_query(json (*project)(PermissionState)) {
  return [project](Context& cx, Call& call) {
    auto done = call.take();
    cx.host.notification_permission([done, project](PermissionState state) { done(Reply::resolved(project(state))); });
  };
}

void request_permission(Context& cx, Call& call) {
  auto done = call.take();
  cx.host.request_notification_permission(
      [done](PermissionState state) { done(Reply::resolved(permission_text(state))); });
}

void listen(Context& cx, Call& call) {
  auto event = call.need_string("event");
  if (!event) return;
  if (!valid_event_name(*event)) {
    return call.reject_arg("event", "an event name is made of letters, digits, `-`, `/`, `:` and `_`");
  }
  auto handler = call.need_id("handler");
  if (!handler) return;
  call.resolve(cx.events.listen(std::move(*event), call.caller(), *handler));
}

void unlisten(Context& cx, Call& call) {
  auto event = call.need_string("event");
  if (!event) return;
  auto id = call.need_id("eventId");
  if (!id) return;
  cx.events.unlisten(*event, *id, call.caller().webview_label);
  call.resolve();
}

// Runs every matching listener's callback with {event, id, payload}.
void deliver(Context& cx, Call& call, const std::optional<std::string>& target) {
  auto event = call.need_string("event");
  if (!event) return;
  if (!valid_event_name(*event)) {
    return call.reject_arg("event", "an event name is made of letters, digits, `-`, `/`, `:` and `_`");
  }
  auto payload = call.args().find("payload");
  json argument = {{"event", *event}, {"id", 0}, {"payload", payload == call.args().end() ? json(nullptr) : *payload}};
  for (const auto& listener : cx.events.of(*event, target)) {
    argument["id"] = listener.id;
    cx.host.run_callback(listener.webview, listener.callback, argument);
  }
  call.resolve();
}

void emit(Context& cx, Call& call) { deliver(cx, call, std::nullopt); }

// `target` is a label, or an object with a `label`; an object without one means everyone.
void emit_to(Context& cx, Call& call) {
  auto target = call.args().find("target");
  if (target == call.args().end() || target->is_null()) {
    return call.reject_arg("target", "missing required argument");
  }
  if (target->is_string()) return deliver(cx, call, target->get<std::string>());
  if (!target->is_object()) return call.reject_arg("target", "expected a label or an object");
  const json* label = nullptr;
  if (!call.lookup(*target, "label", "target.label", ArgType::string, label)) return;
  deliver(cx, call, label ? std::optional(label->get<std::string>()) : std::nullopt);
}

void close_resource(Context&, Call& call) {
  auto rid = call.need_id("rid");
  if (!rid) return;
  // Nothing this host answers hands a page a native object, so no number names one.
  call.reject("resource id " + std::to_string(*rid) + " is not held by this page");
}

// A path command whose one argument is the string `path`.
Handler path_function(json (*function)(const std::string&)) {
  return [function](Context&, Call& call) {
    if (auto path = call.need_string("path")) call.resolve(function(*path));
  };
}

// A path command whose argument `paths` is an array of strings.
Handler paths_function(std::string (*function)(const std::vector<std::string>&)) {
  return [function](Context&, Call& call) {
    const json* list = call.need("paths", ArgType::array);
    if (!list) return;
    std::vector<std::string> paths;
    for (const auto& item : *list) {
      if (!item.is_string()) return call.reject_arg("paths", "expected an array of strings");
      paths.push_back(item.get<std::string>());
    }
    call.resolve(function(paths));
  };
}

void path_basename(Context&, Call& call) {
  auto path = call.need_string("path");
  if (!path) return;
  std::optional<std::string> ext;
  if (!call.optional_string("ext", ext)) return;
  call.resolve(basename(*path, ext.value_or("")));
}

Handler answer(std::string Context::*field) {
  return [field](Context& cx, Call& call) { call.resolve(cx.*field); };
}

const std::map<std::string_view, Handler, std::less<>>& handlers() {
  static const std::map<std::string_view, Handler, std::less<>> table{
      {"window.minimize", window_action(&HostServices::minimize)},
      {"window.toggleMaximize", window_action(&HostServices::toggle_maximize)},
      {"window.internalToggleMaximize", window_action(&HostServices::toggle_maximize)},
      {"window.close", window_action(&HostServices::close)},
      {"window.startDragging", window_action(&HostServices::start_dragging)},
      {"window.setFullscreen", set_fullscreen},
      {"window.innerSize", window_fact([](const WindowFacts& f) { return to_json(f.inner_size); })},
      {"window.outerSize", window_fact([](const WindowFacts& f) { return to_json(f.outer_size); })},
      {"window.innerPosition", window_fact([](const WindowFacts& f) { return to_json(f.inner_position); })},
      {"window.outerPosition", window_fact([](const WindowFacts& f) { return to_json(f.outer_position); })},
      {"window.scaleFactor", window_fact([](const WindowFacts& f) { return json(f.scale_factor); })},
      {"window.title", window_fact([](const WindowFacts& f) { return json(f.title); })},
      {"window.theme", window_fact([](const WindowFacts& f) {
         if (!f.theme) return json(nullptr);
         return json(*f.theme == Theme::dark ? "dark" : "light");
       })},
      {"window.isFocused", window_fact([](const WindowFacts& f) { return json(f.focused); })},
      {"window.isVisible", window_fact([](const WindowFacts& f) { return json(f.visible); })},
      {"window.isDecorated", window_fact([](const WindowFacts& f) { return json(f.decorated); })},
      {"window.isResizable", window_fact([](const WindowFacts& f) { return json(f.resizable); })},
      {"window.isMaximizable", window_fact([](const WindowFacts& f) { return json(f.maximizable); })},
      {"window.isMinimizable", window_fact([](const WindowFacts& f) { return json(f.minimizable); })},
      {"window.isClosable", window_fact([](const WindowFacts& f) { return json(f.closable); })},
      {"window.isEnabled", window_fact([](const WindowFacts& f) { return json(f.enabled); })},
      {"window.isAlwaysOnTop", window_fact([](const WindowFacts& f) { return json(f.always_on_top); })},
      {"window.isFullscreen", window_fact([](const WindowFacts& f) { return json(f.fullscreen); })},
      {"window.isMinimized", window_fact([](const WindowFacts& f) { return json(f.minimized); })},
      {"window.isMaximized", window_fact([](const WindowFacts& f) { return json(f.maximized); })},
      {"window.currentMonitor", window_query([](HostServices& host, const std::string& window) {
         return to_json(host.current_monitor(window));
       })},
      {"window.primaryMonitor", window_query([](HostServices& host, const std::string&) {
         return to_json(host.primary_monitor());
       })},
      {"window.availableMonitors", window_query([](HostServices& host, const std::string&) {
         json list = json::array();
         for (const auto& m : host.monitors()) list.push_back(to_json(m));
         return list;
       })},
      {"window.monitorFromPoint", monitor_from_point},
      {"window.cursorPosition", cursor_position},
      {"window.getAllWindows", get_all_windows},
      {"webview.getAllWebviews", get_all_webviews},
      {"webview.webviewPosition", webview_position},
      {"webview.webviewSize", webview_size},
      {"webview.internalToggleDevtools", toggle_devtools},
      {"app.name", answer(&Context::product_name)},
      {"app.version", answer(&Context::version)},
      {"app.identifier", answer(&Context::identifier)},
      {"app.hostVersion", [](Context& cx, Call& call) { call.resolve(cx.host.host_version()); }},
      {"app.bundleType", [](Context& cx, Call& call) {
         auto type = cx.host.bundle_type();
         call.resolve(type ? json(*type) : json(nullptr));
       }},
      {"link.open", link_open},
      {"notification.notify", notify},
      {"notification.requestPermission", request_permission},
      {"notification.isPermissionGranted", permission_query([](PermissionState state) { return granted_or_null(state); })},
      {"notification.permissionState", permission_query([](PermissionState state) { return json(permission_text(state)); })},
      {"notification.checkPermissions", permission_query([](PermissionState state) {
         return json{{"display", permission_text(state)}};
       })},
      {"event.listen", listen},
      {"event.unlisten", unlisten},
      {"event.emit", emit},
      {"event.emitTo", emit_to},
      {"resources.close", close_resource},
      {"path.basename", path_basename},
      {"path.dirname", path_function([](const std::string& p) { return json(dirname(p)); })},
      {"path.extname", path_function([](const std::string& p) { return json(extname(p)); })},
      {"path.normalize", path_function([](const std::string& p) { return json(normalize(p)); })},
      {"path.isAbsolute", path_function([](const std::string& p) { return json(is_absolute(p)); })},
      {"path.join", paths_function(join)},
      {"path.resolve", paths_function(resolve)},
  };
  return table;
}

// ---------------------------------------------------------------------------------------------
// The message envelope.

// Deepest nesting of arrays and objects, counted without parsing; stops counting past `limit`.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return depth;
}

struct Envelope {
  std::string command;
  json args;
};

// The body's command and arguments, or the text the message is rejected with.
std::variant<Envelope, std::string> parse_envelope(std::string_view body) {
  if (body.size() > max_body_bytes) {
    return "malformed message: larger than " + std::to_string(max_body_bytes) + " bytes";
  }
  if (nesting_depth(body, max_nesting) > max_nesting) {
    return "malformed message: nested more than " + std::to_string(max_nesting) + " levels deep";
  }
  json parsed;
  try {
    parsed = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  } catch (const json::exception&) {
    parsed = json::value_t::discarded;
  }
  if (parsed.is_discarded()) return std::string("malformed message: not valid JSON");
  if (!parsed.is_object()) return std::string("malformed message: expected a JSON object");
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end()) return std::string("malformed message: missing `cmd`");
  if (!cmd->is_string()) return std::string("malformed message: `cmd` must be a string");
  Envelope envelope{cmd->get<std::string>(), json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) envelope.args = std::move(*args);
  return envelope;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<BridgeKey> BridgeKey::generate() {
  std::array<unsigned char, key_bytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0xf];
  }
  return BridgeKey(std::move(text));
}

bool BridgeKey::matches(std::string_view candidate) const {
  // The length is no secret; the contents are compared without stopping at the first difference.
  if (text_.empty() || candidate.size() != text_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference |= static_cast<unsigned char>(text_[i]) ^ static_cast<unsigned char>(candidate[i]);
  }
  return difference == 0;
}

std::string Reply::value_text() const {
  return value_.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Bridge::State {
  BridgeKey key;
  Acl acl;
  Context context;
};

Bridge::Bridge(BridgeKey key, Acl acl, const AppConfig& config, HostServices& host) {
  std::string pattern(config.link_open_pattern);
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(0),
                              static_cast<GRegexMatchFlags>(0), nullptr);
  state_ = std::unique_ptr<State>(new State{
      std::move(key), std::move(acl),
      Context{host, std::string(config.product_name), std::string(config.version),
              std::string(config.identifier), std::unique_ptr<GRegex, RegexUnref>(regex), {}}});
}

Bridge::~Bridge() = default;

void Bridge::handle(std::string_view message, const CallerInfo& caller, Responder respond) {
  auto newline = message.find('\n');
  if (newline == std::string_view::npos || !state_->key.matches(message.substr(0, newline))) {
    respond(Reply::ignored());
    return;
  }
  auto parsed = parse_envelope(message.substr(newline + 1));
  if (auto* error = std::get_if<std::string>(&parsed)) {
    respond(Reply::rejected(std::move(*error)));
    return;
  }
  auto& envelope = std::get<Envelope>(parsed);
  const std::string& command = envelope.command;

  switch (state_->acl.check(command, caller)) {
    case AclDecision::not_allowed: return respond(Reply::rejected(not_allowed_message(command)));
    case AclDecision::not_found: return respond(Reply::rejected(not_found_message(command)));
    case AclDecision::allowed: break;
  }
  const auto& table = handlers();
  auto handler = table.find(command);
  if (handler == table.end()) return respond(Reply::rejected(not_found_message(command)));
  if (!envelope.args.is_object()) {
    return respond(Reply::rejected("invalid args for command `" + command + "`: expected an object"));
  }
  Call call(command, envelope.args, caller, std::move(respond));
  handler->second(state_->context, call);
}

void Bridge::forget_listeners(std::string_view webview_label) { state_->context.events.forget(webview_label); }

}  // namespace nakhlora
