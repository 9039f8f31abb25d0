// The user's own OpenAI-compatible model server, asked from the GLib main loop: its model list,
// and streamed replies delivered piece by piece. Nothing here blocks; every callback runs on the
// main context that was the thread default when the client was made.
//
// The API key goes only into the Authorization header: it is never logged and never part of an
// error message.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/chat_request.hpp"
#include "core/chat_stream.hpp"
#include "core/model_reply.hpp"

namespace nakhlora {

struct ModelClientOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // Loading a large model or reading a long prompt takes minutes before the first token.
  std::chrono::milliseconds first_byte_timeout = std::chrono::minutes(5);
  // Once the answer streams, any bytes (keep-alive comments too) restart this.
  std::chrono::milliseconds silence_timeout = std::chrono::seconds(60);
  // A model list (Test connection, Connect) is asked while the user waits: it answers at once
  // or not at all.
  std::chrono::milliseconds list_timeout = std::chrono::seconds(15);
  // However slowly a server streams, a reply ends at this.
  std::chrono::milliseconds overall_timeout = std::chrono::minutes(30);
  // A 429 asking for a longer wait than this is reported rather than waited out.
  std::chrono::milliseconds max_retry_wait = std::chrono::seconds(30);
};

using ModelListResult = std::variant<std::vector<std::string>, ReplyError>;

// Where a reply goes. Both are called on the main loop with the reply's id. `on_event` gets
// TextDelta, ReasoningDelta, Finish and Usage; the end of the stream and the server's errors
// come once, through `on_end`, and nothing for that id follows it.
struct ReplySink {
  std::function<void(const std::string& request_id, const ChatEvent& event)> on_event;
  std::function<void(const std::string& request_id, const ReplyOutcome& outcome)> on_end;
};

class ModelClient {
 public:
  explicit ModelClient(ModelClientOptions options = {});
  // Ends every request without calling anyone back, and waits (dispatching the main context)
  // until libsoup has let go of them, so that nothing calls into freed memory afterwards.
  ~ModelClient();
  ModelClient(const ModelClient&) = delete;
  ModelClient& operator=(const ModelClient&) = delete;

  // GET {base_url}/models. `base_url` is one normalise_base_url made; an empty key sends no
  // Authorization header. `done` runs once, never from inside this call. The number names the
  // request for cancel_list.
  unsigned list_models(const std::string& base_url, const std::string& api_key,
                       std::function<void(ModelListResult)> done);

  // Ends the model list request at once: `done` gets a `cancelled` error before this returns.
  // False when it has ended already.
  bool cancel_list(unsigned list);

  // POST {base_url}/chat/completions, streamed. False, and nothing called, when `request_id` is
  // already in use; otherwise `sink.on_end` is called exactly once, never from inside this call.
  // Asks once more without the usage option when the server refuses it, and once more after a
  // 429's Retry-After; never once text has arrived.
  bool start_reply(const std::string& request_id, const std::string& base_url, const std::string& api_key,
                   const std::string& model, std::vector<ChatMessage> messages, ReplySink sink);

  // Ends the reply at once: the connection is closed and `on_end` gets ReplyCancelled before
  // this returns. False when no reply of that id is under way.
  bool cancel(const std::string& request_id);

  // Replies under way.
  std::size_t active() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace nakhlora
