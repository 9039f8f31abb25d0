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

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/acl.hpp"
#include "core/bridge_key.hpp"
#include "core/config.hpp"
#include "core/host_services.hpp"
#include "core/history_service.hpp"
#include "core/model_service.hpp"
#include "core/reply.hpp"

namespace nakhlora {

// The commands themselves are in core/commands, one module per family; those that the
// allow-list admits but this host does not carry out are answered "Command <name> not found".
class Bridge {
 public:
  // `config` supplies the product identity and the link-opening pattern. Without `model`, the
  // model commands answer that connected mode is not available; without `history`, the history
  // commands that no history is kept.
  Bridge(BridgeKey key, Acl acl, const AppConfig& config, HostServices& host, ModelService* model = nullptr,
         HistoryService* history = nullptr);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // One message from a page. `caller` is what the platform knows of the sender. Not
  // thread-safe: call on the main thread.
  void handle(std::string_view message, const CallerInfo& caller, Responder respond);

  // For a platform that holds a message as a JavaScript string of `utf16_units` code units: the
  // answer to one that handle() would refuse as too large whatever its content, so that it is
  // never converted whole (converting a huge string costs the main thread what the size limit
  // is there to spare it). Each unit takes at least one byte in UTF-8. `head` is the message's
  // first head_length() units, converted alone: as for any message, only one that carries the
  // key is answered (rejected), and any other is ignored.
  std::optional<Reply> refusal_by_length(std::size_t utf16_units, std::string_view head) const;
  // How much of a message refusal_by_length() reads: the key and its newline.
  std::size_t head_length() const;

  // The web view started a new document: the callbacks its event listeners and its replies
  // named are gone, and its replies end.
  void forget_listeners(std::string_view webview_label);

  // An event of the host's own, for the pages' listeners of `event`, as `event.emit` sends one.
  void emit(std::string_view event, const nlohmann::json& payload);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nakhlora
