// The model service of the real program: the connection kept in the settings file, the key in
// the Secret Service (or only in memory when none answers), and replies through ModelClient.
// Main loop only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model_service.hpp"
#include "platform/glib/connection_store.hpp"
#include "platform/glib/key_store.hpp"
#include "platform/glib/model_client.hpp"

namespace nakhlora {

class GlibModelService final : public ModelService {
 public:
  // Reads the kept connection and asks the keyring for its key.
  explicit GlibModelService(ConnectionStore store, ModelClientOptions options = {});
  ~GlibModelService() override;
  GlibModelService(const GlibModelService&) = delete;
  GlibModelService& operator=(const GlibModelService&) = delete;

  ModelStatus status() override;
  void list_models(const std::string& base_url, const std::optional<std::string>& api_key,
                   const std::string& request_id, std::function<void(ModelListAnswer)> done) override;
  void connect(const std::string& base_url, const std::string& model, const std::optional<std::string>& api_key,
               const std::string& request_id, std::function<void(ConnectAnswer)> done) override;
  void disconnect(std::function<void(ModelStatus)> done) override;
  ReplyStart start_reply(const std::string& webview, const std::string& reply_id, std::vector<ChatMessage> messages,
                         ReplyHandlers handlers) override;
  bool cancel_reply(const std::string& reply_id) override;
  void forget(const std::string& webview) override;

  // What a reply's request waits for before it is sent: `settle` is handed a way to send it,
  // and calls that once what must come first is done. The program's saved history passes it on
  // once the writes asked for before are on disk, so that the message a reply answers is kept
  // before the server sees it, without the page waiting for the write's answer first.
  using Settle = std::function<void(std::function<void()> send)>;
  void settle_before_sending(Settle settle) { settle_ = std::move(settle); }

 private:
  // A reply not sent yet: it waits for the kept key, which the keyring has not given yet, or
  // for what is settled before sending.
  struct Waiting {
    std::vector<ChatMessage> messages;
    ReplyHandlers handlers;
  };
  struct Running {
    std::string webview;
    bool silent = false;  // its page is gone: end it without calling back
    std::optional<Waiting> waiting;
    bool settling = false;  // `settle_` has not said it may go yet
  };

  // The key sent to `base_url` when the page gives none.
  std::string stored_key_for(const std::string& base_url) const;
  void keep(const std::string& base_url, const std::string& model, const std::string& key,
            std::function<void(ConnectAnswer)> done);
  // Sends the reply's request; false when the client holds a reply of that id already.
  bool begin(const std::string& reply_id, const std::shared_ptr<Running>& running, std::vector<ChatMessage> messages,
             ReplyHandlers handlers);
  // Starts the replies that waited for the keyring's answer and are settled.
  void begin_waiting();
  // Sends a waiting reply, if it still waits (it may have been cancelled meanwhile).
  void begin_held(const std::string& reply_id, const std::shared_ptr<Running>& running);
  void cancel_all();
  // Asks for the model list under `request_id`, cancellable while it waits.
  void ask_models(const std::string& base_url, const std::string& key, const std::string& request_id,
                  std::function<void(ModelListResult)> done);

  ConnectionStore store_;
  std::optional<ConnectionSettings> connection_;
  std::string key_;  // empty: none
  KeyStorage key_storage_ = KeyStorage::none;
  unsigned connections_made_ = 0;  // a key read for an older connection must not land on a newer one
  bool key_pending_ = false;       // the kept connection's key is still being read
  std::map<std::string, std::shared_ptr<Running>> running_;  // by reply id
  std::map<std::string, unsigned> listings_;  // model lists the user may cancel, by request id
  Settle settle_;
  // Before the client: its destructor ends the replies, whose handlers refer to this.
  KeyStore keys_;
  ModelClient client_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nakhlora
