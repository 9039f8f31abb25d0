// What the model commands need from the program: the user's connection to their own model
// server (address, model, key), kept across runs, and the replies streamed from it. The platform
// implements it; the commands call it on the main thread only, with arguments they checked.
// The key goes in and is used, but never comes back out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/chat_request.hpp"
#include "core/chat_stream.hpp"
#include "core/model_reply.hpp"

namespace nakhlora {

// Where the key is kept: the desktop's Secret Service, this run's memory only (no Secret Service
// answered), or nowhere (no key).
enum class KeyStorage { none, session, secret_service };

std::string_view key_storage_name(KeyStorage storage);

struct ModelStatus {
  std::optional<std::string> base_url;  // set when connected, with the model
  std::optional<std::string> model;
  bool has_key = false;
  KeyStorage key_storage = KeyStorage::none;

  bool connected() const { return base_url.has_value(); }
};

using ModelListAnswer = std::variant<std::vector<std::string>, ReplyError>;
using ConnectAnswer = std::variant<ModelStatus, ReplyError>;

enum class ReplyStart { started, not_connected, busy };

// Where one reply goes; both run on the main loop, and nothing follows `on_end`.
struct ReplyHandlers {
  std::function<void(const ChatEvent&)> on_event;  // TextDelta, ReasoningDelta, Finish, Usage, RetryWait
  std::function<void(const ReplyOutcome&)> on_end;
};

class ModelService {
 public:
  virtual ~ModelService() = default;

  virtual ModelStatus status() = 0;

  // The server's models. `base_url` is normalised. Without `api_key`, the stored key is sent
  // when `base_url` is the connected server's, and none otherwise. `done` runs once, later. A
  // non-empty `request_id` lets cancel_reply end the request while the user waits.
  virtual void list_models(const std::string& base_url, const std::optional<std::string>& api_key,
                           const std::string& request_id, std::function<void(ModelListAnswer)> done) = 0;

  // Asks the server (so that a wrong address or key is told before anything is kept), then keeps
  // the address and model and the key. Without `api_key`, a key stored for the same address is
  // kept; an empty one means no key. `done` runs once, later.
  // `request_id` as for list_models: a connect cancelled while the server is asked keeps nothing.
  virtual void connect(const std::string& base_url, const std::string& model, const std::optional<std::string>& api_key,
                       const std::string& request_id, std::function<void(ConnectAnswer)> done) = 0;

  // Ends every reply, forgets the settings and the key. `done` runs once, later.
  virtual void disconnect(std::function<void(ModelStatus)> done) = 0;

  // Streams a reply from the connected server and model for the page in `webview`. When this
  // answers `started`, `handlers.on_end` runs exactly once, never from inside this call.
  virtual ReplyStart start_reply(const std::string& webview, const std::string& reply_id,
                                 std::vector<ChatMessage> messages, ReplyHandlers handlers) = 0;

  // Ends the reply at once; its `on_end` gets ReplyCancelled before this returns. Ends a model
  // list or connect request of that id alike, its `done` getting a `cancelled` error. False when
  // nothing of that id is under way.
  virtual bool cancel_reply(const std::string& reply_id) = 0;

  // The web view started a new document: its replies end without calling back, since the
  // callbacks they name are gone with the old document.
  virtual void forget(const std::string& webview) = 0;
};

// `text` with the key masked as "[key]" wherever it shows: whole, or any run of its first 8 or
// more characters. For anything a server sent that may have echoed the key.
std::string without_key(std::string text, std::string_view key);

}  // namespace nakhlora
