// The host side of the page bridge: it takes the messages a page posts, decides whether to
// answer them at all, checks them against the allow-list and carries them out through
// HostServices.
//
// A message is one text:
//
//     <key> "\n" <body>
//     body = {"cmd": "window.minimize", "args": {"label": "main"}}
//
// `key` is the per-process key the host gives the bridge script when it injects it. It comes
// first and outside the JSON so that nothing of a message is parsed before it is known to come
// from the bridge; a message whose key is missing or wrong gets no answer at all. `cmd` is the
// command name (family.operation); `args` is an object and may be left out (it is then empty).
// Other members of the body are ignored: in particular the caller's origin is never taken
// from the message.
//
// An answer resolves the page's promise with a JSON value, rejects it with a text, or is
// ignored. Since the script message channel answers a dropped reply with `undefined`, the
// bridge script sends every resolved value as JSON text and leaves its own promise pending
// when it gets anything else.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/acl.hpp"
#include "core/config.hpp"
#include "core/host_services.hpp"

namespace nakhlora {

// The per-process secret of the bridge. Its text goes into the injected bridge script and
// nowhere else: never into a log, an error or a reply.
class BridgeKey {
 public:
  // 32 bytes from the kernel's cryptographic random source, as 64 lowercase hex digits.
  // Nothing when the source fails.
  static std::optional<BridgeKey> generate();
  // A known key, for tests.
  static BridgeKey from_text(std::string text) { return BridgeKey(std::move(text)); }

  const std::string& text() const { return text_; }
  // Constant-time in the key's contents.
  bool matches(std::string_view candidate) const;

 private:
  explicit BridgeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

class Reply {
 public:
  enum class Kind { resolve, reject, ignore };

  static Reply resolved(nlohmann::json value) { return Reply(Kind::resolve, std::move(value), {}); }
  static Reply rejected(std::string message) { return Reply(Kind::reject, nullptr, std::move(message)); }
  static Reply ignored() { return Reply(Kind::ignore, nullptr, {}); }

  Kind kind() const { return kind_; }
  const nlohmann::json& value() const { return value_; }
  const std::string& error() const { return error_; }
  // The resolved value as JSON text; bad UTF-8 in strings becomes U+FFFD rather than failing.
  std::string value_text() const;

 private:
  Reply(Kind kind, nlohmann::json value, std::string error)
      : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}
  Kind kind_;
  nlohmann::json value_;
  std::string error_;
};

// Called exactly once per message, on the main thread: before handle() returns, or later
// when the host finishes an operation that completes asynchronously.
using Responder = std::function<void(Reply)>;

// Commands that the allow-list admits but this host does not carry out are answered
// "Command <name> not found": menus, tray icons and native images (the host builds no native
// menus, tray icons or images for pages), app.registerListener and app.removeListener,
// path.resolveDirectory, and the notification operations other than notify and the
// permission queries.
class Bridge {
 public:
  // `config` supplies the product identity and the link-opening pattern.
  Bridge(BridgeKey key, Acl acl, const AppConfig& config, HostServices& host);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // One message from a page. `caller` is what the platform knows of the sender. Not
  // thread-safe: call on the main thread.
  void handle(std::string_view message, const CallerInfo& caller, Responder respond);

  // The web view started a new document: the callbacks its event listeners named are gone.
  void forget_listeners(std::string_view webview_label);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nakhlora
